import QtQuick
import QtQuick.Controls
import Olvista.Core

// The frame of every view: the background, the route's location and the transient notice. A
// view model's `messageShown(text)` signal is shown as a notice when the view names it as its
// `messageSource`; `showMessage(text)` shows one from the view itself.
Page {
    id: page

    required property string location
    property QtObject messageSource

    // The view became the one the user works in (shown on top, or handed the keyboard back):
    // it gives the focus to its main control.
    signal activated()

    function showMessage(text: string) { notice.show(text) }

    background: Rectangle { color: Theme.current.viewBackground }

    TransientNotice {
        id: notice

        objectName: "notice"
    }

    Connections {
        target: page.messageSource
        ignoreUnknownSignals: true

        function onMessageShown(text: string) { notice.show(text) }
    }
}
