import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Olvista.Core
import Olvista.Chats

// Collects the title and the members of a new group or channel. Reports both as typed once the
// dialog has closed through "Create", or that it was closed any other way.
AppDialog {
    id: dialog

    property int kind: ChatKind.Group
    readonly property bool channel: kind === ChatKind.Channel
    readonly property int titleLimit: 40
    property bool creating: false

    signal created(string title, string members)
    signal dismissed()

    function openFor(newKind: int) {
        kind = newKind
        open()
    }
    function create() {
        creating = true
        close()
    }

    title: channel ? qsTr("New channel") : qsTr("New group")
    initialFocus: titleField.field

    actions: [
        T.Action {
            objectName: "cancelGroup"
            text: qsTr("Cancel")
            onTriggered: dialog.close()
        },
        T.Action {
            objectName: "createGroup"
            text: qsTr("Create")
            onTriggered: dialog.create()
        }
    ]

    onAboutToShow: {
        creating = false
        titleField.text = ""
        membersField.text = ""
    }
    onClosed: creating ? created(titleField.text, membersField.text) : dismissed()

    ColumnLayout {
        width: parent.width
        spacing: 12

        AppFormField {
            id: titleField

            objectName: "titleField"
            Layout.fillWidth: true
            label: dialog.channel ? qsTr("Channel title") : qsTr("Group title")
            hint: dialog.channel ? qsTr("e.g. Morning News") : qsTr("e.g. Weekend Plans (optional)")
            maximumLength: dialog.titleLimit
            // Enter goes on to the members, where it creates.
            onAccepted: membersField.field.forceActiveFocus()
        }
        AppFormField {
            id: membersField

            objectName: "membersField"
            Layout.fillWidth: true
            label: qsTr("Members")
            hint: "@username, @friend, +111..."
            onAccepted: dialog.create()
        }
        AppLabel {
            objectName: "groupHelp"
            Layout.fillWidth: true
            text: dialog.channel ? qsTr("Members read the channel; only you can post.")
                                 : qsTr("Enter members to invite right away (optional).")
            wrapMode: Text.Wrap
            color: Theme.current.onSurfaceVariant
            font.pixelSize: Theme.type.bodySmall
        }
    }
}
