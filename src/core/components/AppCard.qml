import QtQuick
import Olvista.Core

Rectangle {
    color: Theme.current.cardColor
    radius: Theme.current.cardRadius
    border.width: Theme.current.cardBorderWidth
    border.color: Theme.current.cardBorder
}
