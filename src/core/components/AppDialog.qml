pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Olvista.Core

// A modal dialog in the theme's look: a title, the content, and a row of text actions at the
// bottom. Escape dismisses it; each action decides whether it closes the dialog. Enter activates
// the focused action; when the dialog opens, `initialFocus` takes the keyboard, or else the last
// action (the confirming one by convention).
T.Dialog {
    id: dialog

    property list<T.Action> actions
    property Item initialFocus

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding, implicitHeaderWidth,
                            implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 360, 420)
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    leftPadding: 24
    rightPadding: 24
    topPadding: 8
    bottomPadding: 8

    background: Rectangle {
        color: Theme.current.surfaceContainerHighest
        radius: 28
    }

    T.Overlay.modal: Rectangle { color: Theme.current.scrim }

    header: AppLabel {
        text: dialog.title
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        bottomPadding: 8
        wrapMode: Text.Wrap
        color: Theme.current.onSurface
        font.pixelSize: Theme.type.headlineSmall
        Accessible.role: Accessible.Heading
    }

    footer: RowLayout {
        spacing: 8

        // Pushes the actions to the right edge, the last one outermost.
        Item {
            Layout.fillWidth: true
            Layout.leftMargin: 16
        }
        Repeater {
            id: actionButtons

            model: dialog.actions

            delegate: AppTextButton {
                required property T.Action modelData

                objectName: modelData.objectName
                Layout.bottomMargin: 12
                action: modelData
                EnterKey.onActivated: modelData.trigger()
            }
        }
        Item { Layout.rightMargin: 8 }
    }

    onOpened: {
        const last = actionButtons.count > 0 ? actionButtons.itemAt(actionButtons.count - 1) : null
        const target = dialog.initialFocus ? dialog.initialFocus : last
        if (target)
            target.forceActiveFocus()
    }
}
