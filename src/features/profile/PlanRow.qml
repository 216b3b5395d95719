import QtQuick
import QtQuick.Layouts
import Olvista.Core
import Olvista.Profile

// One plan of the virtual number as an outlined button across the card: its title with a note
// under it, and the price at the right end. While its payment runs, a spinner stands in place
// of the price and the row takes no clicks.
OutlinedButton {
    id: row

    property string title
    property string price
    property string note
    property bool busy: false

    enabled: !busy
    minimumHeight: 64
    Accessible.name: title + ", " + price + ", " + note
    EnterKey.onActivated: if (!row.busy) row.clicked()

    contentItem: RowLayout {
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            AppLabel {
                Layout.fillWidth: true
                text: row.title
                color: Theme.current.onSurface
                font.pixelSize: Theme.type.titleSmall
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            AppLabel {
                Layout.fillWidth: true
                text: row.note
                color: Theme.current.onSurfaceVariant
                font.pixelSize: Theme.type.bodySmall
                elide: Text.ElideRight
            }
        }
        AppLabel {
            objectName: "price"
            visible: !row.busy
            text: row.price
            color: Theme.current.primary
            font.pixelSize: Theme.type.titleSmall
            font.weight: Font.Medium
        }
        AppProgress {
            objectName: "spinner"
            visible: row.busy
            implicitWidth: 20
            implicitHeight: 20
            padding: 0
        }
    }
}
