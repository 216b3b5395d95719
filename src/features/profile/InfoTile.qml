import QtQuick
import QtQuick.Layouts
import Olvista.Core
import Olvista.Profile

// One fact of the account in a row: its icon, the label with the value under it ("—" when
// there is none), and a copy button that is always enabled, even for an empty value.
RowLayout {
    id: tile

    property string iconName
    property string label
    property string value
    // The copy button's accessible name and tooltip.
    property string copyLabel

    signal copyRequested(string value)

    spacing: 16

    AppIcon {
        name: tile.iconName
        color: Theme.current.primary
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        AppLabel {
            Layout.fillWidth: true
            text: tile.label
            color: Theme.current.onSurfaceVariant
            font.pixelSize: Theme.type.bodySmall
        }
        OutsideLabel {
            objectName: "value"
            Layout.fillWidth: true
            text: tile.value.length > 0 ? tile.value : "—"
            color: Theme.current.onSurface
            font.pixelSize: Theme.type.bodyLarge
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
    }
    AppIconButton {
        objectName: "copyButton"
        iconName: "content_copy"
        label: tile.copyLabel
        onClicked: tile.copyRequested(tile.value)
        EnterKey.onActivated: tile.copyRequested(tile.value)
    }
}
