pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import Quelby.PanelParts
import QtQuick

// The "Closed corvel" section: the two slot boxes either side of a drawing
// of the notch, the row of slot chips (drag one onto a box, or click a chip
// and then a box) and the priority list that Auto sides follow.
Column {
    id: section
    objectName: "closedSection"
    required property CustomizeUI ui
    required property var editor
    property size notch: Qt.size(190, 24)

    spacing: 8

    Caption {
        width: section.width
        title: "Closed corvel"
        hint: "What shows left and right of the notch. Drag a chip in, or click a chip then a side."
    }

    Row {
        objectName: "slotBoxes"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10
        SideBox { box: section.ui.leftBox; ui: section.ui; editor: section.editor }
        Item {
            objectName: "notchDrawing"
            width: Math.min(section.notch.width, 150)
            height: 50
            anchors.bottom: parent.bottom
            Accessible.ignored: true
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: "black"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.18)
                antialiasing: true
            }
            Rectangle {
                anchors.centerIn: parent
                width: 8
                height: 8
                radius: 4
                color: Qt.rgba(1, 1, 1, 0.1)
            }
        }
        SideBox { box: section.ui.rightBox; ui: section.ui; editor: section.editor }
    }

    Row {
        objectName: "chipRow"
        spacing: 5
        Repeater {
            model: section.ui.chipRows
            delegate: Item {
                id: chipItem
                required property string key
                required property string title
                required property string symbol
                required property string tooltip
                required property string token
                required property bool picked
                objectName: "chip-" + key
                width: chip.width
                height: 30
                SlotChip {
                    id: chip
                    title: chipItem.title
                    symbol: chipItem.symbol
                    picked: chipItem.picked
                    scale: source.pressed ? 0.95 : 1
                    opacity: section.ui.dragToken === chipItem.token ? 0.28 : 1
                    Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
                    Behavior on scale { MotionAnimation { curve: Motion.press } }
                    Accessible.role: Accessible.Button
                    Accessible.name: chipItem.title
                    Accessible.onPressAction: section.ui.pick(chipItem.key)
                }
                DragSource {
                    id: source
                    editor: section.editor
                    token: chipItem.token
                    hoverEnabled: true
                    onPressed: Kit.playCue("tap")
                    onClicked: section.ui.pick(chipItem.key)
                    HelpTip.visible: containsMouse && !pressed
                    HelpTip.text: chipItem.tooltip
                }
            }
        }
    }

    Caption {
        width: section.width
        title: "Priority"
        hint: "When several are live, Auto sides follow this order. The camera and mic dot always comes first."
    }

    Row {
        objectName: "priorityRow"
        spacing: 6
        move: Transition {
            MotionAnimation { properties: "x"; curve: Motion.snappy }
        }
        Repeater {
            model: section.ui.priorityRows
            delegate: Rectangle {
                id: prio
                required property string key
                required property string title
                required property string symbol
                required property int rank
                required property string token
                required property string label
                objectName: "priority-" + key
                width: prioRow.implicitWidth + 17
                height: 30
                radius: 15
                color: Qt.rgba(1, 1, 1, 0.1)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.08)
                antialiasing: true
                opacity: section.ui.dragToken === token ? 0.28 : 1
                Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
                Accessible.role: Accessible.Button
                Accessible.name: label
                Accessible.onDecreaseAction: section.ui.nudgePriority(prio.key, -1)
                Accessible.onIncreaseAction: section.ui.nudgePriority(prio.key, 1)

                Row {
                    id: prioRow
                    x: 7
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5
                    Rectangle {
                        objectName: "rankBadge"
                        width: 16
                        height: 16
                        radius: 8
                        color: Colors.lime
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            anchors.centerIn: parent
                            text: prio.rank + 1
                            font: Typo.make(10, 700, true)
                            color: Colors.ink
                        }
                    }
                    SystemGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        name: prio.symbol
                        size: 11
                        weight: 600
                        color: Colors.label
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: prio.title
                        font: Typo.make(12, 600)
                        color: Colors.label
                        maximumLineCount: 1
                    }
                }
                DragSource {
                    editor: section.editor
                    token: prio.token
                }
                ZoneDrop {
                    anchors.fill: parent
                    ui: section.ui
                    zone: CustomizeUI.Priority
                    key: prio.key
                }
            }
        }
    }

    // One side's box: its label over a dashed 178 x 40 box holding the
    // side's chip, itself a drag source; a click assigns the picked slot.
    component SideBox: Column {
        id: boxColumn
        required property var box
        required property CustomizeUI ui
        required property var editor
        readonly property bool hot: boxColumn.ui.hover === box.side
        readonly property bool pending: boxColumn.ui.picked !== ""
        objectName: "box-" + box.side
        spacing: 3

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: boxColumn.box.sideLabel
            font: Typo.make(10.5, 600)
            color: Colors.secondary
        }
        Item {
            id: boxFrame
            objectName: "boxFrame"
            width: 178
            height: 40
            Accessible.role: Accessible.Button
            Accessible.name: boxColumn.box.label
            Accessible.description: "Pick what shows here"
            Accessible.onPressAction: boxColumn.ui.clickBox(boxColumn.box.side)

            Rectangle {
                anchors.fill: parent
                radius: 16
                antialiasing: true
                color: boxColumn.hot ? Qt.rgba(Colors.lime.r, Colors.lime.g, Colors.lime.b, 0.14) : Qt.rgba(1, 1, 1, 0.04)
            }
            DashedFrame {
                objectName: "boxBorder"
                anchors.fill: parent
                radius: 16
                dashed: true
                dash: 5
                gap: 4
                lineWidth: boxColumn.hot ? 2 : 1
                color: boxColumn.hot || boxColumn.pending ? Colors.lime : Qt.rgba(1, 1, 1, 0.16)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: boxColumn.ui.clickBox(boxColumn.box.side)
            }
            SlotChip {
                objectName: "boxChip"
                anchors.centerIn: parent
                title: boxColumn.box.title
                symbol: boxColumn.box.symbol
                opacity: boxColumn.ui.dragToken === boxColumn.box.token ? 0.28 : 1
                Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
                DragSource {
                    editor: boxColumn.editor
                    token: boxColumn.box.token
                    onClicked: boxColumn.ui.clickBox(boxColumn.box.side)
                }
            }
            ZoneDrop {
                anchors.fill: parent
                ui: boxColumn.ui
                zone: CustomizeUI.SlotBox
                key: boxColumn.box.side
            }
        }
    }
}
