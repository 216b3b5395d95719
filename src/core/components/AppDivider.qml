import QtQuick
import Olvista.Core

Rectangle {
    implicitHeight: 1
    implicitWidth: 1
    color: Theme.current.divider
}
