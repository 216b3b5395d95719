import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// The client's own fixed text, in the theme's text colour and body size unless a view says
// otherwise.
T.Label {
    color: Theme.current.onSurface
    linkColor: Theme.current.primary
    font.pixelSize: Theme.type.bodyMedium
}
