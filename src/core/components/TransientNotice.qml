import QtQuick
import Olvista.Core

// A short message strip floating above the bottom of a view for four seconds. Showing a new one
// replaces the one on screen.
Rectangle {
    id: notice

    property int duration: 4000
    readonly property bool shown: hideTimer.running
    readonly property string text: label.text

    function show(message) {
        label.text = message
        hideTimer.restart()
    }

    // A floating notice keeps a readable line length in a wide window.
    readonly property int maximumFloatingWidth: 672

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.margins: 12
    width: parent ? Math.min(parent.width - 2 * anchors.margins, maximumFloatingWidth) : 0
    height: label.implicitHeight + 28
    radius: 8
    color: Theme.current.noticeBackground
    visible: opacity > 0
    opacity: shown ? 1 : 0
    z: 100

    Behavior on opacity { NumberAnimation { duration: 150 } }

    OutsideLabel {
        id: label

        objectName: "noticeText"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        color: Theme.current.noticeText
        font.pixelSize: Theme.type.bodyMedium
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    Timer {
        id: hideTimer
        interval: notice.duration
    }
}
