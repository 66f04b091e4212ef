// A user row.
PrincipalItemNode {
    columns: [{ "member": "name", "width": 0.3 }, { "member": "id", "width": 0.4 }, { "member": "workNo", "width": 0.3 }]
}
