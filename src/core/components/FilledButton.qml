import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// Built on the template rather than the style's button: it draws its own label and background,
// so the style's button would only add its shadow and ripple to what a view loads. Sizes and
// insets are the style button's.
T.Button {
    id: control

    // Between the label styles: the filled button is the view's main action.
    readonly property int labelSize: 15

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    topInset: 6
    bottomInset: 6
    padding: 12
    horizontalPadding: padding - 4
    spacing: 6
    highlighted: true
    Accessible.name: text

    contentItem: AppLabel {
        text: control.text
        font.pixelSize: control.labelSize
        font.weight: Font.Medium
        color: Theme.current.filledButtonText
        opacity: control.enabled ? 1 : 0.6
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 48
        implicitWidth: 64
        radius: Theme.current.buttonRadius
        color: Theme.current.filledButtonBackground
        opacity: control.enabled ? 1 : 0.38

        StateLayer {
            button: control
            radius: Theme.current.buttonRadius
        }
    }
}
