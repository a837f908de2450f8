pragma ComponentBehavior: Bound

import Quelby.Kit
import QtQuick

// A capsule segmented picker. `items` is a list of { id, title, badge };
// `selected` is the caller's selection, and a click only reports pick(id).
// The white selection capsule slides between segments with Motion.snappy.
Item {
    id: root
    property var items: []
    property var selected
    signal pick(var id)

    implicitHeight: 28
    implicitWidth: row.implicitWidth + 4

    readonly property int selectedIndex: {
        for (let i = 0; i < items.length; ++i) {
            if (items[i].id === selected)
                return i
        }
        return -1
    }

    CorvelGlass { anchors.fill: parent }

    Rectangle {
        id: capsule
        objectName: "selectionCapsule"
        readonly property Item target: root.selectedIndex >= 0 && repeater.count > root.selectedIndex ? repeater.itemAt(root.selectedIndex) : null
        visible: target !== null
        x: target ? row.x + target.x : 0
        y: row.y
        width: target ? target.width : 0
        height: 24
        radius: 12
        color: "white"
        Behavior on x { enabled: capsule.visible; MotionAnimation { curve: Motion.snappy } }
        Behavior on width { enabled: capsule.visible; MotionAnimation { curve: Motion.snappy } }
    }

    Row {
        id: row
        x: 2
        y: 2
        width: root.width - 4
        spacing: 2
        Repeater {
            id: repeater
            model: root.items
            delegate: Item {
                id: segment
                required property var modelData
                required property int index
                readonly property bool isSelected: modelData.id === root.selected
                objectName: "segment" + index
                width: (row.width - row.spacing * (root.items.length - 1)) / Math.max(root.items.length, 1)
                height: 24
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                Accessible.selected: isSelected

                Row {
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        objectName: "segmentTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: segment.modelData.title
                        font: Typo.make(12, 600)
                        color: segment.isSelected ? "black" : Colors.secondary
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "segmentBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: (segment.modelData.badge || 0) >= 1
                        text: visible ? String(Math.trunc(segment.modelData.badge)) : ""
                        font: Typo.make(10.5, 700, true)
                        color: segment.isSelected ? Qt.rgba(0, 0, 0, 0.55) : Colors.tertiary
                    }
                }
                MouseArea {
                    objectName: "segmentHit"
                    anchors.fill: parent
                    onClicked: root.pick(segment.modelData.id)
                }
            }
        }
    }
}
