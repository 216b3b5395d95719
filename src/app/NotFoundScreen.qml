import QtQuick
import QtQuick.Controls
import Olvista

Page {
    property string location
    property QtObject viewModel

    background: Rectangle { color: Theme.current.viewBackground }
    header: AppTitleBar { title: "Page Not Found" }

    Label {
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "No page for " + parent.location
        color: Theme.current.onSurface
    }
}
