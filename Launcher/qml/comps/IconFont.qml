import QtQuick 2.15
import QtGraphicalEffects 1.15

// An icon of the shell's icon folder, tinted when a colour is set.
Item {
    id: iconFont

    property string type: "error"
    // ".png" for the pictures rendered at build time.
    property string suffix: ".svg"
    property int fillMode: Image.PreserveAspectFit
    // Empty: the icon keeps its own colours.
    property string color: ""

    width: 50
    height: 50

    Image {
        id: image
        anchors.fill: parent
        source: iconFont.type !== "" ? "../assets/images/icons/" + iconFont.type + iconFont.suffix : ""
        sourceSize.width: Math.max(1, Math.ceil(iconFont.width * 2))
        sourceSize.height: Math.max(1, Math.ceil(iconFont.height * 2))
        fillMode: iconFont.fillMode
        smooth: true
        visible: iconFont.color === ""
    }

    ColorOverlay {
        anchors.fill: image
        source: image
        color: iconFont.color === "" ? "transparent" : iconFont.color
        visible: iconFont.color !== ""
    }
}
