import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// A setting that is on or off: its label on the left, the track with its thumb on the right.
T.Switch {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 8
    rightPadding: indicator.width + 16
    Accessible.name: text

    indicator: Rectangle {
        x: control.width - width - 4
        y: (control.height - height) / 2
        implicitWidth: 52
        implicitHeight: 32
        radius: height / 2
        color: control.checked ? Theme.current.primary : Theme.current.surfaceContainerHighest
        border.width: control.checked ? 0 : 2
        border.color: Theme.current.outline
        opacity: control.enabled ? 1 : 0.38

        Rectangle {
            readonly property real size: control.checked || control.down ? 24 : 16

            x: control.checked ? parent.width - width - 4 : (parent.height - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            width: size
            height: size
            radius: size / 2
            color: control.checked ? Theme.current.onPrimary : Theme.current.outline

            Behavior on x {
                NumberAnimation { duration: 120 }
            }

            // The hover, focus and press tint, centred on the thumb.
            Item {
                anchors.centerIn: parent
                width: 40
                height: 40

                StateLayer {
                    button: control
                    radius: width / 2
                    color: control.checked ? Theme.current.primary : Theme.current.onSurface
                }
            }
        }
    }
    contentItem: AppLabel {
        text: control.text
        color: control.enabled ? Theme.current.onSurface : Theme.current.onSurfaceVariant
        font.pixelSize: Theme.type.bodyLarge
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }
}
