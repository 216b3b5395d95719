import QtQuick
import Olvista.Core
import Olvista.Chat

// Takes the place of the input bar in a channel where the user may not post.
Rectangle {
    implicitHeight: 48
    color: Theme.current.surfaceContainerHighest

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: Theme.current.outline
        opacity: 0.5
    }
    Row {
        anchors.centerIn: parent
        spacing: 8

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "visibility"
            size: 18
            color: Theme.current.onSurfaceVariant
        }
        AppLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Read-only channel — only the owner can post")
            color: Theme.current.onSurfaceVariant
            font.pixelSize: Theme.type.bodySmall
        }
    }
}
