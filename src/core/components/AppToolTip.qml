import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// The short explanation shown above a control its pointer rests on.
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 8
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 12
    padding: 6
    horizontalPadding: 10
    delay: 600
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                 | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: control.text
        font.pixelSize: Theme.type.bodySmall
        wrapMode: Text.Wrap
        color: Theme.current.onInverseSurface
    }
    background: Rectangle {
        radius: 4
        color: Theme.current.inverseSurface
    }
}
