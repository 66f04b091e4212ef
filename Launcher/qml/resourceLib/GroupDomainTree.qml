// The project folders as move and copy targets.
DomainTree {
    title: "项目"
    rootId: "_GROUP_DOMAIN_"
    rootType: 1
    rootLabel: "项目空间"
    itemType: 1
}
