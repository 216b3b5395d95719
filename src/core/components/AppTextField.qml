import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// A text field in the theme's look: filled, rounded, its border thicker and lighter when focused.
T.TextField {
    id: control

    property string label
    property string errorText

    readonly property color borderColor: errorText.length > 0
        ? Theme.current.error
        : (activeFocus ? Theme.current.textFieldFocusedBorder : Theme.current.textFieldBorder)
    readonly property real borderWidth: activeFocus ? Theme.current.textFieldFocusedBorderWidth
                                                    : Theme.current.textFieldBorderWidth

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)

    placeholderText: label
    placeholderTextColor: Theme.current.textFieldHint
    color: Theme.current.onSurface
    selectionColor: Theme.current.primary
    selectedTextColor: Theme.current.onPrimary
    selectByMouse: true
    verticalAlignment: TextInput.AlignVCenter
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    font.pixelSize: Theme.type.bodyLarge
    Accessible.name: label
    cursorDelegate: AppTextCursor {}

    Text {
        id: placeholder

        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        horizontalAlignment: control.effectiveHorizontalAlignment
        elide: Text.ElideRight
        renderType: control.renderType
        visible: !control.length && !control.preeditText
                 && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
        Accessible.ignored: true
    }

    background: Rectangle {
        objectName: "fieldBackground"
        implicitWidth: 200
        implicitHeight: 52
        radius: Theme.current.textFieldRadius
        color: Theme.current.textFieldFill
        border.color: control.borderColor
        border.width: control.borderWidth
    }
}
