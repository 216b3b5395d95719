import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Olvista.Core
import Olvista.Chats

// Asks for the username or number of the person to start a private chat with. Reports the text
// exactly as typed once the dialog has closed through "Search", or that it was closed any other
// way; it validates nothing.
AppDialog {
    id: dialog

    property bool searching: false

    signal searched(string text)
    signal dismissed()

    function search() {
        searching = true
        close()
    }

    title: qsTr("New chat")
    initialFocus: queryField.field

    actions: [
        T.Action {
            objectName: "cancelQuery"
            text: qsTr("Cancel")
            onTriggered: dialog.close()
        },
        T.Action {
            objectName: "searchQuery"
            text: qsTr("Search")
            onTriggered: dialog.search()
        }
    ]

    onAboutToShow: {
        searching = false
        queryField.text = ""
    }
    onClosed: searching ? searched(queryField.text) : dismissed()

    ColumnLayout {
        width: parent.width
        spacing: 16

        AppLabel {
            Layout.fillWidth: true
            text: qsTr("Enter @username or anonymous number to start a chat with.")
            wrapMode: Text.Wrap
            color: Theme.current.onSurface
            font.pixelSize: Theme.type.bodyMedium
        }
        AppFormField {
            id: queryField

            objectName: "queryField"
            Layout.fillWidth: true
            label: qsTr("Username or number")
            hint: "@username or +11112345678"
            onAccepted: dialog.search()
        }
    }
}
