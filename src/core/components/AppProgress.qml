pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Olvista.Core

// The small busy indicator shown in place of a control whose action runs: a short trail of dots
// turning on a faint ring. Plain items only, so every scene graph backend draws it.
T.BusyIndicator {
    id: control

    property color color: Theme.current.progress
    readonly property real thickness: Math.max(2, availableWidth / 8)

    implicitWidth: 28
    implicitHeight: 28
    padding: 2
    running: visible
    Accessible.name: "Working"

    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.current.transparent
            border.width: control.thickness
            border.color: control.color
            opacity: 0.25
        }
        Item {
            anchors.fill: parent

            Repeater {
                model: 3

                Item {
                    required property int index

                    anchors.fill: parent
                    rotation: -24 * index

                    Rectangle {
                        x: (parent.width - width) / 2
                        width: control.thickness * 1.5
                        height: width
                        radius: width / 2
                        color: control.color
                        opacity: 1 - 0.3 * parent.index
                    }
                }
            }

            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: control.running && control.visible
            }
        }
    }
}
