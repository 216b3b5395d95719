import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Olvista.Core
import Olvista.Profile

// The link at which a payment is completed in the browser. However it closes (its `closed`
// signal), the waiting flow then reloads the virtual number's status.
AppDialog {
    id: dialog

    required property ProfileViewModel viewModel
    property string link

    function show(paymentLink: string) {
        link = paymentLink
        open()
    }

    title: qsTr("Complete payment")

    actions: [
        T.Action {
            objectName: "copyLink"
            text: qsTr("Copy link")
            onTriggered: {
                dialog.viewModel.copyLink(dialog.link)
                dialog.close()
            }
        },
        T.Action {
            objectName: "openLink"
            text: qsTr("Open in browser")
            onTriggered: dialog.viewModel.openLink(dialog.link)
        },
        T.Action {
            objectName: "paymentDone"
            text: qsTr("Done")
            onTriggered: dialog.close()
        }
    ]

    ColumnLayout {
        width: parent.width
        spacing: 8

        AppLabel {
            Layout.fillWidth: true
            text: qsTr("Open the payment link in your browser:")
            wrapMode: Text.Wrap
            color: Theme.current.onSurface
            font.pixelSize: Theme.type.bodyMedium
        }
        TextEdit {
            objectName: "paymentLink"
            Layout.fillWidth: true
            text: dialog.link
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            activeFocusOnTab: true
            wrapMode: TextEdit.WrapAnywhere
            color: Theme.current.primary
            selectionColor: Theme.current.primary
            selectedTextColor: Theme.current.onPrimary
            font.pixelSize: Theme.type.bodySmall
            // Named, the field would otherwise be read by its name alone, without the link.
            Accessible.role: Accessible.EditableText
            Accessible.readOnly: true
            Accessible.name: qsTr("Payment link")
        }
    }
}
