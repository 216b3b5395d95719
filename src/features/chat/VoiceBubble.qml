import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Olvista.Core
import Olvista.Chat

// One voice note: "Sending voice…" while the user's own note is on its way, else its player.
Item {
    id: bubble

    required property string messageId
    required property var mediaUrl
    required property var mediaDuration
    required property bool own
    required property real bubbleWidth
    required property url baseUrl
    required property bool sendFailed

    signal retryRequested()
    signal deleteRequested()

    readonly property color ownColor: "#90A4AE"
    readonly property bool uploading: own && (mediaUrl === undefined || mediaUrl === null)

    implicitHeight: box.height + (unsent.visible ? unsent.height + 2 : 0)

    Rectangle {
        id: box

        objectName: "voiceBox"
        anchors.right: bubble.own ? parent.right : undefined
        anchors.left: bubble.own ? undefined : parent.left
        width: bubble.bubbleWidth
        height: (bubble.uploading ? sending.implicitHeight : player.implicitHeight) + 16
        radius: 16
        color: bubble.own ? bubble.ownColor : Theme.current.surfaceContainerHighest
        clip: true

        Row {
            id: sending

            x: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: bubble.uploading
            spacing: 8

            BusyIndicator {
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                visible: !bubble.sendFailed
                running: visible
                Material.accent: Qt.rgba(1, 1, 1, 0.7)
                Accessible.ignored: true
            }
            Label {
                objectName: "sendingVoice"
                anchors.verticalCenter: parent.verticalCenter
                text: bubble.sendFailed ? qsTr("Voice note") : qsTr("Sending voice…")
                color: "white"
                font.pixelSize: 13
            }
        }
        // Keyed by the message: a new id (the server's copy of a placeholder) is a new row and
        // so a fresh player.
        VoicePlayer {
            id: player

            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: box.width - 16
            visible: !bubble.uploading
            active: bubble.visible && !bubble.uploading
            mediaUrl: bubble.mediaUrl
            durationMs: bubble.mediaDuration
            own: bubble.own
            baseUrl: bubble.baseUrl
        }
    }
    UnsentActions {
        id: unsent

        anchors.top: box.bottom
        anchors.topMargin: 2
        anchors.right: parent.right
        visible: bubble.sendFailed
        onRetryRequested: bubble.retryRequested()
        onDeleteRequested: bubble.deleteRequested()
    }
}
