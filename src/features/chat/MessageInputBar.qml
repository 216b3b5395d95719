import QtQuick
import QtQuick.Layouts
import Olvista.Core
import Olvista.Chat

// Attach, the message field, the microphone and send. Enter sends, Shift+Enter breaks the line;
// the field grows with its text up to a few lines and then scrolls.
RowLayout {
    id: bar

    required property ChatViewModel viewModel
    readonly property int maxLines: 5
    property alias field: field

    // Page keys and the like go to the conversation while the field has the focus.
    signal otherKey(var event)

    function focusField() { field.forceActiveFocus() }

    spacing: 0

    AppIconButton {
        objectName: "attach"
        iconName: "attach_file"
        label: qsTr("Attach")
        onClicked: bar.viewModel.showAttachmentNotice()
    }
    AppScrollView {
        id: scroller

        Layout.leftMargin: 4
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(field.implicitHeight,
                                         field.topPadding + field.bottomPadding
                                         + bar.maxLines * fontMetrics.lineSpacing)

        FontMetrics {
            id: fontMetrics

            font: field.font
        }
        AppTextArea {
            id: field

            objectName: "messageField"
            placeholderText: qsTr("Message")
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            text: bar.viewModel.draft
            Accessible.name: qsTr("Message")
            background: Rectangle {
                radius: Theme.current.textFieldRadius
                color: Theme.current.transparent
                border.color: field.activeFocus ? Theme.current.textFieldFocusedBorder
                                                : Theme.current.textFieldBorder
                border.width: field.activeFocus ? Theme.current.textFieldFocusedBorderWidth
                                                : Theme.current.textFieldBorderWidth
            }
            // Clearing after a send comes from the view model and is no edit of the user's.
            onTextChanged: if (text !== bar.viewModel.draft) bar.viewModel.editDraft(text)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    if (event.modifiers & Qt.ShiftModifier)
                        field.insert(field.cursorPosition, "\n")
                    else
                        bar.viewModel.send()
                    event.accepted = true
                    return
                }
                bar.otherKey(event)
            }
        }
    }
    AppIconButton {
        id: microphone

        // Until the microphone is heard, a spinner stands in place of its icon.
        readonly property bool starting: bar.viewModel.recordingStarting

        objectName: "microphone"
        Layout.leftMargin: 4
        iconName: starting ? "" : "mic"
        enabled: !starting
        label: qsTr("Record a voice note")
        onClicked: bar.viewModel.toggleRecording()

        AppProgress {
            anchors.centerIn: parent
            width: 20
            height: 20
            padding: 0
            visible: microphone.starting
        }
    }
    FilledIconButton {
        objectName: "send"
        iconName: "send"
        label: qsTr("Send")
        onClicked: bar.viewModel.send()
    }
}
