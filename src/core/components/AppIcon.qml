import QtQuick
import Olvista.Core

// An icon from the Material icon font embedded in the executable, named by its ligature
// (e.g. "send").
Text {
    property string name
    property int size: 24

    text: name
    color: Theme.current.icon
    font.family: "Material Icons"
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
