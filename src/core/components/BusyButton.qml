import QtQuick
import Olvista.Core

// A filled button whose action runs for a while: while `busy`, a small spinner stands in place of
// its text and it takes no clicks. Enter or Return activates it like a click.
FilledButton {
    id: control

    property bool busy: false
    property string label

    text: busy ? "" : label
    enabled: !busy
    Accessible.name: label
    EnterKey.onActivated: if (!control.busy) control.clicked()

    AppProgress {
        anchors.centerIn: parent
        width: 20
        height: 20
        padding: 0
        visible: control.busy
    }
}
