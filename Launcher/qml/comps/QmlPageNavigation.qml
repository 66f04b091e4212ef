import QtQuick 2.15

// Page navigator: the item count on the left, page buttons on the right. The owner sets
// pageCurrent (from 1) and itemCount from each reply.
Rectangle {
    id: nav

    property int pageCurrent: 0
    property int itemCount: 0
    readonly property int itemsPerPage: 10
    readonly property int pageCount: itemCount > 0 ? Math.ceil(itemCount / itemsPerPage) : 0
    property int pageButtonCount: 5
    readonly property int half: Math.floor(pageButtonCount / 2) + 1
    property font font: Qt.font({ family: "Microsoft YaHei", pixelSize: 12 })
    property color textColor: "#666666"
    property color highlightedColor: "#1989FA"
    property real elementHeight: 30
    property real padding: 15

    readonly property int middleCount: pageCount < 2 ? 0
                                       : (pageCount >= pageButtonCount ? pageButtonCount - 2 : pageCount - 2)
    readonly property alias buttonRow: buttons

    signal requestPage(int page, int count)

    function middlePage(i) {
        if (pageCurrent <= half)
            return 2 + i
        if (pageCount - pageCurrent <= pageButtonCount - half)
            return pageCount - middleCount + i
        return pageCurrent + 2 + i - half
    }

    function goToPage(page) {
        if (page === undefined || page === null || page === 0 || page < 1 || page > pageCount
                || page === pageCurrent)
            return
        pageCurrent = page
        requestPage(page, itemsPerPage)
    }

    implicitHeight: 40
    color: "transparent"

    Text {
        anchors.left: parent.left
        anchors.leftMargin: nav.padding
        anchors.verticalCenter: parent.verticalCenter
        text: "共 " + nav.itemCount + " 条"
        font: nav.font
        color: nav.textColor
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: nav.padding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        visible: nav.itemCount > nav.itemsPerPage

        PageButton {
            text: "<"
            height: nav.elementHeight
            font: nav.font
            textColor: nav.textColor
            visible: nav.pageCount > 1
            enabled: nav.pageCurrent > 1
            onClicked: nav.goToPage(nav.pageCurrent - 1)
        }
        PageButton {
            pageNumber: 1
            pageCurrent: nav.pageCurrent
            height: nav.elementHeight
            font: nav.font
            textColor: nav.textColor
            highlightedColor: nav.highlightedColor
            visible: nav.pageCount > 0
            onClicked: nav.goToPage(1)
        }
        PageButton {
            text: "..."
            height: nav.elementHeight
            font: nav.font
            textColor: nav.textColor
            enabled: false
            opacity: 1
            visible: nav.pageCount > nav.pageButtonCount && nav.pageCurrent > nav.half
        }
        Repeater {
            model: nav.middleCount
            delegate: PageButton {
                pageNumber: nav.middlePage(index)
                pageCurrent: nav.pageCurrent
                height: nav.elementHeight
                font: nav.font
                textColor: nav.textColor
                highlightedColor: nav.highlightedColor
                onClicked: nav.goToPage(pageNumber)
            }
        }
        PageButton {
            text: "..."
            height: nav.elementHeight
            font: nav.font
            textColor: nav.textColor
            enabled: false
            opacity: 1
            visible: nav.pageCount > nav.pageButtonCount && nav.pageCount - nav.pageCurrent > nav.pageButtonCount - nav.half
        }
        PageButton {
            pageNumber: nav.pageCount
            pageCurrent: nav.pageCurrent
            height: nav.elementHeight
            font: nav.font
            textColor: nav.textColor
            highlightedColor: nav.highlightedColor
            visible: nav.pageCount > 1
            onClicked: nav.goToPage(nav.pageCount)
        }
        PageButton {
            text: ">"
            height: nav.elementHeight
            font: nav.font
            textColor: nav.textColor
            visible: nav.pageCount > 1
            enabled: nav.pageCurrent < nav.pageCount
            onClicked: nav.goToPage(nav.pageCurrent + 1)
        }
    }
}
