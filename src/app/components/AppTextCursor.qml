import QtQuick
import Olvista

// The caret of the text fields. It blinks while the user works in the field and then rests,
// shown and still, so that a window left alone with a focused field redraws nothing.
Rectangle {
    id: cursor

    // The field has the focus, can be edited and selects nothing.
    property bool active: false
    // The field's cursor position: every move (and so every edit) starts the blinking again.
    property int position: 0
    // How long the caret blinks after the last move or the focus coming in.
    property int blinkFor: 10000
    readonly property bool blinking: blinker.running

    function wake() {
        opacity = 1
        rest.restart()
    }

    objectName: "textCursor"
    width: 2
    color: Theme.current.primary
    visible: active

    onActiveChanged: if (active) wake()
    onPositionChanged: wake()

    Timer {
        id: rest

        interval: cursor.blinkFor
    }
    Timer {
        id: blinker

        interval: Qt.styleHints.cursorFlashTime / 2
        repeat: true
        running: cursor.active && rest.running && interval > 0
        onTriggered: cursor.opacity = cursor.opacity > 0 ? 0 : 1
        onRunningChanged: cursor.opacity = 1
    }
}
