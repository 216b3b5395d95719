import QtQuick
import QtQuick.Templates as T
import Olvista
import Olvista.Core

T.ApplicationWindow {
    id: window

    required property Router router
    required property PaneLayout panes

    // Size and place come from the start-up as initial properties: the remembered ones, or a
    // desktop default.
    title: "Olvista"
    minimumWidth: 360
    minimumHeight: 520
    visible: true
    color: Theme.current.viewBackground

    NavigationHost {
        objectName: "navigationStack"
        anchors.fill: parent
        focus: true
        router: window.router
        layout: window.panes
    }
}
