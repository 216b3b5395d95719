import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// A text area of several lines in the theme's colours, with its hint while empty. Its owner
// draws the frame.
T.TextArea {
    id: control

    implicitWidth: Math.max(contentWidth + leftPadding + rightPadding,
                            implicitBackgroundWidth + leftInset + rightInset,
                            placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(contentHeight + topPadding + bottomPadding,
                             implicitBackgroundHeight + topInset + bottomInset,
                             placeholder.implicitHeight + topPadding + bottomPadding)

    padding: 12
    placeholderTextColor: Theme.current.textFieldHint
    color: Theme.current.onSurface
    selectionColor: Theme.current.primary
    selectedTextColor: Theme.current.onPrimary
    selectByMouse: true
    font.pixelSize: Theme.type.bodyLarge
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
        elide: Text.ElideRight
        renderType: control.renderType
        visible: !control.length && !control.preeditText
                 && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
        Accessible.ignored: true
    }
}
