import QtQuick
import Olvista.Core
import Olvista.Chats

// One conversation in the list: the avatar letter, the kind's icon, the title, the owner's star
// and the preview line. No time, unread count or receipt. Plain items placed with anchors rather
// than a control laid out by positioners: the list builds one for every row it shows before its
// first frame, and with a control's machinery that frame came about 11 ms later.
Rectangle {
    id: row

    required property int index
    required property string chatId
    required property int kind
    required property string title
    required property string avatarLetter
    required property string preview
    required property bool owned
    property bool lastRow: false
    // The conversation open beside the list.
    property bool selected: false
    // The open conversation, or the row the keyboard is on while the list has it.
    readonly property bool highlighted: selected || (ListView.isCurrentItem && ListView.view.activeFocus)

    readonly property int avatarSize: 40
    readonly property int titleHeight: Math.max(titleLine.implicitHeight, kindIcon.implicitHeight)
    readonly property int linesHeight: titleHeight + 2 + previewLine.implicitHeight
    readonly property real linesTop: (height - linesHeight) / 2

    // Enter opens the row like a click.
    signal activated()

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitWidth: 320
    implicitHeight: Math.max(avatarSize, linesHeight) + 24
    // The list is one stop of the Tab chain; within it the arrows move between rows.
    focus: ListView.isCurrentItem
    color: highlighted ? Theme.current.listHighlight : Theme.current.transparent
    Accessible.role: Accessible.ListItem
    Accessible.name: preview.length > 0 ? title + ", " + preview : title
    Accessible.selected: selected
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.onPressAction: activated()
    EnterKey.onActivated: activated()

    // A faint wash of the text colour while pointed at or pressed.
    Rectangle {
        anchors.fill: parent
        color: Theme.current.onSurface
        opacity: pointer.pressed ? 0.16 : pointer.containsMouse ? 0.08 : 0
    }

    MouseArea {
        id: pointer

        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.activated()
    }

    Rectangle {
        id: avatar

        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: row.avatarSize
        height: row.avatarSize
        radius: row.avatarSize / 2
        color: Theme.current.avatarBackground

        Text {
            objectName: "avatarLetter"
            anchors.centerIn: parent
            text: row.avatarLetter
            textFormat: Text.PlainText
            color: Theme.current.onAvatar
            font.pixelSize: Theme.type.titleMedium
            font.weight: Font.Medium
        }
    }

    AppIcon {
        id: kindIcon

        objectName: "kindIcon"
        anchors.left: avatar.right
        anchors.leftMargin: 16
        anchors.verticalCenter: titleLine.verticalCenter
        visible: name.length > 0
        name: row.kind === ChatKind.Group ? "groups" : row.kind === ChatKind.Channel ? "campaign" : ""
        size: 18
        color: Theme.current.listIcon
    }
    // Outside text, drawn as written: a tag in it is shown, not followed.
    Text {
        id: titleLine

        objectName: "titleLine"
        anchors.left: kindIcon.visible ? kindIcon.right : avatar.right
        anchors.leftMargin: kindIcon.visible ? 6 : 16
        anchors.right: ownerStar.visible ? ownerStar.left : parent.right
        anchors.rightMargin: ownerStar.visible ? 6 : 16
        y: row.linesTop + (row.titleHeight - height) / 2
        text: row.title
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        color: Theme.current.listText
        font.pixelSize: Theme.type.bodyLarge
    }
    AppIcon {
        id: ownerStar

        objectName: "ownerStar"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: titleLine.verticalCenter
        visible: row.owned
        // Not shaped at all in the rows that do not show it.
        name: row.owned ? "star" : ""
        size: 16
        color: Theme.current.primary
    }
    Text {
        id: previewLine

        objectName: "previewLine"
        anchors.left: avatar.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: row.linesTop + row.titleHeight + 2
        text: row.preview
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        color: Theme.current.listSecondaryText
        font.pixelSize: Theme.type.bodyMedium
    }

    // Tells the open conversation from a row the keyboard is on.
    Rectangle {
        objectName: "selectionMark"
        width: 3
        height: parent.height
        visible: row.selected
        color: Theme.current.primary
    }

    AppDivider {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !row.lastRow
    }
}
