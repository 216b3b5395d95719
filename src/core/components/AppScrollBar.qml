import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// A thin scroll bar that shows while the content moves or the pointer is over it.
T.ScrollBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 2
    visible: policy !== T.ScrollBar.AlwaysOff
    minimumSize: orientation === Qt.Horizontal ? height / width : width / height

    contentItem: Rectangle {
        implicitWidth: control.interactive ? 8 : 4
        implicitHeight: control.interactive ? 8 : 4
        radius: width / 2
        color: Theme.current.onSurfaceVariant
        opacity: control.policy === T.ScrollBar.AlwaysOn || (control.active && control.size < 1)
                 ? (control.pressed ? 0.8 : 0.5) : 0

        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
}
