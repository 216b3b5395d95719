import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Olvista

ApplicationWindow {
    id: window

    required property Router router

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

    StackView {
        id: stack
        objectName: "navigationStack"
        anchors.fill: parent
        focus: true
    }

    Connections {
        target: window.router
        function onEntryPushed(view, properties) { stack.push(view, properties) }
        function onStackReplaced(view, properties) {
            stack.clear(StackView.Immediate)
            stack.push(view, properties, StackView.Immediate)
        }
        // Without a transition the view is gone before its view model is released.
        function onEntryPopped() { stack.pop(StackView.Immediate) }
    }
}
