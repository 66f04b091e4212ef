// Header of the project groups tab.
PrincipalNodeHeader {
    columns: [{ "title": "名称", "width": 0.5 }, { "title": "代码", "width": 0.5 }]
}
