import Quelby.Kit
import QtQuick
import QtQuick.Controls
import Quelby.Panel

// The open panel's top row, level with the notch: the page's icon and name
// left of the notch; right of it the add button (tasks and notes), the badge
// of waiting alerts and the talk button. Nothing is drawn under the notch.
Item {
    id: header
    // The CorvelViewState of the panel.
    property QtObject view: null

    readonly property real notchWidth: view ? view.notch.width : 0
    readonly property real side: view ? view.sideWidth : 0

    implicitWidth: view ? view.rowWidth : 0
    implicitHeight: view ? view.notch.height : 0

    Item {
        id: leading
        objectName: "headerLeading"
        x: 16
        width: header.side
        height: header.height
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            PageIcon {
                objectName: "headerIcon"
                anchors.verticalCenter: parent.verticalCenter
                page: header.view ? header.view.page : 0
                size: 13
                color: header.view ? header.view.pageIconColor : Palette.secondary
            }
            // The name cross-fades when the page changes.
            Item {
                id: names
                anchors.verticalCenter: parent.verticalCenter
                readonly property string name: header.view ? header.view.pageName : ""
                width: current.implicitWidth
                height: current.implicitHeight
                onNameChanged: {
                    previous.text = current.text
                    current.text = name
                    previous.opacity = 1
                    current.opacity = 0
                    fade.restart()
                }
                Component.onCompleted: current.text = name
                Text {
                    id: previous
                    objectName: "headerPreviousName"
                    opacity: 0
                    font: Typo.row
                    color: Palette.label
                    maximumLineCount: 1
                }
                Text {
                    id: current
                    objectName: "headerName"
                    font: Typo.row
                    color: Palette.label
                    maximumLineCount: 1
                }
                ParallelAnimation {
                    id: fade
                    MotionAnimation { target: previous; property: "opacity"; to: 0; curve: Motion.snappy }
                    MotionAnimation { target: current; property: "opacity"; to: 1; curve: Motion.snappy }
                }
            }
        }
    }

    Item {
        id: trailing
        objectName: "headerTrailing"
        x: 16 + header.side + header.notchWidth
        width: header.side
        height: header.height
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            move: Transition { MotionAnimation { property: "x"; curve: Motion.snappy } }

            PressStyle {
                id: add
                objectName: "addButton"
                readonly property bool shown: header.view !== null && header.view.showsAdd
                property string help: header.view ? header.view.addHelp : ""
                width: 26
                height: 28
                pressScale: 0.88
                sound: "tap"
                visible: fadeAdd.value > 0
                opacity: fadeAdd.value * feedbackOpacity
                Accessible.name: help
                ToolTip.visible: hovered && help !== ""
                ToolTip.delay: 600
                ToolTip.text: help
                contentItem: Item {
                    SystemGlyph {
                        anchors.centerIn: parent
                        name: "plus"
                        size: 12
                        weight: 700
                        color: Palette.label
                    }
                }
                onClicked: HubSignals.add()
                FadeValue { id: fadeAdd; shown: add.shown }
            }

            PressStyle {
                id: badge
                objectName: "waitingBadge"
                readonly property bool shown: header.view !== null && header.view.waitingCount > 0
                width: 22
                height: 28
                pressScale: 0.88
                sound: "tap"
                visible: fadeBadge.value > 0
                opacity: fadeBadge.value * feedbackOpacity
                Accessible.name: header.view ? header.view.waitingAccessibleName : ""
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Show what is waiting"
                contentItem: Item {
                    Rectangle {
                        anchors.centerIn: parent
                        width: Math.max(16, count.implicitWidth) + 2
                        height: 16
                        radius: 8
                        color: Palette.coral
                    }
                    Text {
                        id: count
                        objectName: "waitingCount"
                        anchors.centerIn: parent
                        text: header.view ? header.view.waitingText : ""
                        font: Typo.make(11, 800, true)
                        color: Palette.ink
                    }
                }
                onClicked: if (header.view) header.view.collapse()
                FadeValue { id: fadeBadge; shown: badge.shown }
            }

            PressStyle {
                id: talk
                objectName: "talkButton"
                width: 28
                height: 28
                pressScale: 0.88
                sound: "tap"
                Accessible.name: header.view ? header.view.talkAccessibleName : ""
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: header.view ? header.view.talkHelp : ""
                // The mascot and the spoken request come with the assistant.
                contentItem: Item {}
            }
        }
    }
}
