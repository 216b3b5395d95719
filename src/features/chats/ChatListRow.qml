import QtQuick
import Olvista.Core
import Olvista.Chats

// One conversation in the list: the avatar letter, the kind's icon, the title, the owner's star
// and the preview line. No time, unread count or receipt.
AppItemDelegate {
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

    readonly property int avatarSize: 40

    // Enter opens the row like a click.
    signal activated()

    width: ListView.view ? ListView.view.width : implicitWidth
    // The list is one stop of the Tab chain; within it the arrows move between rows.
    focusPolicy: Qt.ClickFocus
    focus: ListView.isCurrentItem
    padding: 12
    leftPadding: 16
    rightPadding: 16
    highlighted: selected || (ListView.isCurrentItem && ListView.view.activeFocus)
    Accessible.name: preview.length > 0 ? title + ", " + preview : title
    Accessible.selected: selected

    onClicked: activated()
    EnterKey.onActivated: activated()

    contentItem: ChatRowContent {
        avatarSize: row.avatarSize
        kind: row.kind
        title: row.title
        avatarLetter: row.avatarLetter
        preview: row.preview
        owned: row.owned
    }

    // Tells the open conversation from a row the keyboard is on.
    Rectangle {
        objectName: "selectionMark"
        anchors.left: parent.left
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
