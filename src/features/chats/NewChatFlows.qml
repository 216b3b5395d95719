pragma ComponentBehavior: Bound

import QtQuick
import Olvista.Chats

// The sheet and dialogs of the add button, built together the first time it is used.
Item {
    id: flows

    required property ChatsListViewModel viewModel

    NewChatSheet {
        id: sheet

        onChosen: kind => flows.viewModel.answerChoice(kind)
        onDismissed: flows.viewModel.dismissChoice()
    }

    NewChatDialog {
        id: queryDialog

        onSearched: text => flows.viewModel.answerQuery(text)
        onDismissed: flows.viewModel.dismissQuery()
    }

    NewGroupDialog {
        id: groupDialog

        onCreated: (title, members) => flows.viewModel.answerGroup(title, members)
        onDismissed: flows.viewModel.dismissGroup()
    }

    Connections {
        target: flows.viewModel

        function onChoiceRequested() { sheet.open() }
        function onQueryRequested() { queryDialog.open() }
        function onGroupDialogRequested(kind: int) { groupDialog.openFor(kind) }
    }
}
