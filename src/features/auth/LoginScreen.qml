import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Olvista.Core
import Olvista.Auth

// The first view of a signed-out user: log in to an account or register one with an e-mail
// address, and ask for a one-time code.
AppPage {
    id: page

    required property LoginViewModel viewModel

    messageSource: viewModel

    function focusAddress() { emailField.field.forceActiveFocus() }

    Component.onCompleted: focusAddress()
    onActivated: focusAddress()

    Flickable {
        id: scroller

        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: AppScrollBar {}

        ColumnLayout {
            id: column

            anchors.centerIn: parent
            width: Math.min(scroller.width - 48, 440)
            spacing: 16

            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "forum"
                size: 72
                color: Theme.current.primary
            }
            AppLabel {
                Layout.fillWidth: true
                text: "Olvista"
                horizontalAlignment: Text.AlignHCenter
                color: Theme.current.onSurface
                font.pixelSize: Theme.type.headlineLarge
                font.bold: true
                Accessible.role: Accessible.Heading
            }
            SegmentedSelector {
                objectName: "modeSelector"
                Layout.fillWidth: true
                Layout.topMargin: 8
                segments: [qsTr("Log in"), qsTr("Register")]
                currentIndex: page.viewModel.registering ? 1 : 0
                onActivated: index => page.viewModel.registering = index === 1
            }
            AppFormField {
                id: emailField

                objectName: "emailField"
                Layout.fillWidth: true
                label: qsTr("Email")
                hint: "you@example.com"
                errorText: page.viewModel.emailError
                text: page.viewModel.email
                field.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                onEdited: text => page.viewModel.email = text
                onAccepted: page.viewModel.sendCode()
            }
            AppLabel {
                objectName: "helpLine"
                Layout.fillWidth: true
                text: page.viewModel.registering
                      ? qsTr("We will send you a 6-digit code to this address and create your account.")
                      : qsTr("Enter your email and we will send you a 6-digit login code.")
                wrapMode: Text.Wrap
                color: Theme.current.onSurfaceVariant
                font.pixelSize: Theme.type.bodySmall
            }
            BusyButton {
                id: sendButton

                objectName: "sendButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                label: page.viewModel.registering ? qsTr("Create account") : qsTr("Log in")
                busy: page.viewModel.sending
                onClicked: page.viewModel.sendCode()
            }
            AppLabel {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "v1.3.0"
                horizontalAlignment: Text.AlignHCenter
                color: Theme.current.onSurfaceVariant
                font.pixelSize: Theme.type.labelSmall
            }
        }
    }

    Connections {
        target: page.viewModel

        // The keyboard goes with the focus while the request runs.
        function onSendingChanged() {
            if (page.viewModel.sending)
                page.forceActiveFocus()
        }
    }
}
