import QtQuick
import QtQuick.Controls
import Olvista

// Asks for one more username. The typed text goes to the waiting flow as it is; the flow trims
// it. Closing the dialog any other way than "Add" answers nothing.
AppDialog {
    id: dialog

    property DialogAnswer answer

    function ask(pending: DialogAnswer) {
        answer = pending
        nameField.text = ""
        open()
    }

    function add() {
        if (dialog.answer)
            dialog.answer.accept(nameField.text)
        close()
    }

    title: qsTr("New username")
    initialFocus: nameField.field

    actions: [
        Action {
            objectName: "cancelUsername"
            text: qsTr("Cancel")
            onTriggered: dialog.close()
        },
        Action {
            objectName: "addUsername"
            text: qsTr("Add")
            onTriggered: dialog.add()
        }
    ]

    onClosed: if (answer) answer.dismiss()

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
