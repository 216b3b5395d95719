import QtQuick
import QtQuick.Controls
import Olvista

// The body of a view with nothing else to show (an empty list, a failure): a large icon, a main
// line and, when given, a smaller second line, centred.
Column {
    id: message

    property string iconName
    property string text
    property string secondText
    readonly property int iconSize: 64

    spacing: 8

    AppIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: message.iconName
        size: message.iconSize
        color: Theme.current.outline
    }
    Label {
        objectName: "mainLine"
        width: message.width
        text: message.text
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.current.onSurface
        font.pixelSize: Theme.type.titleMedium
        font.weight: Font.Medium
    }
    Label {
        objectName: "secondLine"
        width: message.width
        visible: message.secondText.length > 0
        text: message.secondText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.current.onSurfaceVariant
        font.pixelSize: Theme.type.bodySmall
    }
}
