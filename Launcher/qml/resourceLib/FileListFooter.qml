import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// The page footer: the count, page buttons and the page field; every move searches again.
Item {
    id: footer

    property var toolBar: null
    property int currentPage: 1
    property int totalPage: 0
    property int totalCount: 0
    readonly property var config: G.root ? G.root.config : null
    readonly property color textColor: config ? config.themeTextColor : "#333333"

    function getCurrentPageNum() {
        return Math.max(1, currentPage)
    }

    function updatePageInfo(page, pages, count) {
        currentPage = page
        totalPage = pages
        totalCount = count
        pageField.text = String(page)
    }

    function goTo(page) {
        currentPage = page
        pageField.text = String(page)
        if (toolBar)
            toolBar.searchAtPage(page)
    }

    height: 30

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        component Label: Text {
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            font.family: "微软雅黑"
            font.pixelSize: 12
            color: footer.textColor
        }

        // An arrow of one or two chevrons drawn as lines, pointing left or right.
        component ArrowButton: Canvas {
            id: arrow
            property bool pointsLeft: true
            property bool twice: false
            property color stroke: footer.textColor
            signal clicked()
            onStrokeChanged: requestPaint()
            width: 18
            height: 18
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = stroke
                ctx.lineWidth = 1.4
                var offsets = twice ? [-3, 3] : [0]
                for (var i = 0; i < offsets.length; ++i) {
                    var cx = width / 2 + offsets[i]
                    ctx.beginPath()
                    ctx.moveTo(cx + (pointsLeft ? 3 : -3), 5)
                    ctx.lineTo(cx + (pointsLeft ? -3 : 3), 9)
                    ctx.lineTo(cx + (pointsLeft ? 3 : -3), 13)
                    ctx.stroke()
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: arrow.clicked()
            }
        }

        Label { text: "共" + footer.totalCount + "条" }

        ArrowButton {
            objectName: "firstPageButton"
            twice: true
            onClicked: footer.goTo(1)
        }

        ArrowButton {
            objectName: "previousPageButton"
            onClicked: footer.goTo(footer.currentPage > 1 ? footer.currentPage - 1 : footer.currentPage)
        }

        Label { text: "第" }

        TextField {
            id: pageField
            objectName: "pageField"
            width: 40
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            padding: 0
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            color: footer.textColor
            selectedTextColor: "#FFFFFF"
            text: "1"
            maximumLength: Math.max(1, String(footer.totalPage).length)
            validator: IntValidator { bottom: 1; top: Math.max(1, footer.totalPage) }
            onAccepted: footer.goTo(Number(text))
            background: Rectangle {
                color: "transparent"
                border.width: 1
                border.color: footer.config ? footer.config.inputBorderColor : "#CDCDCD"
                radius: 3
            }
        }

        Label { text: "页" }

        Label { text: "共" + footer.totalPage + "页" }

        ArrowButton {
            objectName: "nextPageButton"
            pointsLeft: false
            onClicked: footer.goTo(footer.currentPage < footer.totalPage ? footer.currentPage + 1 : footer.currentPage)
        }

        ArrowButton {
            objectName: "lastPageButton"
            pointsLeft: false
            twice: true
            onClicked: footer.goTo(Math.max(1, footer.totalPage))
        }
    }
}
