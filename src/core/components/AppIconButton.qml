import QtQuick
import QtQuick.Controls
import Olvista.Core

ToolButton {
    id: control

    property string iconName
    property string label
    property color color: Theme.current.icon

    contentItem: AppIcon { name: control.iconName; color: control.enabled ? control.color : Theme.current.onSurfaceVariant }
    Accessible.name: label
    ToolTip.visible: hovered && label.length > 0
    ToolTip.text: label
    ToolTip.delay: 600
}
