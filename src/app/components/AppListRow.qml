import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvista

// One list row: an optional leading item or icon, a line of text and an optional second line.
ItemDelegate {
    id: row

    property string icon
    property string secondText
    property alias leading: leadingSlot.data
    property alias trailing: trailingSlot.data

    Accessible.name: secondText.length > 0 ? text + ", " + secondText : text

    contentItem: RowLayout {
        spacing: 16
        Item {
            id: leadingSlot
            visible: children.length > 0 || row.icon.length > 0
            implicitWidth: Math.max(24, childrenRect.width)
            implicitHeight: Math.max(24, childrenRect.height)
            AppIcon {
                visible: row.icon.length > 0
                anchors.centerIn: parent
                name: row.icon
                color: Theme.current.listIcon
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.text
                color: Theme.current.listText
                elide: Text.ElideRight
                font.pixelSize: 16
            }
            Label {
                Layout.fillWidth: true
                visible: row.secondText.length > 0
                text: row.secondText
                color: Theme.current.listSecondaryText
                elide: Text.ElideRight
                font.pixelSize: 14
            }
        }
        Item {
            id: trailingSlot
            visible: children.length > 0
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
