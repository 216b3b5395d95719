import QtQuick
import QtQuick.Controls
import Olvista.Core

// A text field in the theme's look: filled, rounded, its border thicker and lighter when focused.
TextField {
    id: control

    property string label
    property string errorText

    readonly property color borderColor: errorText.length > 0
        ? Theme.current.error
        : (activeFocus ? Theme.current.textFieldFocusedBorder : Theme.current.textFieldBorder)
    readonly property real borderWidth: activeFocus ? Theme.current.textFieldFocusedBorderWidth
                                                    : Theme.current.textFieldBorderWidth

    placeholderText: label
    placeholderTextColor: Theme.current.textFieldHint
    color: Theme.current.onSurface
    selectionColor: Theme.current.primary
    selectedTextColor: Theme.current.onPrimary
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    font.pixelSize: Theme.type.bodyLarge
    Accessible.name: label
    cursorDelegate: AppTextCursor {}

    background: Rectangle {
        objectName: "fieldBackground"
        implicitWidth: 200
        implicitHeight: 52
        radius: Theme.current.textFieldRadius
        color: Theme.current.textFieldFilled ? Theme.current.textFieldFill : "transparent"
        border.color: control.borderColor
        border.width: control.borderWidth
    }
}
