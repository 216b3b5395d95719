import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// The frame of every view: the background, the route's location and the transient notice. A
// view model's `messageShown(text)` signal is shown as a notice when the view names it as its
// `messageSource`; `showMessage(text)` shows one from the view itself.
T.Page {
    id: page

    required property string location
    property QtObject messageSource

    // The view became the one the user works in (shown on top, or handed the keyboard back):
    // it gives the focus to its main control.
    signal activated()

    // Built with the first message: most visits show none.
    property TransientNotice notice: null

    function showMessage(text: string) {
        page.notice = page.notice ?? noticeComponent.createObject(page.contentItem) as TransientNotice
        page.notice.show(text)
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding, implicitHeaderWidth,
                            implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))

    background: Rectangle { color: Theme.current.viewBackground }

    Component {
        id: noticeComponent

        TransientNotice {
            objectName: "notice"
        }
    }

    Connections {
        target: page.messageSource
        ignoreUnknownSignals: true

        function onMessageShown(text: string) { page.showMessage(text) }
    }
}
