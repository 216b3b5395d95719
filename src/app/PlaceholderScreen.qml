import QtQuick
import QtQuick.Controls
import Olvista

// Stands for a view that is not built yet; shows the route's title.
AppPage {
    id: page

    property QtObject viewModel

    header: AppTitleBar { title: page.title }

    Label {
        anchors.centerIn: parent
        text: page.title
        color: Theme.current.onSurface
        font.pixelSize: Theme.type.titleLarge
    }
}
