import QtQuick
import QtQuick.Layouts
import Olvista.Core
import Olvista.Chat

// The conversation's title bar: back, the group or channel icon with its title (else "Chat"),
// and "Connecting…" under it while the live connection is being restored.
AppToolBar {
    id: header

    required property ChatViewModel viewModel

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 16
        spacing: 4

        AppIconButton {
            objectName: "back"
            iconName: "arrow_back"
            label: qsTr("Back")
            color: Theme.current.titleBarForeground
            onClicked: header.viewModel.back()
        }
        AppIcon {
            objectName: "headerIcon"
            visible: header.viewModel.headerIcon.length > 0
            name: header.viewModel.headerIcon
            size: 20
            color: Theme.current.titleBarForeground
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 4
            spacing: 0

            OutsideLabel {
                objectName: "headerTitle"
                Layout.fillWidth: true
                text: header.viewModel.headerTitle
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.current.titleBarForeground
                font.pixelSize: Theme.type.titleLarge
                font.weight: Font.Medium
                Accessible.role: Accessible.Heading
            }
            AppLabel {
                objectName: "connecting"
                Layout.fillWidth: true
                visible: header.viewModel.connecting
                text: qsTr("Connecting…")
                color: Theme.current.onSurfaceVariant
                font.pixelSize: Theme.type.labelMedium
            }
        }
    }
}
