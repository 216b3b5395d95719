import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvista

// A large icon with a line or two in the middle of the body, and an optional action under them.
ColumnLayout {
    id: message

    property string iconName
    property string title
    property string subtitle
    default property alias action: actionSlot.data

    spacing: 0

    AppIcon {
        Layout.alignment: Qt.AlignHCenter
        name: message.iconName
        size: 64
        color: Theme.current.outline
    }
    Label {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 16
        text: message.title
        horizontalAlignment: Text.AlignHCenter
        color: Theme.current.onSurface
        font.pixelSize: Theme.type.titleMedium
        font.weight: Font.Medium
    }
    Label {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        visible: message.subtitle.length > 0
        text: message.subtitle
        horizontalAlignment: Text.AlignHCenter
        color: Theme.current.onSurfaceVariant
        font.pixelSize: Theme.type.bodySmall
    }
    Item {
        id: actionSlot

        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 16
        visible: children.length > 0
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}
