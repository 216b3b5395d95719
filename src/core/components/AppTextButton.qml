import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// A flat button of text in the accent colour: a dialog's action, a secondary choice.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    topInset: 6
    bottomInset: 6
    padding: 12
    horizontalPadding: 8
    Accessible.name: text

    contentItem: AppLabel {
        text: control.text
        font.pixelSize: Theme.type.labelLarge
        font.weight: Font.Medium
        color: control.enabled ? Theme.current.textButtonText : Theme.current.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Item {
        implicitWidth: 64
        implicitHeight: 36

        StateLayer {
            button: control
            radius: Theme.current.buttonRadius
            color: Theme.current.textButtonText
        }
    }
}
