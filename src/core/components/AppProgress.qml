import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Olvista.Core

// The small busy indicator shown in place of a control whose action runs.
BusyIndicator {
    implicitWidth: 28
    implicitHeight: 28
    running: visible
    Material.accent: Theme.current.progress
    Accessible.name: "Working"
}
