// The personal folders as move and copy targets.
DomainTree {
    title: "个人"
    rootId: "_PERSON_DOMAIN_"
    rootType: 2
    rootLabel: "个人根目录"
    itemType: 2
    expansionTakesNodeType: true
}
