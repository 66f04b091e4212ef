import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl

// A tab of the window's tab bar: icon and text in the accent colour while checked, in the
// palette's item colour otherwise, on the window's background.
T.TabButton {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    // The keys stay with the window's player.
    focusPolicy: Qt.NoFocus
    padding: 6
    spacing: 6

    icon.width: 15
    icon.height: 15
    icon.color: checked ? "#2D7FF0" : config.itemTextColor

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.checked ? "#2D7FF0" : config.itemTextColor
    }

    background: Rectangle {
        color: config.themeColor
        border.color: "transparent"
    }
}
