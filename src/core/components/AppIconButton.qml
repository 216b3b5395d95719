pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// A flat round button showing an icon, named by `label` (also its tooltip).
T.ToolButton {
    id: control

    property string iconName
    property string label
    property color color: Theme.current.icon
    property int iconSize: 24

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    Accessible.name: label

    contentItem: AppIcon {
        name: control.iconName
        size: control.iconSize
        color: control.enabled ? control.color : Theme.current.onSurfaceVariant
    }
    background: Item {
        implicitWidth: 48
        implicitHeight: 48

        StateLayer {
            anchors.fill: undefined
            anchors.centerIn: parent
            width: Math.min(40, parent.width)
            height: width
            radius: width / 2
            button: control
            color: control.color
        }
    }

    HoverToolTip {
        button: control
        text: control.label
    }
}
