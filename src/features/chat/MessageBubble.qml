import QtQuick
import Olvista.Core
import Olvista.Chat

// One text message: own messages on the right with their receipt mark, others on the left.
BubbleFrame {
    id: bubble

    required property string content
    required timeText
    required status
    required own
    required sendFailed
    required waitingForNetwork

    readonly property int contentSize: 15

    contentImplicitWidth: messageText.implicitWidth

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
        color: bubble.textColor
        selectionColor: Theme.current.primary
        selectedTextColor: Theme.current.onPrimary
        font.pixelSize: bubble.contentSize
        Accessible.role: Accessible.StaticText
        Accessible.name: bubble.content
    }
}
