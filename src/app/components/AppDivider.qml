import QtQuick
import Olvista

Rectangle {
    implicitHeight: 1
    implicitWidth: 1
    color: Theme.current.divider
}
