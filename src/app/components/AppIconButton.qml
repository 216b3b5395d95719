import QtQuick
import QtQuick.Controls
import Olvista

ToolButton {
    id: control

    property string icon
    property string label
    property color color: Theme.current.icon

    contentItem: AppIcon { name: control.icon; color: control.enabled ? control.color : Theme.current.onSurfaceVariant }
    Accessible.name: label
    ToolTip.visible: hovered && label.length > 0
    ToolTip.text: label
    ToolTip.delay: 600
}
