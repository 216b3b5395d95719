import QtQuick
import Olvista.Core
import Olvista.Chat

// The frame of one message in the list, around its content: the bubble on the side of its
// sender (the user's own on the right, others' on the left) in its colours, the time and receipt
// row under the content, and under an own message the server did not take, its actions.
Item {
    id: frame

    property bool own
    property bool sendFailed
    // An own message that goes out once the server can be reached again.
    property bool waitingForNetwork
    // The time row is left out while this is empty.
    property string timeText
    // The receipt of an own message: "pending" while it waits for the server, "sent" or "read".
    property string status
    // The bubble grows with its content up to three quarters of the row...
    property real contentImplicitWidth
    // ...unless it is given a width of its own.
    property real fixedWidth: 0
    property real horizontalPadding: 12
    default property alias body: column.data

    readonly property color textColor: own ? Theme.current.onOwnBubble
                                           : Theme.current.onIncomingBubble
    readonly property color secondaryTextColor: own ? Theme.current.ownBubbleSecondaryText
                                                    : Theme.current.incomingBubbleSecondaryText
    readonly property real maxWidth: width * 0.75

    signal retryRequested()
    signal deleteRequested()

    implicitHeight: box.height + (unsent.visible ? unsent.height + 2 : 0)

    Rectangle {
        id: box

        objectName: "bubbleBox"
        anchors.right: frame.own ? parent.right : undefined
        anchors.left: frame.own ? undefined : parent.left
        width: frame.fixedWidth > 0
               ? frame.fixedWidth
               : Math.min(frame.maxWidth, Math.max(frame.contentImplicitWidth, footer.implicitWidth)
                          + 2 * frame.horizontalPadding)
        height: column.implicitHeight + (footer.visible ? footer.implicitHeight + 2 : 0) + 16
        radius: 16
        color: frame.own ? Theme.current.ownBubble : Theme.current.incomingBubble
        clip: true

        Column {
            id: column

            x: frame.horizontalPadding
            y: 8
            width: box.width - 2 * frame.horizontalPadding
        }
        Row {
            id: footer

            x: frame.horizontalPadding
            y: column.y + column.implicitHeight + 2
            visible: frame.timeText.length > 0 || frame.waitingForNetwork
            spacing: 4

            AppLabel {
                objectName: "waitingForNetwork"
                anchors.verticalCenter: parent.verticalCenter
                visible: frame.waitingForNetwork
                text: qsTr("Waiting for network")
                font.pixelSize: Theme.type.labelSmall
                color: frame.secondaryTextColor
            }
            AppLabel {
                objectName: "timeLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: frame.timeText
                font.pixelSize: Theme.type.labelSmall
                color: frame.secondaryTextColor
            }
            AppIcon {
                objectName: "receiptMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: frame.own
                // A clock while the message waits for the server.
                name: frame.status === "pending" ? "schedule" : "done_all"
                size: 14
                color: frame.status === "read" ? Theme.current.receiptRead
                                               : frame.status === "pending"
                                                 ? Theme.current.ownBubbleSecondaryText
                                                 : Theme.current.onOwnBubble
            }
        }
    }
    // Built only under a message the server did not take: most rows never need it.
    Loader {
        id: unsent

        anchors.top: box.bottom
        anchors.topMargin: 2
        anchors.right: parent.right
        active: frame.sendFailed
        visible: active
        sourceComponent: UnsentActions {}
    }
    Connections {
        target: unsent.item as UnsentActions

        function onRetryRequested() { frame.retryRequested() }
        function onDeleteRequested() { frame.deleteRequested() }
    }
}
