import QtQuick
import QtQuick.Controls
import Olvista

Page {
    id: page

    property string location
    property QtObject viewModel

    background: Rectangle { color: Theme.current.viewBackground }
    header: AppTitleBar { title: "Page Not Found" }

    Label {
        anchors.centerIn: parent
        width: page.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "No page for " + page.location
        color: Theme.current.onSurface
    }
}
