import QtQuick
import Olvista.Core
import Olvista.Chats

// What a conversation's row shows: the avatar letter, the kind's icon, the title, the owner's
// star and the preview line. Anchors rather than layouts: the list builds one for every row it
// shows before its first frame, which layouts made about 3 ms later.
Item {
    id: content

    required property int avatarSize
    required property int kind
    required property string title
    required property string avatarLetter
    required property string preview
    required property bool owned

    implicitHeight: Math.max(avatar.height, lines.implicitHeight)

    Rectangle {
        id: avatar

        anchors.verticalCenter: parent.verticalCenter
        width: content.avatarSize
        height: content.avatarSize
        radius: content.avatarSize / 2
        color: Theme.current.avatarBackground

        OutsideLabel {
            objectName: "avatarLetter"
            anchors.centerIn: parent
            text: content.avatarLetter
            color: Theme.current.onAvatar
            font.pixelSize: Theme.type.titleMedium
            font.weight: Font.Medium
        }
    }
    Column {
        id: lines

        anchors.left: avatar.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Item {
            width: parent.width
            height: Math.max(titleLine.implicitHeight, kindIcon.implicitHeight)

            AppIcon {
                id: kindIcon

                objectName: "kindIcon"
                anchors.verticalCenter: parent.verticalCenter
                visible: name.length > 0
                name: content.kind === ChatKind.Group ? "groups" : content.kind === ChatKind.Channel ? "campaign" : ""
                size: 18
                color: Theme.current.listIcon
            }
            OutsideLabel {
                id: titleLine

                objectName: "titleLine"
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: kindIcon.visible ? kindIcon.right : parent.left
                anchors.leftMargin: kindIcon.visible ? 6 : 0
                anchors.right: ownerStar.visible ? ownerStar.left : parent.right
                anchors.rightMargin: ownerStar.visible ? 6 : 0
                text: content.title
                maximumLineCount: 1
                elide: Text.ElideRight
                color: Theme.current.listText
                font.pixelSize: Theme.type.bodyLarge
            }
            AppIcon {
                id: ownerStar

                objectName: "ownerStar"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: content.owned
                name: "star"
                size: 16
                color: Theme.current.primary
            }
        }
        OutsideLabel {
            objectName: "previewLine"
            width: parent.width
            text: content.preview
            maximumLineCount: 1
            elide: Text.ElideRight
            color: Theme.current.listSecondaryText
            font.pixelSize: Theme.type.bodyMedium
        }
    }
}
