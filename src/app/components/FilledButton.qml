import QtQuick
import QtQuick.Controls
import Olvista

Button {
    id: control

    // Between the label styles: the filled button is the view's main action.
    readonly property int labelSize: 15

    highlighted: true
    Accessible.name: text

    contentItem: Label {
        text: control.text
        font.pixelSize: control.labelSize
        font.weight: Font.Medium
        color: Theme.current.filledButtonText
        opacity: control.enabled ? 1 : 0.6
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 48
        implicitWidth: 64
        radius: Theme.current.buttonRadius
        color: Theme.current.filledButtonBackground
        opacity: control.enabled ? (control.down ? 0.85 : 1) : 0.38
    }
}
