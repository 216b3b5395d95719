import QtQuick

// The foot of a dialog: its action buttons at the end, in the order given.
Item {
    default property alias actions: row.data

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 16

    Row {
        id: row

        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.top: parent.top
        spacing: 8
    }
}
