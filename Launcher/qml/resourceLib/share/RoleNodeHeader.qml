// Header of the roles tab.
PrincipalNodeHeader {
    columns: [{ "title": "名称", "width": 0.4 }, { "title": "描述", "width": 0.6 }]
}
