import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvista

// Asks for the username or number of the person to start a private chat with. Reports the text
// exactly as typed, or that the dialog was cancelled or dismissed; it validates nothing.
Dialog {
    id: dialog

    property bool searching: false

    signal searched(string text)
    signal dismissed()

    function search() {
        searching = true
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 400)
    modal: true
    title: qsTr("New chat")

    onAboutToShow: {
        searching = false
        queryField.text = ""
    }
    onOpened: queryField.field.forceActiveFocus()
    onClosed: searching ? searched(queryField.text) : dismissed()

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 16

        Label {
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

    footer: DialogActions {
        AppTextButton {
            objectName: "cancelQuery"
            text: qsTr("Cancel")
            onClicked: dialog.close()
            EnterKey.onActivated: dialog.close()
        }
        AppTextButton {
            objectName: "searchQuery"
            text: qsTr("Search")
            onClicked: dialog.search()
            EnterKey.onActivated: dialog.search()
        }
    }
}
