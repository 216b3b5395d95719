pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Olvista.Core
import Olvista.Profile

// Shown once per device after signing in: an avatar colour, a display name and a username.
AppPage {
    id: page

    required property ProfileSetupViewModel viewModel

    readonly property var colourNames: [qsTr("Blue"), qsTr("Purple"), qsTr("Red"), qsTr("Green"),
                                        qsTr("Amber"), qsTr("Pink")]

    messageSource: viewModel
    header: AppTitleBar { title: qsTr("Set up profile") }

    Component.onCompleted: nameField.field.forceActiveFocus()
    onActivated: nameField.field.forceActiveFocus()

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
            spacing: 16

            Rectangle {
                objectName: "avatar"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 96
                implicitHeight: 96
                radius: 48
                color: page.viewModel.palette[page.viewModel.avatarIndex]
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("Avatar, %1").arg(page.colourNames[page.viewModel.avatarIndex])

                AppIcon {
                    anchors.centerIn: parent
                    name: "person"
                    size: 48
                    color: Theme.current.avatarSwatchIcon
                }
            }
            AppLabel {
                Layout.fillWidth: true
                text: qsTr("Choose an avatar")
                horizontalAlignment: Text.AlignHCenter
                color: Theme.current.onSurface
                font.pixelSize: Theme.type.bodyMedium
            }
            Flow {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(column.width, 6 * 48 + 5 * 12)
                Layout.bottomMargin: 8
                spacing: 12

                Repeater {
                    model: page.viewModel.palette

                    delegate: T.AbstractButton {
                        id: swatch

                        required property int index
                        required property color modelData
                        readonly property bool selected: index === page.viewModel.avatarIndex

                        objectName: "avatar_" + index
                        width: 48
                        height: 48
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: qsTr("%1 avatar").arg(page.colourNames[index])
                        Accessible.checkable: true
                        Accessible.checked: selected
                        onClicked: page.viewModel.avatarIndex = index
                        EnterKey.onActivated: page.viewModel.avatarIndex = index

                        background: Item {
                            // A soft glow: rings fading outwards over twelve pixels.
                            Repeater {
                                model: 6

                                Rectangle {
                                    required property int index

                                    anchors.centerIn: parent
                                    width: 48 + 4 * (index + 1)
                                    height: width
                                    radius: width / 2
                                    color: Theme.current.transparent
                                    border.width: 2
                                    border.color: Theme.current.avatarSelectionGlow
                                    opacity: swatch.selected ? 0.4 * (1 - index / 6) : 0

                                    Behavior on opacity { NumberAnimation { duration: 150 } }
                                }
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 24
                                color: swatch.modelData
                                border.width: swatch.selected ? 3 : 0
                                border.color: Theme.current.onSurface

                                Behavior on border.width { NumberAnimation { duration: 150 } }
                            }
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: -4
                                radius: width / 2
                                visible: swatch.visualFocus
                                color: Theme.current.transparent
                                border.width: 2
                                border.color: Theme.current.primary
                            }
                        }
                    }
                }
            }
            AppFormField {
                id: nameField

                objectName: "displayNameField"
                Layout.fillWidth: true
                label: qsTr("Display name")
                hint: qsTr("How friends see you")
                maximumLength: 100
                errorText: page.viewModel.nameError
                text: page.viewModel.displayName
                onEdited: text => page.viewModel.displayName = text
            }
            AppFormField {
                objectName: "usernameField"
                Layout.fillWidth: true
                label: qsTr("Username")
                helperText: qsTr("People can find you by this username")
                hint: qsTr("@username")
                prefix: "@"
                maximumLength: 30
                errorText: page.viewModel.usernameError
                text: page.viewModel.username
                field.inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhPreferLowercase
                onEdited: text => page.viewModel.username = text
                onAccepted: page.viewModel.save()
            }
            BusyButton {
                objectName: "saveButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                label: qsTr("Start chatting")
                busy: page.viewModel.saving
                onClicked: page.viewModel.save()
            }
        }
    }
}
