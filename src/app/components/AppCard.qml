import QtQuick
import Olvista

Rectangle {
    color: Theme.current.cardColor
    radius: Theme.current.cardRadius
    border.width: Theme.current.cardBorderWidth
    border.color: Theme.current.cardBorder
}
