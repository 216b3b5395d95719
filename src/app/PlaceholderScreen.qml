import QtQuick
import QtQuick.Controls
import Olvista

// Stands for a view that is not built yet; shows the route's title.
Page {
    id: page

    property string location
    property QtObject viewModel

    background: Rectangle { color: Theme.current.viewBackground }
    header: AppTitleBar { title: page.title }

    Label {
        anchors.centerIn: parent
        text: page.title
        color: Theme.current.onSurface
        font.pixelSize: 22
    }
}
