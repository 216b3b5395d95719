import QtQuick
import QtQuick.Layouts
import Olvista.Core

// A view's title bar: flat, title at the start, optional back button and trailing actions.
AppToolBar {
    id: bar

    property string title
    property bool showBack: false
    default property alias actions: trailing.data

    signal backClicked()

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.showBack ? 4 : 16
        anchors.rightMargin: 4
        spacing: 4

        AppIconButton {
            visible: bar.showBack
            iconName: "arrow_back"
            label: qsTr("Back")
            color: Theme.current.titleBarForeground
            onClicked: bar.backClicked()
        }
        AppLabel {
            Layout.fillWidth: true
            text: bar.title
            elide: Text.ElideRight
            color: Theme.current.titleBarForeground
            font.pixelSize: Theme.type.titleLarge
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignLeft
            Accessible.role: Accessible.Heading
        }
        Row {
            id: trailing
            spacing: 4
        }
    }
}
