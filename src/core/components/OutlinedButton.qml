import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// A button drawn by its outline across its row; the user gives it its content. The outline is
// thicker, and in the focus colour, while the keyboard is on it.
T.Button {
    id: control

    property color outlineColor: Theme.current.outline
    property color focusColor: Theme.current.primary
    property real minimumHeight: 48

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    topInset: 6
    bottomInset: 6
    padding: 12
    horizontalPadding: 16
    Accessible.name: text

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: control.minimumHeight
        radius: Theme.current.buttonRadius
        color: Theme.current.transparent
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? control.focusColor : control.outlineColor
        opacity: control.enabled ? 1 : 0.6

        StateLayer {
            button: control
            radius: Theme.current.buttonRadius
            color: Theme.current.onSurface
        }
    }
}
