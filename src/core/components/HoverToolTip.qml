pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// A button's label shown as its tooltip, made while the pointer rests on the button only: most
// buttons are never pointed at. A repeater of at most one rather than a loader: Qt 6.4's loader
// cannot build a component bound to the file that declares it, which left the buttons without.
Repeater {
    id: tip

    required property T.AbstractButton button
    required property string text

    model: tip.button.hovered && tip.text.length > 0 ? 1 : 0

    Item {
        AppToolTip {
            parent: tip.button
            visible: true
            text: tip.text
        }
    }
}
