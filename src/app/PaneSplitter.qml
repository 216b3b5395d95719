import QtQuick
import Olvista

// The line between the list and the open view of a wide window; dragging it sets the list's
// width.
Rectangle {
    id: splitter

    // Where the pointer is, in the coordinates of the splitter's parent.
    signal dragged(real position)

    width: 1
    color: Theme.current.divider

    MouseArea {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 9
        height: parent.height
        cursorShape: Qt.SplitHCursor
        preventStealing: true
        onPositionChanged: mouse => {
            if (pressed)
                splitter.dragged(mapToItem(splitter.parent, mouse.x, 0).x)
        }
    }
}
