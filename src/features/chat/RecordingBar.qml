import QtQuick
import QtQuick.Layouts
import Olvista.Core
import Olvista.Chat

// The input bar while a voice note is recorded: cancel, the elapsed time, send.
RowLayout {
    id: bar

    required property ChatViewModel viewModel

    spacing: 0

    AppIconButton {
        objectName: "cancelRecording"
        iconName: "close"
        label: qsTr("Cancel recording")
        onClicked: bar.viewModel.cancelRecording()
    }
    Rectangle {
        Layout.leftMargin: 8
        width: 12
        height: 12
        radius: 6
        color: Theme.current.recordingIndicator
    }
    AppLabel {
        Layout.leftMargin: 8
        Layout.fillWidth: true
        text: qsTr("Recording…")
        color: Theme.current.onSurface
        font.pixelSize: Theme.type.bodyMedium
    }
    AppLabel {
        objectName: "elapsed"
        text: bar.viewModel.elapsedText
        color: Theme.current.onSurface
        font.pixelSize: Theme.type.titleMedium
    }
    FilledIconButton {
        objectName: "sendRecording"
        Layout.leftMargin: 8
        iconName: "send"
        label: qsTr("Send voice note")
        onClicked: bar.viewModel.finishRecording()
    }
}
