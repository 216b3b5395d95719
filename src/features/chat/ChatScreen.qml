import QtQuick
import QtQuick.Layouts
import Olvista.Core
import Olvista.Chat

// One open conversation: its messages newest at the bottom, older ones paged in while scrolling
// up, who is typing, and the input bar (or the read-only strip of a channel).
AppPage {
    id: page

    required property ChatViewModel viewModel

    messageSource: page.viewModel
    header: ChatHeader { viewModel: page.viewModel }

    function focusInput() {
        if (inputBar.visible)
            inputBar.focusField()
    }

    // Page Up / Page Down move through the history, Ctrl+End back to the newest message.
    function handleListKey(event) {
        if (!messageList.visible)
            return
        if (event.key === Qt.Key_PageUp) {
            messageList.moveBy(messageList.height * 0.9)
            event.accepted = true
        } else if (event.key === Qt.Key_PageDown) {
            messageList.moveBy(-messageList.height * 0.9)
            event.accepted = true
        } else if (event.key === Qt.Key_End && (event.modifiers & Qt.ControlModifier)) {
            messageList.moveBy(-messageList.offset)
            event.accepted = true
        }
    }

    Component.onCompleted: focusInput()
    onActivated: focusInput()
    Keys.onPressed: event => page.handleListKey(event)

    Shortcut {
        sequence: "Esc"
        enabled: page.viewModel.recording
        onActivated: page.viewModel.cancelRecording()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            AppProgress {
                objectName: "loadingSpinner"
                anchors.centerIn: parent
                visible: page.viewModel.body === LoadState.Loading
            }
            CenteredMessage {
                objectName: "loadFailed"
                anchors.centerIn: parent
                visible: page.viewModel.body === LoadState.Failed
                iconName: "cloud_off"
                title: qsTr("Could not load messages")

                AppTextButton {
                    objectName: "retry"
                    text: qsTr("Retry")
                    onClicked: page.viewModel.retry()
                }
            }
            CenteredMessage {
                objectName: "noMessages"
                anchors.centerIn: parent
                visible: page.viewModel.body === LoadState.Empty
                iconName: "forum"
                title: qsTr("No messages yet")
                subtitle: qsTr("Say hello to start the conversation")
            }
            MessageList {
                id: messageList

                objectName: "messageList"
                anchors.fill: parent
                visible: page.viewModel.body === LoadState.Ready
                viewModel: page.viewModel
            }
        }
        TypingIndicator {
            objectName: "typingIndicator"
            Layout.fillWidth: true
            visible: page.viewModel.someoneTyping
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: page.viewModel.canPost ? inputBar.implicitHeight + 8
                                                   : readOnlyNotice.implicitHeight

            MessageInputBar {
                id: inputBar

                objectName: "inputBar"
                anchors.fill: parent
                anchors.margins: 4
                visible: page.viewModel.canPost && !page.viewModel.recording
                viewModel: page.viewModel
                onOtherKey: event => page.handleListKey(event)
            }
            RecordingBar {
                objectName: "recordingBar"
                anchors.fill: parent
                anchors.margins: 4
                visible: page.viewModel.canPost && page.viewModel.recording
                viewModel: page.viewModel
            }
            ChannelReadOnlyNotice {
                id: readOnlyNotice

                objectName: "readOnlyNotice"
                anchors.fill: parent
                visible: !page.viewModel.canPost
            }
        }
    }

    Connections {
        target: page.viewModel

        function onScrollToBottomRequested() { messageList.scrollToBottom() }
        function onInputFocusRequested() { page.focusInput() }
        function onRecordingChanged() {
            if (!page.viewModel.recording)
                page.focusInput()
        }
    }
}
