import QtQuick
import Olvista
import Olvista.Core

// The line between the list and the open view of a wide window. Dragging it sets the list's
// width; so do Left and Right while it has the keyboard (it comes after the list in the Tab
// order), and Home and End take the list to its narrowest and widest. The bounds are the
// layout's: every position is handed over as it is.
Rectangle {
    id: splitter

    // How far one key press moves the line.
    readonly property int keyStep: 16

    // Where the line is to go, in the coordinates of the splitter's parent.
    signal moved(real position)

    width: 1
    color: Theme.current.divider
    activeFocusOnTab: true

    Accessible.role: Accessible.Splitter
    Accessible.name: qsTr("Conversations list width")
    Accessible.focusable: true

    Keys.onLeftPressed: splitter.moved(splitter.x - splitter.keyStep)
    Keys.onRightPressed: splitter.moved(splitter.x + splitter.keyStep)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home)
            splitter.moved(0)
        else if (event.key === Qt.Key_End && splitter.parent)
            splitter.moved(splitter.parent.width)
        else
            return
        event.accepted = true
    }

    // The keyboard's place: a wider line in the accent colour, over both panes' edges.
    Rectangle {
        objectName: "splitterFocus"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 3
        height: parent.height
        visible: splitter.activeFocus
        color: Theme.current.primary
    }

    MouseArea {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 9
        height: parent.height
        cursorShape: Qt.SplitHCursor
        preventStealing: true
        onPositionChanged: mouse => {
            if (pressed)
                splitter.moved(mapToItem(splitter.parent, mouse.x, 0).x)
        }
    }
}
