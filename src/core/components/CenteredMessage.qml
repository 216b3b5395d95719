import QtQuick
import QtQuick.Layouts
import Olvista.Core

// The body of a view with nothing else to show (an empty list, a failure): a large icon, a main
// line, an optional smaller second line and an optional action under them, centred.
ColumnLayout {
    id: message

    property string iconName
    property string title
    property string subtitle
    default property alias action: actionSlot.data
    readonly property int iconSize: 64

    spacing: 0

    AppIcon {
        Layout.alignment: Qt.AlignHCenter
        name: message.iconName
        size: message.iconSize
        color: Theme.current.outline
    }
    OutsideLabel {
        objectName: "mainLine"
        Layout.fillWidth: true
        Layout.topMargin: 16
        text: message.title
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.current.onSurface
        font.pixelSize: Theme.type.titleMedium
        font.weight: Font.Medium
    }
    OutsideLabel {
        objectName: "secondLine"
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: message.subtitle.length > 0
        text: message.subtitle
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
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
