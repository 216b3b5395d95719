import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Olvista.Core
import Olvista.Chat

// Someone in the conversation is typing; the line names nobody.
Row {
    spacing: 8
    leftPadding: 16
    topPadding: 4
    bottomPadding: 4

    BusyIndicator {
        width: 12
        height: 12
        anchors.verticalCenter: parent.verticalCenter
        running: visible
        Material.accent: Theme.current.outline
        Accessible.ignored: true
    }
    Label {
        text: qsTr("typing…")
        font.italic: true
        font.pixelSize: Theme.type.labelMedium
        color: Theme.current.outline
    }
}
