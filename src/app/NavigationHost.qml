import QtQuick
import Olvista
import Olvista.Core

// The router's stack drawn as views: one at a time in a narrow window, or the conversations list
// on the left and what is pushed over it on the right in a wide one. Each entry's view is
// created once and moved between the panes when the layout changes, so its state (typed text,
// scroll position, a running recording) goes with it.
Item {
    id: host

    required property Router router
    required property PaneLayout layout

    // The views of the stack, bottom first.
    property var views: []
    readonly property int depth: views.length
    readonly property Item currentItem: views.length > 0 ? views[views.length - 1] : null
    // Views come and go without transitions.
    readonly property bool busy: false
    property Item activeView: null

    function create(view: url, properties: var): Item {
        const component = Qt.createComponent(view)
        const item = component.status === Component.Ready
                ? component.createObject(host, properties) : null
        const created = item ?? unloadable.createObject(host)
        created.visible = false
        return created
    }

    // The view leaves the window at once, so that nothing in it (a reaction to its view model's
    // last change) can take the keyboard; the object follows at the next turn of the event
    // loop, before the view model the router releases after it.
    function release(item: Item) {
        item.visible = false
        item.parent = null
        item.destroy()
    }

    function paneFor(index: int): Item {
        switch (host.layout.paneOf(index)) {
        case PaneLayout.List: return listPane
        case PaneLayout.Detail: return detailPane
        default: return wholePane
        }
    }

    function arrange() {
        for (let index = 0; index < host.views.length; ++index) {
            const item = host.views[index]
            const pane = host.paneFor(index)
            if (item.parent !== pane) {
                item.parent = pane
                item.anchors.fill = pane
            }
            item.visible = host.layout.shows(index)
        }
        const top = host.currentItem
        // A view only moved to the other layout keeps the control the user was in.
        if (top !== host.activeView) {
            host.activeView = top
            host.activate(top)
        }
    }

    // Hands the keyboard to a view that offers to take it.
    function activate(view: var) {
        if (view && typeof view.activated === "function")
            view.activated()
    }

    Binding {
        target: host.layout
        property: "width"
        value: host.width
    }

    Component {
        id: unloadable

        Item {}
    }

    // The panes themselves are never hidden: a list view hidden for a moment while it moves
    // loses its place in the history.
    Item {
        id: wholePane

        objectName: "wholePane"
        anchors.fill: parent
    }

    Item {
        id: listPane

        objectName: "listPane"
        width: host.layout.listWidth
        height: parent.height
    }

    // Declared between the panes, so that Tab reaches it after the list and leaves it for the
    // open view.
    PaneSplitter {
        id: splitter

        objectName: "paneSplitter"
        // Its grip reaches over the edge of the right pane.
        z: 1
        x: host.layout.listWidth
        height: parent.height
        visible: host.layout.split
        onMoved: position => host.layout.resizeList(position)
        // As from the right pane, Escape returns to the list.
        Keys.onEscapePressed: host.activate(host.views[0])
        // A hidden item keeps the keyboard, so the arrows would still resize the list in a
        // narrow window: the view left shown takes it, itself if it has no control to offer.
        onVisibleChanged: {
            if (visible || !activeFocus || !host.currentItem)
                return
            host.activate(host.currentItem)
            if (activeFocus)
                host.currentItem.forceActiveFocus()
        }
    }

    Item {
        id: detailPane

        objectName: "detailPane"
        x: host.layout.listWidth + 1
        width: parent.width - x
        height: parent.height

        // Escape that the view left alone (a recording takes it first) returns to the list.
        Keys.onEscapePressed: host.activate(host.views[0])

        // Built only when first needed: most starts show a single view.
        Loader {
            anchors.centerIn: parent
            width: parent.width - 48
            active: host.layout.placeholderShown
            visible: active

            sourceComponent: CenteredMessage {
                objectName: "placeholder"
                iconName: "forum"
                title: qsTr("Select a conversation")
            }
        }
    }

    Connections {
        target: host.router

        function onEntryPushed(view: url, properties: var) {
            host.views = host.views.concat([host.create(view, properties)])
        }
        function onStackReplaced(view: url, properties: var) {
            const previous = host.views
            host.views = [host.create(view, properties)]
            previous.forEach(item => host.release(item))
        }
        function onTopReplaced(view: url, properties: var) {
            const previous = host.views[host.views.length - 1]
            host.views = host.views.slice(0, -1).concat([host.create(view, properties)])
            host.release(previous)
        }
        function onEntryPopped() {
            const previous = host.views[host.views.length - 1]
            host.views = host.views.slice(0, -1)
            host.release(previous)
        }
    }

    // Every change of the stack ends here too, after the views above were created.
    Connections {
        target: host.layout

        function onPlacementChanged() { host.arrange() }
    }
}
