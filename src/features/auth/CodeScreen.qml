import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvista

// Where the six-digit code is entered; the sixth digit submits it. A new code can be asked
// for once the countdown has run out.
Page {
    id: page

    property string location
    property CodeScreenState viewModel

    background: Rectangle { color: Theme.current.viewBackground }
    header: AppTitleBar {
        title: "Enter code"
        showBack: true
        onBackClicked: page.viewModel.back()
    }

    // The field shows exactly what the view model kept of an edit.
    function showCode() {
        if (codeField.text !== page.viewModel.code)
            codeField.text = page.viewModel.code
    }

    Component.onCompleted: codeField.forceActiveFocus()
    StackView.onActivated: codeField.forceActiveFocus()

    Flickable {
        id: scroller

        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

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
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "We sent a 6-digit code to"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.current.onSurface
                font.pixelSize: 16
            }
            Label {
                objectName: "addressLine"
                Layout.fillWidth: true
                text: page.viewModel.address
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAnywhere
                color: Theme.current.onSurface
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: "Check your email inbox (and spam folder) for the code."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.current.outline
                font.pixelSize: 12
            }
            AppTextField {
                id: codeField

                objectName: "codeField"
                Layout.fillWidth: true
                Layout.topMargin: 16
                label: "Code"
                // Drawn below instead: the toolkit hides a centred hint while the field has focus.
                placeholderText: ""
                horizontalAlignment: TextInput.AlignHCenter
                font.pixelSize: 28
                font.letterSpacing: 8
                inputMethodHints: Qt.ImhDigitsOnly
                enabled: !page.viewModel.verifying
                onTextEdited: {
                    page.viewModel.editCode(text)
                    page.showCode()
                }

                Label {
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
                      ? "Resend code in " + page.viewModel.countdown + "s"
                      : "Resend code"
                enabled: page.viewModel.countdown === 0 && !page.viewModel.verifying
                onClicked: page.viewModel.resend()
                Keys.onReturnPressed: page.viewModel.resend()
                Keys.onEnterPressed: page.viewModel.resend()
            }
        }
    }

    TransientNotice {
        id: notice

        objectName: "notice"
    }

    Connections {
        target: page.viewModel

        function onCodeChanged() { page.showCode() }
        function onMessageShown(text) { notice.show(text) }
        // A refused code leaves the field empty and ready for the next one.
        function onVerifyingChanged() {
            if (!page.viewModel.verifying)
                codeField.forceActiveFocus()
        }
    }
}
