import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Olvista.Core
import Olvista.Chats

// The choice of what to start, sliding up from the bottom. Reports the chosen kind, or that the
// sheet was dismissed.
T.Drawer {
    id: sheet

    // A ChatKind, or -1 while nothing is chosen.
    property int choice: -1

    signal chosen(int kind)
    signal dismissed()

    function choose(kind: int) {
        choice = kind
        close()
    }

    parent: T.Overlay.overlay
    edge: Qt.BottomEdge
    modal: true
    // Opened only by a flow that waits for it, never by a drag from the window's edge.
    interactive: false
    width: parent ? parent.width : 0
    height: rows.implicitHeight + 16
    topPadding: 8
    bottomPadding: 8
    background: Rectangle { color: Theme.current.surfaceContainerHighest }
    T.Overlay.modal: Rectangle { color: Theme.current.scrim }
    enter: Transition { SmoothedAnimation { velocity: 5 } }
    exit: Transition { SmoothedAnimation { velocity: 5 } }

    onAboutToShow: choice = -1
    onOpened: directRow.forceActiveFocus()
    onClosed: choice >= 0 ? chosen(choice) : dismissed()

    ColumnLayout {
        id: rows

        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0
        // A drawer that takes no drags leaves Escape to its content.
        Keys.onEscapePressed: sheet.close()

        AppListRow {
            id: directRow

            objectName: "directChoice"
            Layout.fillWidth: true
            iconName: "person_add"
            text: qsTr("New private chat")
            onClicked: sheet.choose(ChatKind.Direct)
            EnterKey.onActivated: sheet.choose(ChatKind.Direct)
            KeyNavigation.down: groupRow
        }
        AppListRow {
            id: groupRow

            objectName: "groupChoice"
            Layout.fillWidth: true
            iconName: "groups"
            text: qsTr("New group")
            secondText: qsTr("Everyone can post")
            onClicked: sheet.choose(ChatKind.Group)
            EnterKey.onActivated: sheet.choose(ChatKind.Group)
            KeyNavigation.down: channelRow
        }
        AppListRow {
            id: channelRow

            objectName: "channelChoice"
            Layout.fillWidth: true
            iconName: "campaign"
            text: qsTr("New channel")
            secondText: qsTr("Only the owner posts, others read")
            onClicked: sheet.choose(ChatKind.Channel)
            EnterKey.onActivated: sheet.choose(ChatKind.Channel)
        }
    }
}
