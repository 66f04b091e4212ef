// The users tab of the principal picker.
PrincipalPanel {
    kind: 10
    tabIndex: 1
    idMember: "id"
    listFunction: "getUserList"
    pageKey: "userData"
    placeholder: "搜索用户名"
    headerComponent: UserNodeHeader {}
    rowComponent: UserItemNode {}
}
