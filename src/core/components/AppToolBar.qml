import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// The flat bar across the top of a view; the user lays out its content.
T.ToolBar {
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: 56

    background: Rectangle { color: Theme.current.titleBarBackground }
}
