import QtQuick
import QtQuick.Layouts
import Olvista.Core

// One list row: an optional leading icon or item, a line of text, an optional second line and an
// optional trailing item.
AppItemDelegate {
    id: row

    property string iconName
    property string secondText
    property Component leading
    property Component trailing

    Accessible.name: secondText.length > 0 ? text + ", " + secondText : text

    contentItem: RowLayout {
        spacing: 16
        AppIcon {
            visible: row.iconName.length > 0 && !row.leading
            name: row.iconName
            color: Theme.current.listIcon
        }
        Loader {
            active: row.leading !== null
            visible: active
            sourceComponent: row.leading
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppLabel {
                Layout.fillWidth: true
                text: row.text
                color: Theme.current.listText
                elide: Text.ElideRight
                font.pixelSize: Theme.type.bodyLarge
            }
            AppLabel {
                Layout.fillWidth: true
                visible: row.secondText.length > 0
                text: row.secondText
                color: Theme.current.listSecondaryText
                elide: Text.ElideRight
                font.pixelSize: Theme.type.bodyMedium
            }
        }
        Loader {
            active: row.trailing !== null
            visible: active
            sourceComponent: row.trailing
        }
    }
}
