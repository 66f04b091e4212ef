import QtQuick
import Qt5Compat.GraphicalEffects

// The window's opacity masks, as layer effects: the video area's rounded corners and the round
// face portraits. The window loads this document only once its first frames are out, so that
// the effects' module and shaders hold none of them back.
QtObject {
    id: masks

    property real videoRadius: 4
    property real portraitRadius: 30

    readonly property Component video: Component {
        OpacityMask {
            id: videoMask
            maskSource: Rectangle { width: videoMask.width; height: videoMask.height; radius: masks.videoRadius }
        }
    }

    readonly property Component portrait: Component {
        OpacityMask {
            id: portraitMask
            maskSource: Rectangle { width: portraitMask.width; height: portraitMask.height; radius: masks.portraitRadius }
        }
    }
}
