import QtQuick
import Olvista.Core
import Olvista.Chat

// Someone in the conversation is typing; the line names nobody.
Row {
    spacing: 8
    leftPadding: 16
    topPadding: 4
    bottomPadding: 4

    AppProgress {
        width: 12
        height: 12
        padding: 0
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.current.onSurfaceVariant
        Accessible.ignored: true
    }
    AppLabel {
        text: qsTr("typing…")
        font.italic: true
        font.pixelSize: Theme.type.labelMedium
        color: Theme.current.onSurfaceVariant
    }
}
