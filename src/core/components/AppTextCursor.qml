import QtQuick
import Olvista.Core

// The caret of the text fields. It blinks while the user works in the field and then rests,
// shown and still, so that a window left alone with a focused field redraws nothing.
Rectangle {
    id: cursor

    // How long the caret blinks after the last move or the focus coming in.
    property int blinkFor: 10000
    readonly property bool blinking: blinker.running
    // The text field or area this caret belongs to.
    readonly property var field: parent
    // The field has the focus, can be edited and selects nothing.
    readonly property bool active: field ? field.activeFocus && !field.readOnly
                                           && field.selectionStart === field.selectionEnd
                                         : false
    // Every move of the field's cursor (and so every edit) starts the blinking again.
    readonly property int position: field ? field.cursorPosition : 0
    readonly property var styleHints: Qt.styleHints

    function wake() {
        opacity = 1
        rest.restart()
        setFieldBlinking(true)
    }

    // The field draws no caret of its own under a delegate, yet a text area still repaints on
    // its own blinking clock: that clock stops while this caret rests.
    function setFieldBlinking(on) {
        if (field && field.cursorVisible !== on)
            field.cursorVisible = on
    }

    objectName: "textCursor"
    width: 2
    color: Theme.current.primary
    visible: active

    Component.onCompleted: if (active) wake()
    onActiveChanged: if (active) wake()
    onPositionChanged: wake()

    Timer {
        id: rest

        interval: cursor.blinkFor
        onTriggered: cursor.setFieldBlinking(false)
    }
    Timer {
        id: blinker

        interval: cursor.styleHints.cursorFlashTime / 2
        repeat: true
        running: cursor.active && rest.running && interval > 0
        onTriggered: cursor.opacity = cursor.opacity > 0 ? 0 : 1
        onRunningChanged: cursor.opacity = 1
    }
}
