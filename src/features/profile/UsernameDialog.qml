import QtQuick
import QtQuick.Templates as T
import Olvista.Core
import Olvista.Profile

// Asks for one more username. Reports the text as typed once the dialog has closed through
// "Add", or that it was closed any other way; the waiting flow trims it.
AppDialog {
    id: dialog

    property bool adding: false

    signal added(string text)
    signal dismissed()

    function add() {
        adding = true
        close()
    }

    title: qsTr("New username")
    initialFocus: nameField.field

    actions: [
        T.Action {
            objectName: "cancelUsername"
            text: qsTr("Cancel")
            onTriggered: dialog.close()
        },
        T.Action {
            objectName: "addUsername"
            text: qsTr("Add")
            onTriggered: dialog.add()
        }
    ]

    onAboutToShow: {
        adding = false
        nameField.text = ""
    }
    onClosed: adding ? added(nameField.text) : dismissed()

    AppFormField {
        id: nameField

        objectName: "usernameField"
        width: parent.width
        label: qsTr("Username")
        hint: "username"
        prefix: "@"
        maximumLength: 30
        field.inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhPreferLowercase
        onAccepted: dialog.add()
    }
}
