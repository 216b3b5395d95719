import QtQuick
import Olvista
import Olvista.Core

AppPage {
    id: page

    property QtObject viewModel

    header: AppTitleBar { title: qsTr("Page Not Found") }

    AppLabel {
        anchors.centerIn: parent
        width: page.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: qsTr("No page for %1").arg(page.location)
        color: Theme.current.onSurface
    }
}
