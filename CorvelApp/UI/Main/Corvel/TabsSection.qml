pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import Quelby.PanelParts
import QtQuick

// The "Pages" section: the switcher row of the configured pages in order
// (with a dashed placeholder where a hidden page would land) and the Hidden
// tray. Pages move by drag and drop, by the minus and plus badges and by the
// tiles' accessibility actions; every change goes through the editing state.
Column {
    id: section
    objectName: "tabsSection"
    required property CustomizeUI ui
    required property var editor

    spacing: 8

    Caption {
        width: section.width
        title: "Pages"
        hint: "The switcher at the bottom of the corvel, in order. Drag to reorder; tap \u2212 or drag to Hidden to remove."
    }

    Rectangle {
        id: switcher
        objectName: "switcherRow"
        width: section.width
        height: Math.max(68, tiles.height + 12)
        radius: 18
        color: Qt.rgba(1, 1, 1, 0.04)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
        antialiasing: true

        ZoneDrop {
            objectName: "switcherZone"
            anchors.fill: parent
            ui: section.ui
            zone: CustomizeUI.SwitcherRow
        }
        Row {
            id: tiles
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            // Tiles move aside as the dragged page passes and the placeholder comes and goes.
            move: Transition {
                MotionAnimation { properties: "x"; curve: Motion.snappy }
            }
            Repeater {
                model: section.ui.entryRows
                delegate: Item {
                    id: entry
                    required property string key
                    required property bool ghost
                    required property int page
                    required property string title
                    required property string token
                    required property string label
                    required property string badgeLabel
                    objectName: key
                    width: 64
                    height: 56

                    // The placeholder where a hidden page would land.
                    Rectangle {
                        objectName: "ghostTile"
                        visible: entry.ghost
                        anchors.fill: parent
                        radius: 14
                        color: Qt.rgba(Colors.lime.r, Colors.lime.g, Colors.lime.b, 0.12)
                        antialiasing: true
                        DashedFrame {
                            anchors.fill: parent
                            radius: 14
                            lineWidth: 1.5
                            dashed: true
                            dash: 4
                            gap: 3
                            color: Colors.lime
                        }
                        NumberAnimation on scale { from: 0.6; to: 1; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
                        NumberAnimation on opacity { from: 0; to: 1; duration: Motion.snappy.duration }
                    }

                    TabTile {
                        visible: !entry.ghost
                        page: entry.ghost ? 0 : entry.page
                        title: entry.title
                        opacity: section.ui.dragToken === entry.token ? 0.28 : 1
                        Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
                        Accessible.role: Accessible.Button
                        Accessible.name: entry.label
                        Accessible.onDecreaseAction: section.ui.nudgeTab(entry.page, -1)
                        Accessible.onIncreaseAction: section.ui.nudgeTab(entry.page, 1)

                        DragSource {
                            editor: section.editor
                            token: entry.token
                        }
                        ZoneDrop {
                            anchors.fill: parent
                            enabled: !entry.ghost
                            ui: section.ui
                            zone: CustomizeUI.SwitcherTile
                            key: entry.page
                        }
                    }
                    Badge {
                        objectName: "hideBadge"
                        visible: !entry.ghost && section.ui.tabCount > 1
                        symbol: "minus"
                        fill: Colors.coral
                        label: entry.badgeLabel
                        onClicked: section.ui.hideTab(entry.page)
                    }
                }
            }
        }
    }

    Caption {
        width: section.width
        title: "Hidden"
        hint: "Drag back into the bar, or tap +. Hidden pages still open from the command bar."
    }

    Item {
        id: tray
        objectName: "hiddenTray"
        width: section.width
        height: Math.max(68, hiddenRow.height + 12)
        readonly property bool hot: section.ui.hover === "tabTray"

        DashedFrame {
            objectName: "trayBorder"
            anchors.fill: parent
            radius: 18
            dashed: true
            dash: 5
            gap: 4
            lineWidth: tray.hot ? 2 : 1
            color: tray.hot ? Colors.lime : Qt.rgba(1, 1, 1, 0.14)
        }
        ZoneDrop {
            objectName: "trayZone"
            anchors.fill: parent
            ui: section.ui
            zone: CustomizeUI.Tray
        }
        Row {
            id: hiddenRow
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            move: Transition {
                MotionAnimation { properties: "x"; curve: Motion.snappy }
            }
            Repeater {
                model: section.ui.hiddenRows
                delegate: Item {
                    id: hidden
                    required property int page
                    required property string title
                    required property string token
                    required property string label
                    required property string badgeLabel
                    objectName: "hidden-" + title
                    width: 64
                    height: 56
                    TabTile {
                        page: hidden.page
                        title: hidden.title
                        opacity: 0.75 * (section.ui.dragToken === hidden.token ? 0.28 : 1)
                        Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
                        Accessible.role: Accessible.Button
                        Accessible.name: hidden.label
                        Accessible.onPressAction: section.ui.showTab(hidden.page)
                        DragSource {
                            editor: section.editor
                            token: hidden.token
                        }
                    }
                    Badge {
                        objectName: "showBadge"
                        symbol: "plus"
                        fill: Colors.lime
                        label: hidden.badgeLabel
                        onClicked: section.ui.showTab(hidden.page)
                    }
                }
            }
            Text {
                objectName: "everyPageShown"
                visible: section.ui.hiddenRows.count === 0
                leftPadding: 6
                height: 56
                verticalAlignment: Text.AlignVCenter
                text: "Every page is in the tab bar."
                font: Typo.small
                color: Colors.secondary
            }
        }
    }
}
