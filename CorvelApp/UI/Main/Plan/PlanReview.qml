pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// The plan card in the evening: how the day went, the open tasks with a
// "Tomorrow" switch each (a carried reminder gets its new date in its own
// list), and "Done" / "Not now".
Column {
    id: review
    required property PlanSectionModel body

    spacing: 12

    Text {
        objectName: "reviewLine"
        width: parent.width
        text: review.body.reviewLine
        textFormat: Text.PlainText
        font: Typo.make(20, 700)
        color: Ink.text
        wrapMode: Text.WordWrap
    }

    Text {
        objectName: "reviewQuestion"
        visible: review.body.leftOver.count > 0
        text: "Move what is left to tomorrow?"
        font: Typo.make(13.5, 400)
        color: Ink.dim
    }

    Column {
        objectName: "leftOver"
        move: Transition { MotionAnimation { properties: "y"; curve: Motion.snappy } }
        visible: review.body.leftOver.count > 0
        width: parent.width
        Repeater {
            model: review.body.leftOver
            delegate: Item {
                id: row
                required property string key
                required property string title
                required property bool on
                objectName: "leftOver:" + key
                width: parent ? parent.width : 0
                implicitHeight: Math.max(leftTitle.implicitHeight, 22) + 14
                height: implicitHeight
                Text {
                    id: leftTitle
                    objectName: "leftOverTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - 8 - trailing.width)
                    text: row.title
                    textFormat: Text.PlainText
                    font: Typo.make(14, 500)
                    color: Ink.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Row {
                    id: trailing
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Tomorrow"
                        font: Typo.make(12, 600)
                        color: Ink.dim
                    }
                    PlanToggle {
                        objectName: "carrySwitch"
                        anchors.verticalCenter: parent.verticalCenter
                        checked: row.on
                        name: "Move " + row.title + " to tomorrow"
                        onToggled: review.body.toggleCarry(row.key)
                    }
                }
            }
        }
    }

    Text {
        objectName: "nothingLeft"
        visible: review.body.leftOver.count === 0
        text: "Nothing is left over."
        font: Typo.make(13.5, 400)
        color: Ink.dim
    }

    Row {
        spacing: 10
        MainButton {
            objectName: "finishReview"
            title: "Done"
            style: MainButtonStyle.Primary
            onClicked: review.body.finishReview()
        }
        MainButton {
            objectName: "notNow"
            title: "Not now"
            style: MainButtonStyle.Quiet
            onClicked: review.body.notNow()
        }
    }
}
