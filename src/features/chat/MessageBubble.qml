import QtQuick
import QtQuick.Controls
import Olvista.Core
import Olvista.Chat

// One text message: own messages on the right with their receipt mark, others on the left.
Item {
    id: bubble

    required property string content
    required property string timeText
    required property string status
    required property bool own
    required property bool sendFailed

    signal retryRequested()
    signal deleteRequested()

    readonly property int contentSize: 15
    readonly property color ownColor: "#90A4AE"
    readonly property color readColor: "#40C4FF"
    readonly property real maxWidth: width * 0.75

    implicitHeight: box.height + (unsent.visible ? unsent.height + 2 : 0)

    Rectangle {
        id: box

        objectName: "bubbleBox"
        anchors.right: bubble.own ? parent.right : undefined
        anchors.left: bubble.own ? undefined : parent.left
        width: Math.min(bubble.maxWidth, Math.max(messageText.implicitWidth, footer.implicitWidth) + 24)
        height: column.implicitHeight + 16
        radius: 16
        color: bubble.own ? bubble.ownColor : Theme.current.surfaceContainerHighest

        Column {
            id: column

            x: 12
            y: 8
            width: box.width - 24
            spacing: 2

            TextEdit {
                id: messageText

                objectName: "messageText"
                width: parent.width
                text: bubble.content
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                persistentSelection: false
                color: bubble.own ? "white" : Theme.current.onSurface
                selectionColor: Theme.current.primary
                selectedTextColor: Theme.current.onPrimary
                font.pixelSize: bubble.contentSize
                Accessible.role: Accessible.StaticText
                Accessible.name: bubble.content
            }
            Row {
                id: footer

                spacing: 4

                Label {
                    objectName: "timeLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: bubble.timeText
                    font.pixelSize: Theme.type.labelSmall
                    color: bubble.own ? Qt.rgba(1, 1, 1, 0.8) : Theme.current.outline
                }
                AppIcon {
                    objectName: "receiptMark"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: bubble.own
                    // A clock while the message waits for the server.
                    name: bubble.status === "pending" ? "schedule" : "done_all"
                    size: 14
                    color: bubble.status === "read" ? bubble.readColor
                                                    : (bubble.status === "pending" ? Qt.rgba(1, 1, 1, 0.7) : "white")
                }
            }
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
