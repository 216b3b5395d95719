import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// A row of a list that acts like a button: tinted while hovered or pressed, marked while
// highlighted. The user gives it its content.
T.ItemDelegate {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 16
    verticalPadding: 8
    spacing: 16
    font.pixelSize: Theme.type.bodyLarge

    background: Rectangle {
        implicitHeight: 48
        color: control.highlighted ? Theme.current.listHighlight : Theme.current.transparent

        StateLayer {
            button: control
            color: Theme.current.onSurface
        }
    }
}
