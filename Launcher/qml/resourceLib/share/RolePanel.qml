// The roles tab of the principal picker.
PrincipalPanel {
    kind: 11
    tabIndex: 0
    idMember: "roleid"
    listFunction: "getRoleList"
    pageKey: "roleData"
    placeholder: "搜索角色名"
    headerComponent: RoleNodeHeader {}
    rowComponent: RoleItemNode {}
}
