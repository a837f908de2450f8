import QtQuick
import QtQuick.Shapes
import Quelby.Kit
import Quelby.Panel
import Quelby.PanelViews

// The open panel's top row, level with the notch: the page's icon and name
// left of the notch; right of it the add button (tasks and notes), the badge
// of waiting alerts and the talk button. Nothing is drawn under the notch.
Item {
    id: header
    required property CorvelModel model

    readonly property real notchWidth: model.notch.width
    readonly property real side: PanelViews.headerSideWidth(model.notch)
    readonly property string addHelp: PanelViews.addHelp(model.page)
    readonly property int waiting: model.alerts.count

    implicitWidth: PanelViews.rowWidth(model.notch)
    implicitHeight: model.notch.height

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
                page: header.model.page
                size: 13
                color: PanelViews.pageIconColor(header.model.accent)
            }
            // The name cross-fades when the page changes.
            Item {
                id: names
                anchors.verticalCenter: parent.verticalCenter
                readonly property string name: PanelViews.pageName(header.model.page)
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
                    color: Colors.label
                    maximumLineCount: 1
                }
                Text {
                    id: current
                    objectName: "headerName"
                    font: Typo.row
                    color: Colors.label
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
                readonly property bool shown: header.addHelp !== ""
                property string help: header.addHelp
                width: 26
                height: 28
                pressScale: 0.88
                sound: "tap"
                visible: fadeAdd.value > 0
                opacity: fadeAdd.value * feedbackOpacity
                Accessible.name: help
                HelpTip.visible: hovered && help !== ""
                HelpTip.text: help
                contentItem: Item {
                    SystemGlyph {
                        anchors.centerIn: parent
                        name: "plus"
                        size: 12
                        weight: 700
                        color: Colors.label
                    }
                }
                onClicked: HubSignals.add()
                FadeValue { id: fadeAdd; shown: add.shown }
            }

            PressStyle {
                id: badge
                objectName: "waitingBadge"
                readonly property bool shown: header.waiting > 0
                width: 22
                height: 28
                pressScale: 0.88
                sound: "tap"
                visible: fadeBadge.value > 0
                opacity: fadeBadge.value * feedbackOpacity
                Accessible.name: PanelViews.waitingAccessibleName(header.waiting)
                HelpTip.visible: hovered
                HelpTip.text: "Show what is waiting"
                contentItem: Item {
                    Rectangle {
                        anchors.centerIn: parent
                        width: Math.max(16, parent.children[1].implicitWidth) + 2
                        height: 16
                        radius: 8
                        color: Colors.coral
                    }
                    Text {
                        objectName: "waitingCount"
                        anchors.centerIn: parent
                        text: PanelViews.waitingText(header.waiting)
                        font: Typo.make(11, 800, true)
                        color: Colors.ink
                    }
                }
                onClicked: header.model.requestCollapse()
                FadeValue { id: fadeBadge; shown: badge.shown }
            }

            PressStyle {
                id: talk
                objectName: "talkButton"
                width: 28
                height: 28
                pressScale: 0.88
                sound: "tap"
                Accessible.name: PanelViews.talkAccessibleName()
                HelpTip.visible: hovered
                HelpTip.text: PanelViews.talkHelp()
                containmentMask: talkCircle
                // Push to talk: starts a spoken request, ends one being heard, stops one at work.
                onClicked: header.model.features.voice.talk()
                contentItem: Item {
                    MascotView {
                        objectName: "headerMascot"
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        mode: MascotMode.Idle
                        level: 0
                        size: 25
                        tappable: false
                        fps: 30
                        tracker: header.model.features.pointer
                        assistantName: PanelViews.assistantName()
                    }
                }
                Shape {
                    id: talkCircle
                    anchors.fill: parent
                    visible: false
                    containsMode: Shape.FillContains
                    ShapePath {
                        fillColor: "black"
                        strokeWidth: -1
                        PathAngleArc { centerX: 14; centerY: 14; radiusX: 14; radiusY: 14; startAngle: 0; sweepAngle: 360 }
                    }
                }
            }
        }
    }
}
