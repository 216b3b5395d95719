import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Olvista
import Olvista.Core

ApplicationWindow {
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

    Material.theme: Theme.current.dark ? Material.Dark : Material.Light
    Material.primary: Theme.current.primary
    Material.accent: Theme.current.primary
    Material.background: Theme.current.viewBackground
    Material.foreground: Theme.current.onSurface

    NavigationHost {
        objectName: "navigationStack"
        anchors.fill: parent
        focus: true
        router: window.router
        layout: window.panes
    }
}
