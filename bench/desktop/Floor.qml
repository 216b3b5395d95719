import QtQuick
import QtQuick.Templates as T

// One text field drawn as the client draws its own: on the template, with its hint and frame.
T.ApplicationWindow {
    width: 1024
    height: 720
    visible: true
    title: "floor"
    color: "#111418"

    T.TextField {
        id: field

        anchors.centerIn: parent
        width: 320
        implicitHeight: 52
        focus: true
        leftPadding: 16
        rightPadding: 16
        verticalAlignment: TextInput.AlignVCenter
        color: "#E8EAED"
        font.pixelSize: 16
        placeholderText: "Email"

        Text {
            x: field.leftPadding
            height: field.height
            verticalAlignment: Text.AlignVCenter
            visible: field.length === 0
            text: field.placeholderText
            font: field.font
            color: "#9AA0A6"
        }
        background: Rectangle {
            radius: 12
            color: "#262B31"
            border.color: "#90A4AE"
        }
    }
}
