// The asset library's folders as move and copy targets.
DomainTree {
    title: "资产"
    rootId: "LIBRARY_PUBLIC_DOMAIN_"
    rootType: 0
    rootLabel: "公共空间"
    searchRootLabel: "资产根目录"
    itemType: 0
}
