import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvista

// Collects the title and the members of a new group or channel. Reports both as typed when
// "Create" is chosen, or that the dialog was cancelled or dismissed.
Dialog {
    id: dialog

    property string kind: "group"
    readonly property bool channel: kind === "channel"
    readonly property int titleLimit: 40
    property bool creating: false

    signal created(string title, string members)
    signal dismissed()

    function openFor(newKind: string) {
        kind = newKind
        open()
    }
    function create() {
        creating = true
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    modal: true
    title: channel ? qsTr("New channel") : qsTr("New group")

    onAboutToShow: {
        creating = false
        titleField.text = ""
        membersField.text = ""
    }
    onOpened: titleField.field.forceActiveFocus()
    onClosed: creating ? created(titleField.text, membersField.text) : dismissed()

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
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
        Label {
            objectName: "groupHelp"
            Layout.fillWidth: true
            text: dialog.channel ? qsTr("Members read the channel; only you can post.")
                                 : qsTr("Enter members to invite right away (optional).")
            wrapMode: Text.Wrap
            color: Theme.current.onSurfaceVariant
            font.pixelSize: Theme.type.bodySmall
        }
    }

    footer: DialogActions {
        AppTextButton {
            objectName: "cancelGroup"
            text: qsTr("Cancel")
            onClicked: dialog.close()
            EnterKey.onActivated: dialog.close()
        }
        AppTextButton {
            objectName: "createGroup"
            text: qsTr("Create")
            onClicked: dialog.create()
            EnterKey.onActivated: dialog.create()
        }
    }
}
