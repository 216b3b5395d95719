import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvista.Core
import Olvista.Profile

// One plan of the virtual number as an outlined button across the card: its title with a note
// under it, and the price at the right end. While its payment runs, a spinner stands in place
// of the price and the row takes no clicks.
Button {
    id: row

    property string title
    property string price
    property string note
    property bool busy: false

    enabled: !busy
    flat: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 12
    bottomPadding: 12
    Accessible.name: title + ", " + price + ", " + note
    EnterKey.onActivated: if (!row.busy) row.clicked()

    contentItem: RowLayout {
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                Layout.fillWidth: true
                text: row.title
                color: Theme.current.onSurface
                font.pixelSize: Theme.type.titleSmall
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                text: row.note
                color: Theme.current.onSurfaceVariant
                font.pixelSize: Theme.type.bodySmall
                elide: Text.ElideRight
            }
        }
        Label {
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

    background: Rectangle {
        implicitHeight: 64
        radius: Theme.current.buttonRadius
        color: row.down ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
        border.width: row.visualFocus ? 2 : 1
        border.color: row.visualFocus ? Theme.current.primary : Theme.current.outline
        opacity: row.enabled ? 1 : 0.6
    }
}
