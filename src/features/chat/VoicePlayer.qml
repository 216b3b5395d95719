pragma ComponentBehavior: Bound

import QtQuick
import Olvista.Core
import Olvista.Chat

// Play/pause, the note's bars and its length. The bars are static: no position is shown.
Row {
    id: player

    property var mediaUrl
    property var durationMs
    property bool own
    property url source
    property bool active: true
    readonly property bool playing: voice.playing
    readonly property VoicePlayerState playerState: voice

    spacing: 0
    // A note whose row leaves the list or is hidden stops.
    onActiveChanged: if (!active && voice.playing) voice.playPause()

    VoicePlayerState {
        id: voice

        mediaUrl: player.mediaUrl
        durationMs: player.durationMs
        source: player.source
    }

    AppIconButton {
        objectName: "playPause"
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 36
        implicitHeight: 36
        padding: 0
        iconName: voice.playing ? "pause" : "play_arrow"
        iconSize: 26
        color: player.own ? Theme.current.onOwnBubble : Theme.current.onIncomingBubble
        label: voice.playing ? qsTr("Pause voice note") : qsTr("Play voice note")
        onClicked: voice.playPause()
    }
    Item {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(bars.implicitWidth, player.width - 36 - 8 - length.implicitWidth)
        height: bars.implicitHeight
        clip: true

        Row {
            id: bars

            Repeater {
                model: player.active ? voice.bars : []

                Item {
                    required property int modelData

                    width: 5
                    height: 51
                    Rectangle {
                        anchors.centerIn: parent
                        width: 3
                        height: parent.modelData
                        radius: 2
                        color: player.own ? Theme.current.onOwnBubble : Theme.current.primary
                        opacity: 0.7
                    }
                }
            }
        }
    }
    AppLabel {
        id: length

        objectName: "voiceLength"
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 8
        text: voice.durationText
        font.pixelSize: Theme.type.labelMedium
        color: player.own ? Theme.current.onOwnBubble : Theme.current.onIncomingBubble
    }
}
