import QtQuick
import Olvista.Core
import Olvista.Chat

// One voice note: "Sending voice…" while the user's own note is on its way, else its player.
BubbleFrame {
    id: bubble

    required property string messageId
    required property var mediaUrl
    required property var mediaDuration
    required own
    required property real bubbleWidth
    required property url mediaSource
    required sendFailed
    required waitingForNetwork

    readonly property bool uploading: own && (mediaUrl === undefined || mediaUrl === null)

    fixedWidth: bubbleWidth
    horizontalPadding: 8

    Row {
        leftPadding: 4
        visible: bubble.uploading
        spacing: 8

        AppProgress {
            width: 14
            height: 14
            padding: 0
            anchors.verticalCenter: parent.verticalCenter
            visible: !bubble.sendFailed
            color: bubble.secondaryTextColor
            Accessible.ignored: true
        }
        AppLabel {
            objectName: "sendingVoice"
            anchors.verticalCenter: parent.verticalCenter
            text: bubble.sendFailed ? qsTr("Voice note") : qsTr("Sending voice…")
            color: bubble.textColor
            font.pixelSize: 13
        }
    }
    // Keyed by the message: a new id (the server's copy of a placeholder) is a new row and so a
    // fresh player.
    VoicePlayer {
        width: parent.width
        visible: !bubble.uploading
        active: bubble.visible && !bubble.uploading
        mediaUrl: bubble.mediaUrl
        durationMs: bubble.mediaDuration
        own: bubble.own
        source: bubble.mediaSource
    }
}
