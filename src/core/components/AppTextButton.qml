import QtQuick
import QtQuick.Controls
import Olvista.Core

Button {
    id: control

    flat: true
    Accessible.name: text

    contentItem: Label {
        text: control.text
        font.pixelSize: Theme.type.labelLarge
        font.weight: Font.Medium
        color: control.enabled ? Theme.current.textButtonText : Theme.current.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
