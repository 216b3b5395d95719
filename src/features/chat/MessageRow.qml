import QtQuick
import Olvista.Chat

// One message as a row of the list, given its roles. Only the bubble of its kind is built: a
// text row makes no voice player. The file leaves its components unbound, as a Loader of Qt 6.4
// refuses to build a bound one.
Item {
    id: row

    required property ChatViewModel viewModel
    required property string messageId
    required property string senderId
    required property string content
    required property string timeText
    required property string status
    required property var mediaUrl
    required property url mediaSource
    required property var mediaDuration
    required property bool isVoice
    required property bool sendFailed
    required property bool waitingForNetwork
    readonly property bool own: viewModel.ownUserKnown && senderId === viewModel.ownUserId
    // A row kept for reuse shows nothing: hidden, it leaves the accessibility tree and its
    // voice note stops.
    property bool pooled: false

    visible: !pooled
    ListView.onPooled: pooled = true
    ListView.onReused: pooled = false
    height: bubble.height

    Loader {
        id: bubble

        x: 8
        width: row.width - 16
        sourceComponent: row.isVoice ? voiceBubble : textBubble
    }
    // The linter takes every component as bound and so reads `row` below as out of reach.
    // qmllint disable unqualified
    Component {
        id: textBubble

        MessageBubble {
            objectName: "textBubble"
            content: row.content
            timeText: row.timeText
            status: row.status
            own: row.own
            sendFailed: row.sendFailed
            waitingForNetwork: row.waitingForNetwork
            onRetryRequested: row.viewModel.retrySend(row.messageId)
            onDeleteRequested: row.viewModel.deleteUnsent(row.messageId)
        }
    }
    Component {
        id: voiceBubble

        VoiceBubble {
            objectName: "voiceBubble"
            messageId: row.messageId
            mediaUrl: row.mediaUrl
            mediaDuration: row.mediaDuration
            own: row.own
            bubbleWidth: row.viewModel.voiceBubbleWidth(row.mediaDuration, row.width)
            mediaSource: row.mediaSource
            sendFailed: row.sendFailed
            waitingForNetwork: row.waitingForNetwork
            onRetryRequested: row.viewModel.retrySend(row.messageId)
            onDeleteRequested: row.viewModel.deleteUnsent(row.messageId)
        }
    }
    // qmllint enable unqualified
}
