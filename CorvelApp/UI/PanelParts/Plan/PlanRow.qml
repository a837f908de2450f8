pragma ComponentBehavior: Bound

import Quelby.Kit
import QtQuick

// One task line of the plan page, 32 points high: the check, the title (a
// click opens the editor) and its chips; an inbox row under the pointer
// offers "Today" and "Tomorrow" in place of its chips.
Item {
    id: row
    property string taskId: ""
    property string title: ""
    property bool checked: false
    property bool done: false
    property color tint: Colors.gray
    property var chips: []
    property bool inbox: false
    signal tick()
    signal open()
    signal schedule(bool tomorrow)

    readonly property bool hovered: hover.hovered
    readonly property bool offersSchedule: inbox && hovered

    implicitHeight: 32

    HoverHandler { id: hover }

    PlanCheck {
        id: check
        objectName: "rowCheck"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        checked: row.checked
        done: row.done
        tint: row.tint
        title: row.title
        onClicked: row.tick()
    }

    MouseArea {
        objectName: "rowTitleHit"
        anchors.left: check.right
        anchors.leftMargin: 10
        anchors.right: trailing.left
        anchors.rightMargin: 10
        height: parent.height
        onClicked: row.open()
        Text {
            objectName: "rowTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            font: Typo.row
            color: Colors.label
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        height: parent.height
        width: row.offersSchedule ? buttons.implicitWidth : chipRow.implicitWidth

        Row {
            id: chipRow
            objectName: "rowChips"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            opacity: row.offersSchedule ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { MotionAnimation { curve: Motion.peek } }
            Repeater {
                model: row.chips
                delegate: MiniChip {
                    required property var modelData
                    symbol: modelData.symbol
                    text: modelData.text
                    color: modelData.color
                }
            }
        }
        Row {
            id: buttons
            objectName: "scheduleButtons"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            opacity: row.offersSchedule ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { MotionAnimation { curve: Motion.peek } }
            Repeater {
                model: [{ title: qsTr("Today"), tomorrow: false }, { title: qsTr("Tomorrow"), tomorrow: true }]
                delegate: PressStyle {
                    id: button
                    required property var modelData
                    objectName: modelData.tomorrow ? "scheduleTomorrow" : "scheduleToday"
                    pressScale: 0.94
                    sound: "tap"
                    onClicked: row.schedule(modelData.tomorrow)
                    contentItem: Item {
                        implicitWidth: label.implicitWidth + 18
                        implicitHeight: 22
                        Text {
                            id: label
                            anchors.centerIn: parent
                            text: button.modelData.title
                            font: Typo.footnote
                            color: Colors.label
                        }
                    }
                    background: Rectangle { radius: height / 2; color: Qt.rgba(1, 1, 1, 0.14) }
                }
            }
        }
    }
}
