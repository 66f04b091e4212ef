// The project groups tab of the principal picker.
PrincipalPanel {
    kind: 13
    tabIndex: 3
    idMember: "id"
    listFunction: "getGroupList"
    pageKey: "groupData"
    placeholder: "搜索用户名"
    headerComponent: GroupNodeHeader {}
    rowComponent: GroupItemNode {}
}
