import QtQuick
import Olvista.Core
import Olvista.Chat

// Under an own message the server did not take: says so, and offers to send it again or to
// delete it.
Row {
    id: actions

    signal retryRequested()
    signal deleteRequested()

    spacing: 4

    AppIcon {
        anchors.verticalCenter: parent.verticalCenter
        name: "error_outline"
        size: 16
        color: Theme.current.error
    }
    AppLabel {
        objectName: "notSent"
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Not sent")
        color: Theme.current.error
        font.pixelSize: Theme.type.labelMedium
    }
    AppTextButton {
        objectName: "retrySend"
        text: qsTr("Retry")
        Accessible.description: qsTr("Send the message again")
        onClicked: actions.retryRequested()
    }
    AppTextButton {
        objectName: "deleteUnsent"
        text: qsTr("Delete")
        Accessible.description: qsTr("Delete the message that was not sent")
        onClicked: actions.deleteRequested()
    }
}
