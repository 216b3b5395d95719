pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// A row of segments of which exactly one is selected. Choosing a segment reports it through
// `activated`; the owner sets `currentIndex`.
Rectangle {
    id: selector

    property var segments: []
    property int currentIndex: 0

    signal activated(int index)

    implicitWidth: 240
    implicitHeight: 44
    radius: height / 2
    color: Theme.current.transparent

    Row {
        anchors.fill: parent

        Repeater {
            model: selector.segments

            delegate: T.AbstractButton {
                id: segment

                required property int index
                required property string modelData

                width: selector.width / Math.max(1, selector.segments.length)
                height: selector.height
                text: modelData
                // The selection follows the owner; a click only reports itself.
                checked: index === selector.currentIndex
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData
                Accessible.checkable: true
                Accessible.checked: checked

                onClicked: selector.activated(index)
                EnterKey.onActivated: selector.activated(index)

                background: Item {
                    readonly property bool first: segment.index === 0
                    readonly property bool last: segment.index === selector.segments.length - 1

                    // The fill follows the pill's rounded ends on the outer side only.
                    Rectangle {
                        anchors.fill: parent
                        visible: segment.checked
                        radius: parent.first || parent.last ? selector.radius : 0
                        color: Theme.current.secondary
                    }
                    Rectangle {
                        visible: segment.checked && !(parent.first && parent.last)
                        x: parent.first ? parent.width / 2 : 0
                        width: parent.first || parent.last ? parent.width / 2 : parent.width
                        height: parent.height
                        color: Theme.current.secondary
                    }
                    Rectangle {
                        visible: segment.index > 0
                        width: 1
                        height: parent.height
                        color: Theme.current.outline
                    }
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 3
                        visible: segment.visualFocus
                        radius: height / 2
                        color: Theme.current.transparent
                        border.width: 2
                        border.color: Theme.current.primary
                    }
                }

                contentItem: Row {
                    spacing: 6
                    leftPadding: (segment.width - implicitWidth) / 2

                    AppIcon {
                        visible: segment.checked
                        name: "check"
                        size: 18
                        color: Theme.current.onSecondary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppLabel {
                        text: segment.text
                        font.pixelSize: Theme.type.labelLarge
                        font.weight: Font.Medium
                        color: segment.checked ? Theme.current.onSecondary : Theme.current.onSurface
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: selector.radius
        color: Theme.current.transparent
        border.width: 1
        border.color: Theme.current.outline
    }
}
