import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// The tint a button shows over its background while hovered, focused from the keyboard or
// pressed; the user gives it the background's `radius`. Drawn with plain rectangles, so every
// scene graph backend shows it.
Rectangle {
    required property T.AbstractButton button

    anchors.fill: parent
    // A faint wash of the colour of the button's content.
    color: Theme.current.filledButtonText
    opacity: !button.enabled ? 0 : button.down ? 0.16 : button.visualFocus ? 0.12
                                                                         : button.hovered ? 0.08 : 0
}
