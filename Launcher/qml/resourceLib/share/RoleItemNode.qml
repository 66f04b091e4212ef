// A role row.
PrincipalItemNode {
    columns: [{ "member": "name", "width": 0.4 }, { "member": "description", "width": 0.6 }]
}
