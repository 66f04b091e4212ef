// The public folders as move and copy targets.
DomainTree {
    title: "公共"
    rootId: "_PUBLIC_DOMAIN_"
    rootType: 0
    rootLabel: "公共根目录"
    itemType: 0
}
