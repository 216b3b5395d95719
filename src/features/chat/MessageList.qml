pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Olvista.Core
import Olvista.Chat

// The messages drawn newest at the bottom. `offset` is the distance from the newest end;
// every change of it, and of the rows' height, goes to the view model, which follows new
// messages and pages in older ones from it.
ListView {
    id: list

    required property ChatViewModel viewModel

    // The newest row ends the content; a short list sits at the bottom all the same.
    readonly property real newestContentY: originY + contentHeight + bottomMargin - height
    readonly property real offset: newestContentY - contentY
    readonly property real maxExtent: Math.max(0, contentHeight + topMargin + bottomMargin - height)

    // Moves towards the older end by `distance` (negative: towards the newest), within bounds.
    function moveBy(distance) {
        contentY = Math.max(newestContentY - maxExtent, Math.min(newestContentY, contentY - distance))
    }

    // Lays out the rows of the new state first, so the distance it reads is current.
    function scrollToBottom() {
        forceLayout()
        if (!visible || offset <= viewModel.newestEndSlack)
            return
        toNewest.to = newestContentY
        toNewest.restart()
    }

    verticalLayoutDirection: ListView.BottomToTop
    model: viewModel.messages
    spacing: 4
    bottomMargin: 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Rows scrolled away are kept and given the next messages: making a row costs more than
    // the rest of a frame.
    reuseItems: true
    T.ScrollBar.vertical: AppScrollBar {}

    // Reads the geometry itself: the bindings above may not have caught up yet.
    function reportPosition() {
        if (!visible)
            return
        viewModel.listScrolled(originY + contentHeight + bottomMargin - height - contentY,
                               Math.max(0, contentHeight + topMargin + bottomMargin - height))
    }

    onContentYChanged: reportPosition()
    // Rows that do not fill the view leave nothing to scroll: the view model hears of every
    // change of the rows' height too, so a short list still pages in older messages.
    onContentHeightChanged: settledReport.restart()
    onHeightChanged: settledReport.restart()
    onVisibleChanged: settledReport.restart()

    // Once the layout has settled, so that the origin has moved with the height.
    Timer {
        id: settledReport

        interval: 0
        onTriggered: list.reportPosition()
    }

    NumberAnimation {
        id: toNewest

        target: list
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
    }
    // The row above the oldest message while older ones may exist: room in the top margin.
    topMargin: viewModel.hasMore ? 48 : 8

    AppProgress {
        objectName: "olderSpinner"
        parent: list.contentItem
        x: (list.width - width) / 2
        y: list.originY - 44
        width: 20
        height: 20
        // Out of sight it would keep the window redrawing for nothing.
        visible: list.viewModel.hasMore && list.count > 0
                 && y + height > list.contentY && y < list.contentY + list.height
    }

    delegate: MessageRow {
        width: list.width
        viewModel: list.viewModel
    }
}
