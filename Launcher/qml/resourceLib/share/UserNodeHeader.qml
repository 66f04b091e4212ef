// Header of the users tab.
PrincipalNodeHeader {
    columns: [{ "title": "名称", "width": 0.3 }, { "title": "用户ID", "width": 0.4 }, { "title": "工号", "width": 0.3 }]
}
