pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Olvista.Core
import Olvista.Chats

// The home view of a signed-in user: the conversations in the server's order, the way to the
// profile, and the add button from which a private chat, a group or a channel is started.
AppPage {
    id: page

    required property ChatsListViewModel viewModel
    // Shown alone, or beside the open conversation of a wide window.
    readonly property bool active: visible
    // How far the list is pulled down past its top before letting go reloads it.
    readonly property int pullDistance: 64
    // The add button's sheet and dialogs, from their own file once the button is first used:
    // compiled with the list, they delayed its first frame by about 8 ms.
    property Item newChatFlows: null

    messageSource: viewModel

    function focusContent() {
        if (list.visible) {
            const selected = page.viewModel.rows.rowOf(page.viewModel.selectedChatId)
            if (selected >= 0)
                list.currentIndex = selected
            list.forceActiveFocus()
        }
        else
            addButton.forceActiveFocus()
    }

    function startNewChat() {
        page.newChatFlows = page.newChatFlows
                ?? Qt.createComponent(Qt.resolvedUrl("NewChatFlows.qml"))
                       .createObject(page, { viewModel: page.viewModel }) as Item
        page.viewModel.startNewChat()
    }

    Component.onCompleted: focusContent()
    onActivated: focusContent()

    header: AppTitleBar {
        title: qsTr("Chats")

        AppIconButton {
            objectName: "profileButton"
            iconName: "person"
            label: qsTr("Profile")
            color: Theme.current.titleBarForeground
            onClicked: page.viewModel.openProfile()
            EnterKey.onActivated: page.viewModel.openProfile()
        }
    }

    // Desktop users reload with these keys in every state, the failed one included.
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: page.active
        onActivated: page.viewModel.refresh()
    }

    // Moving between conversations works from the list and from the open conversation; with
    // something else over the list of a narrow window (the profile) it waits.
    Shortcut {
        sequences: ["Ctrl+Tab", "Alt+Down"]
        enabled: page.active || page.viewModel.selectedChatId.length > 0
        onActivated: page.viewModel.openNextChat()
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Tab", "Ctrl+Backtab", "Alt+Up"]
        enabled: page.active || page.viewModel.selectedChatId.length > 0
        onActivated: page.viewModel.openPreviousChat()
    }
    Shortcut {
        sequences: ["Ctrl+K", "Ctrl+F"]
        enabled: page.active
        onActivated: page.focusContent()
    }

    // The bodies of the other states are built when shown: a start from the local store shows
    // the list at once, and building them too would delay its first frame. Repeaters of at most
    // one item rather than loaders: Qt 6.4's loader cannot build a component bound to this file.
    // Their sizes come from the list, which fills the view: an item being removed loses its
    // parent first.
    Repeater {
        model: page.viewModel.body === LoadState.Loading ? 1 : 0

        AppProgress {
            objectName: "loadingIndicator"

            anchors.centerIn: parent
            width: 48
            height: 48
        }
    }

    Repeater {
        model: page.viewModel.body === LoadState.Failed ? 1 : 0

        CenteredMessage {
            objectName: "errorBody"

            anchors.centerIn: parent
            width: list.width - 48
            iconName: "cloud_off"
            title: page.viewModel.errorText
        }
    }

    Repeater {
        model: page.viewModel.body === LoadState.Empty ? 1 : 0

        CenteredMessage {
            objectName: "emptyBody"

            anchors.centerIn: parent
            width: list.width - 48
            iconName: "chat_bubble_outline"
            title: qsTr("No chats yet")
            subtitle: qsTr("Start a new conversation with the + button")
        }
    }

    ListView {
        id: list

        objectName: "chatList"
        anchors.fill: parent
        visible: page.viewModel.body === LoadState.Ready
        model: page.viewModel.rows
        activeFocusOnTab: true
        keyNavigationEnabled: true
        boundsBehavior: Flickable.DragOverBounds
        // Room for the add button under the last row. A margin rather than a footer: a footer
        // component declared here could not be created by the list in a bound file.
        bottomMargin: 88
        T.ScrollBar.vertical: AppScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Chats")

        onVisibleChanged: if (visible && page.activeFocus) list.forceActiveFocus()
        onDragEnded: if (verticalOvershoot < -page.pullDistance) page.viewModel.refresh()

        delegate: ChatListRow {
            id: chatRow

            lastRow: chatRow.index === list.count - 1
            selected: chatRow.chatId === page.viewModel.selectedChatId
            onActivated: page.viewModel.openChat(chatRow.chatId)
        }
    }

    Repeater {
        model: page.viewModel.body !== LoadState.Loading
               && (page.viewModel.refreshing || (list.visible && list.verticalOvershoot < -24))
               ? 1 : 0

        AppProgress {
            objectName: "refreshIndicator"

            x: (list.width - width) / 2
            y: 12
        }
    }

    FilledIconButton {
        id: addButton

        objectName: "addButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        iconName: "add"
        label: qsTr("New conversation")
        onClicked: page.startNewChat()
        EnterKey.onActivated: page.startNewChat()
    }
}
