pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// A round filled button showing an icon: the view's floating or send action. Built on the
// template because the style's round button draws its background through a shadow effect
// that the software scene graph cannot render, which left only the icon. Sizes and insets are
// the style round button's.
T.Button {
    id: control

    property string iconName
    // The accessible name, also shown as the tooltip.
    property string label

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    topInset: 6
    bottomInset: 6
    leftInset: 6
    rightInset: 6
    padding: 12
    Accessible.name: label

    contentItem: AppIcon {
        name: control.iconName
        color: Theme.current.filledButtonText
        opacity: control.enabled ? 1 : 0.6
    }
    background: Rectangle {
        // The style's compact desktop size.
        implicitWidth: 36
        implicitHeight: 36
        radius: width / 2
        color: Theme.current.filledButtonBackground
        opacity: control.enabled ? 1 : 0.38

        StateLayer {
            button: control
            radius: height / 2
        }
    }

    HoverToolTip {
        button: control
        text: control.label
    }
}
