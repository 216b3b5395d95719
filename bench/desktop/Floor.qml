import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    width: 1024
    height: 720
    visible: true
    title: "floor"
    Material.theme: Material.Dark

    TextField {
        anchors.centerIn: parent
        width: 320
        focus: true
        placeholderText: "Email"
    }
}
