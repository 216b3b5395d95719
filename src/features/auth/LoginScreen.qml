import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvista

// The first view of a signed-out user: log in to an account or register one with an e-mail
// address, and ask for a one-time code.
Page {
    id: page

    property string location
    property LoginScreenState viewModel

    background: Rectangle { color: Theme.current.viewBackground }

    function focusAddress() { emailField.field.forceActiveFocus() }

    Component.onCompleted: focusAddress()
    StackView.onActivated: focusAddress()

    Flickable {
        id: scroller

        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            anchors.centerIn: parent
            width: Math.min(scroller.width - 48, 440)
            spacing: 16

            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "forum"
                size: 72
                color: "#90A4AE"
            }
            Label {
                Layout.fillWidth: true
                text: "Olvista"
                horizontalAlignment: Text.AlignHCenter
                color: Theme.current.onSurface
                font.pixelSize: 32
                font.bold: true
                Accessible.role: Accessible.Heading
            }
            SegmentedSelector {
                objectName: "modeSelector"
                Layout.fillWidth: true
                Layout.topMargin: 8
                segments: ["Log in", "Register"]
                currentIndex: page.viewModel.registering ? 1 : 0
                onActivated: index => page.viewModel.registering = index === 1
            }
            AppFormField {
                id: emailField

                objectName: "emailField"
                Layout.fillWidth: true
                label: "Email"
                hint: "you@example.com"
                errorText: page.viewModel.emailError
                text: page.viewModel.email
                field.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                onEdited: text => page.viewModel.email = text
                onAccepted: page.viewModel.sendCode()
            }
            Label {
                objectName: "helpLine"
                Layout.fillWidth: true
                text: page.viewModel.registering
                      ? "We will send you a 6-digit code to this address and create your account."
                      : "Enter your email and we will send you a 6-digit login code."
                wrapMode: Text.Wrap
                color: Theme.current.outline
                font.pixelSize: 12
            }
            FilledButton {
                id: sendButton

                objectName: "sendButton"
                readonly property string label: page.viewModel.registering ? "Create account"
                                                                           : "Log in"

                Layout.fillWidth: true
                Layout.topMargin: 8
                text: page.viewModel.sending ? "" : label
                enabled: !page.viewModel.sending
                Accessible.name: label
                onClicked: page.viewModel.sendCode()
                Keys.onReturnPressed: page.viewModel.sendCode()
                Keys.onEnterPressed: page.viewModel.sendCode()

                AppProgress {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    padding: 0
                    visible: page.viewModel.sending
                }
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "v1.3.0"
                horizontalAlignment: Text.AlignHCenter
                color: Theme.current.outline
                font.pixelSize: 11
            }
        }
    }

    TransientNotice {
        id: notice

        objectName: "notice"
    }

    Connections {
        target: page.viewModel

        // The keyboard goes with the focus while the request runs.
        function onSendingChanged() {
            if (page.viewModel.sending)
                page.forceActiveFocus()
        }
        function onMessageShown(text) { notice.show(text) }
    }
}
