pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Olvista.Core
import Olvista.Profile

// The signed-in account: name, owner badge, virtual number and e-mail with copy buttons, the
// virtual number's card, the usernames with the action to add one, and signing out.
AppPage {
    id: page

    required property ProfileViewModel viewModel

    messageSource: viewModel

    header: AppTitleBar {
        title: qsTr("Profile")
        showBack: true
        onBackClicked: page.viewModel.back()
    }

    // An empty or failed state in the middle of the view: a large icon, a main line and, when
    // given, a smaller second line.
    component CenteredMessage: ColumnLayout {
        id: message

        property string iconName
        property string text
        property string secondText

        spacing: 8

        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            name: message.iconName
            size: 56
            color: Theme.current.outline
        }
        OutsideLabel {
            objectName: "mainLine"
            Layout.fillWidth: true
            text: message.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.current.onSurface
            font.pixelSize: Theme.type.titleMedium
        }
        OutsideLabel {
            Layout.fillWidth: true
            visible: message.secondText.length > 0
            text: message.secondText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.current.onSurfaceVariant
            font.pixelSize: Theme.type.bodyMedium
        }
    }

    readonly property bool failed: viewModel.body === LoadState.Failed

    AppProgress {
        objectName: "loadingSpinner"
        anchors.centerIn: parent
        visible: page.viewModel.body === LoadState.Loading
    }

    Item {
        anchors.fill: parent
        visible: page.failed

        ColumnLayout {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 440)
            spacing: 16

            CenteredMessage {
                objectName: "errorMessage"
                Layout.fillWidth: true
                iconName: "cloud_off"
                text: page.viewModel.errorText
            }
            FilledButton {
                id: retryButton

                objectName: "retryButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Retry")
                leftPadding: 24
                rightPadding: 24
                onClicked: page.viewModel.retry()
                EnterKey.onActivated: page.viewModel.retry()
                // The keyboard goes to the one thing to do.
                onVisibleChanged: if (visible) forceActiveFocus()

                contentItem: RowLayout {
                    spacing: 8

                    AppIcon {
                        name: "refresh"
                        size: 20
                        color: Theme.current.filledButtonText
                    }
                    AppLabel {
                        text: retryButton.text
                        color: Theme.current.filledButtonText
                        font.pixelSize: Theme.type.labelLarge
                        font.weight: Font.Medium
                    }
                }
            }
        }
    }

    Flickable {
        id: scroller

        // Scrolls a control that took the keyboard into sight.
        function reveal(item: Item) {
            let inside = item
            while (inside && inside !== scroller.contentItem)
                inside = inside.parent
            if (!inside)
                return
            const top = item.mapToItem(scroller.contentItem, 0, 0).y - 16
            const bottom = top + item.height + 32
            if (top < scroller.contentY)
                scroller.contentY = Math.max(0, top)
            else if (bottom > scroller.contentY + scroller.height)
                scroller.contentY = Math.min(bottom, scroller.contentHeight) - scroller.height
        }

        anchors.fill: parent
        visible: page.viewModel.body === LoadState.Ready
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: AppScrollBar {}

        Connections {
            target: scroller.Window.window

            function onActiveFocusItemChanged() { scroller.reveal(scroller.Window.activeFocusItem) }
        }

        ColumnLayout {
            id: column

            x: (scroller.width - width) / 2
            y: 24
            width: Math.min(scroller.width - 48, 560)
            spacing: 16

            Rectangle {
                objectName: "avatar"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 96
                implicitHeight: 96
                radius: 48
                color: Theme.current.primary
                Accessible.ignored: true

                OutsideLabel {
                    anchors.centerIn: parent
                    objectName: "avatarLetter"
                    // The shown name is never empty. A whole character, also beyond 16 bits.
                    text: String.fromCodePoint(page.viewModel.displayName.codePointAt(0))
                              .toUpperCase()
                    color: Theme.current.onPrimary
                    font.pixelSize: 40
                    font.weight: Font.Medium
                }
            }
            OutsideLabel {
                objectName: "displayName"
                Layout.fillWidth: true
                text: page.viewModel.displayName
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.current.onSurface
                font.pixelSize: Theme.type.titleLarge
                Accessible.role: Accessible.Heading
            }
            Rectangle {
                objectName: "ownerBadge"
                Layout.alignment: Qt.AlignHCenter
                visible: page.viewModel.owner
                implicitWidth: badgeRow.implicitWidth + 20
                implicitHeight: badgeRow.implicitHeight + 8
                radius: height / 2
                color: Theme.current.ownerBadge

                RowLayout {
                    id: badgeRow

                    anchors.centerIn: parent
                    spacing: 4

                    AppIcon {
                        name: "star"
                        size: 16
                        color: Theme.current.onOwnerBadge
                    }
                    AppLabel {
                        text: qsTr("Owner")
                        color: Theme.current.onOwnerBadge
                        font.pixelSize: Theme.type.labelMedium
                        font.weight: Font.Medium
                    }
                }
            }
            InfoTile {
                objectName: "numberTile"
                Layout.fillWidth: true
                Layout.topMargin: 8
                iconName: "phone"
                label: qsTr("Your number")
                value: page.viewModel.virtualNumber
                copyLabel: qsTr("Copy number")
                onCopyRequested: value => page.viewModel.copy(value)
            }
            InfoTile {
                objectName: "emailTile"
                Layout.fillWidth: true
                iconName: "email"
                label: qsTr("Email")
                value: page.viewModel.email
                copyLabel: qsTr("Copy email")
                onCopyRequested: value => page.viewModel.copy(value)
            }
            BillingCard {
                objectName: "billingCard"
                Layout.fillWidth: true
                loading: page.viewModel.billingLoading
                active: page.viewModel.numberActive
                number: page.viewModel.activeNumber
                planLabel: page.viewModel.planLabel
                payingPlan: page.viewModel.payingPlan
                onPayRequested: plan => page.viewModel.pay(plan)
            }
            AppDivider { Layout.fillWidth: true }
            RowLayout {
                Layout.fillWidth: true

                AppLabel {
                    Layout.fillWidth: true
                    text: qsTr("Usernames")
                    color: Theme.current.onSurface
                    font.pixelSize: Theme.type.titleMedium
                    font.weight: Font.Medium
                    Accessible.role: Accessible.Heading
                }
                AppIconButton {
                    objectName: "addUsernameButton"
                    iconName: "add_circle_outline"
                    label: qsTr("Add username")
                    color: Theme.current.primary
                    onClicked: page.viewModel.addUsername()
                    EnterKey.onActivated: page.viewModel.addUsername()
                }
            }
            CenteredMessage {
                objectName: "noUsernames"
                Layout.fillWidth: true
                visible: page.viewModel.usernames.length === 0
                iconName: "alternate_email"
                text: qsTr("No usernames yet")
                secondText: qsTr("Add @username so people can find you")
            }
            Repeater {
                model: page.viewModel.usernames

                delegate: RowLayout {
                    id: usernameRow

                    required property var modelData
                    required property int index

                    objectName: "username_" + index
                    Layout.fillWidth: true
                    spacing: 16

                    AppIcon {
                        name: "alternate_email"
                        size: 20
                        color: Theme.current.listIcon
                    }
                    OutsideLabel {
                        objectName: "usernameText"
                        Layout.fillWidth: true
                        text: "@" + usernameRow.modelData.name
                        color: Theme.current.listText
                        font.pixelSize: Theme.type.bodyLarge
                        elide: Text.ElideRight
                    }
                    AppLabel {
                        objectName: "primaryMark"
                        visible: usernameRow.modelData.primary
                        text: qsTr("primary")
                        color: Theme.current.onSurfaceVariant
                        font.pixelSize: Theme.type.bodySmall
                    }
                }
            }
            AppLabel {
                objectName: "regularNote"
                Layout.fillWidth: true
                visible: !page.viewModel.owner
                text: qsTr("Only one username is allowed for regular accounts. Extra usernames are available to the owner.")
                wrapMode: Text.Wrap
                color: Theme.current.onSurfaceVariant
                font.pixelSize: Theme.type.bodySmall
            }
            AppDivider { Layout.fillWidth: true }
            AppSwitch {
                objectName: "showMessageTextSwitch"
                Layout.fillWidth: true
                text: qsTr("Show message text in notifications")
                checked: page.viewModel.showMessageText
                onToggled: page.viewModel.showMessageText = checked
            }
            OutlinedButton {
                id: logoutButton

                objectName: "logoutButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: qsTr("Log out")
                enabled: !page.viewModel.signingOut
                outlineColor: Theme.current.error
                focusColor: Theme.current.error
                onClicked: page.viewModel.logout()
                EnterKey.onActivated: page.viewModel.logout()

                contentItem: RowLayout {
                    spacing: 8

                    Item { Layout.fillWidth: true }
                    AppIcon {
                        name: "logout"
                        size: 20
                        color: Theme.current.error
                    }
                    AppLabel {
                        text: logoutButton.text
                        color: Theme.current.error
                        font.pixelSize: Theme.type.labelLarge
                        font.weight: Font.Medium
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }

    UsernameDialog {
        id: usernameDialog

        objectName: "usernameDialog"
        onAdded: text => page.viewModel.answerUsername(text)
        onDismissed: page.viewModel.dismissUsername()
    }

    PaymentDialog {
        id: paymentDialog

        objectName: "paymentDialog"
        viewModel: page.viewModel
        onClosed: page.viewModel.closePaymentDialog()
    }

    Connections {
        target: page.viewModel

        function onUsernameDialogRequested() { usernameDialog.open() }
        function onPaymentDialogRequested(link: string) { paymentDialog.show(link) }
    }
}
