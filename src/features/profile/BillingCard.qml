pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Olvista.Core
import Olvista.Profile

// The virtual number: a spinner while its status first loads, the active number with its plan,
// or the two plans to pay for.
AppCard {
    id: card

    property bool loading: true
    property bool active: false
    property string number
    property string planLabel
    // The key of the plan whose payment runs, or empty.
    property string payingPlan

    signal payRequested(string plan)

    implicitHeight: content.implicitHeight + 32

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            spacing: 8

            AppIcon {
                name: "tag"
                color: Theme.current.primary
            }
            AppLabel {
                text: qsTr("Virtual number")
                color: Theme.current.onSurface
                font.pixelSize: Theme.type.titleMedium
                font.weight: Font.Medium
                Accessible.role: Accessible.Heading
            }
        }
        AppProgress {
            objectName: "billingSpinner"
            Layout.alignment: Qt.AlignHCenter
            visible: card.loading
            implicitWidth: 24
            implicitHeight: 24
        }
        RowLayout {
            objectName: "activeNumber"
            visible: !card.loading && card.active
            spacing: 16

            AppIcon {
                name: "check_circle"
                color: Theme.current.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                OutsideLabel {
                    objectName: "activeNumberText"
                    Layout.fillWidth: true
                    text: card.number
                    color: Theme.current.onSurface
                    font.pixelSize: Theme.type.bodyLarge
                    elide: Text.ElideRight
                }
                OutsideLabel {
                    objectName: "planLabel"
                    Layout.fillWidth: true
                    text: card.planLabel
                    color: Theme.current.onSurfaceVariant
                    font.pixelSize: Theme.type.bodyMedium
                }
            }
        }
        ColumnLayout {
            objectName: "plans"
            visible: !card.loading && !card.active
            spacing: 8

            AppLabel {
                Layout.fillWidth: true
                text: qsTr("A virtual number keeps your real phone hidden and unlocks in-app calls and voice messages. Choose a plan to activate it:")
                wrapMode: Text.Wrap
                color: Theme.current.onSurfaceVariant
                font.pixelSize: Theme.type.bodySmall
            }
            PlanRow {
                objectName: "plan_one_time"
                Layout.fillWidth: true
                title: qsTr("Lifetime")
                price: qsTr("200 RUB")
                note: qsTr("Once, forever")
                busy: card.payingPlan === "one_time"
                onClicked: card.payRequested("one_time")
            }
            PlanRow {
                objectName: "plan_monthly"
                Layout.fillWidth: true
                title: qsTr("Monthly")
                price: qsTr("50 RUB / month")
                note: qsTr("Auto-renews every month")
                busy: card.payingPlan === "monthly"
                onClicked: card.payRequested("monthly")
            }
        }
    }
}
