import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Olvista.Core
import Olvista.Auth

// Where the six-digit code is entered; the sixth digit submits it. A new code can be asked
// for once the countdown has run out.
AppPage {
    id: page

    required property CodeViewModel viewModel

    messageSource: viewModel
    header: AppTitleBar {
        title: qsTr("Enter code")
        showBack: true
        onBackClicked: page.viewModel.back()
    }

    // The field shows exactly what the view model kept of an edit.
    function showCode() {
        if (codeField.text !== page.viewModel.code)
            codeField.text = page.viewModel.code
    }

    Component.onCompleted: codeField.forceActiveFocus()
    onActivated: codeField.forceActiveFocus()

    Flickable {
        id: scroller

        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: AppScrollBar {}

        ColumnLayout {
            id: column

            x: (scroller.width - width) / 2
            y: 24
            width: Math.min(scroller.width - 48, 440)
            spacing: 12

            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                name: "mark_email_read"
                size: 56
                color: Theme.current.primary
            }
            AppLabel {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: qsTr("We sent a 6-digit code to")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.current.onSurface
                font.pixelSize: Theme.type.bodyLarge
            }
            OutsideLabel {
                objectName: "addressLine"
                Layout.fillWidth: true
                text: page.viewModel.address
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAnywhere
                color: Theme.current.onSurface
                font.pixelSize: Theme.type.titleMedium
                font.weight: Font.DemiBold
            }
            AppLabel {
                Layout.fillWidth: true
                text: qsTr("Check your email inbox (and spam folder) for the code.")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.current.onSurfaceVariant
                font.pixelSize: Theme.type.bodySmall
            }
            AppTextField {
                id: codeField

                objectName: "codeField"
                Layout.fillWidth: true
                Layout.topMargin: 16
                label: qsTr("Code")
                // Drawn below instead: the toolkit hides a centred hint while the field has focus.
                placeholderText: ""
                horizontalAlignment: TextInput.AlignHCenter
                font.pixelSize: Theme.type.headlineMedium
                font.letterSpacing: 8
                inputMethodHints: Qt.ImhDigitsOnly
                enabled: !page.viewModel.verifying
                onTextEdited: {
                    page.viewModel.editCode(text)
                    page.showCode()
                }

                AppLabel {
                    anchors.centerIn: parent
                    visible: codeField.length === 0
                    text: "••••••"
                    font: codeField.font
                    color: Theme.current.textFieldHint
                    Accessible.ignored: true
                }
            }
            AppTextButton {
                objectName: "resendButton"
                Layout.alignment: Qt.AlignHCenter
                text: page.viewModel.countdown > 0
                      ? qsTr("Resend code in %1s").arg(page.viewModel.countdown)
                      : qsTr("Resend code")
                enabled: page.viewModel.countdown === 0 && !page.viewModel.verifying
                onClicked: page.viewModel.resend()
                EnterKey.onActivated: page.viewModel.resend()
            }
        }
    }

    Connections {
        target: page.viewModel

        function onCodeChanged() { page.showCode() }
        // A refused code leaves the field empty and ready for the next one.
        function onVerifyingChanged() {
            if (!page.viewModel.verifying)
                codeField.forceActiveFocus()
        }
    }
}
