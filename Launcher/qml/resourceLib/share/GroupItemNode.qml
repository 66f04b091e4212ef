// A project group row.
PrincipalItemNode {
    columns: [{ "member": "name", "width": 0.5 }, { "member": "code", "width": 0.5 }]
}
