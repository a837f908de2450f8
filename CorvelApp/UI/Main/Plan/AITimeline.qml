pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// Today's proposed time blocks: start time, a bar as long as the block, the
// task and its duration with the helper's note. Blocks of another day are
// left out; with none, nothing is shown and no space taken.
Column {
    id: timeline
    required property PlanSectionModel body

    objectName: "aiTimeline"
    visible: body.timeline.count > 0
    topPadding: 4
    bottomPadding: 4

    Repeater {
        model: timeline.body.timeline
        delegate: Item {
            id: block
            required property string key
            required property string title
            required property string due
            required property string detail
            required property real bar
            objectName: "block:" + key
            width: timeline.width
            implicitHeight: Math.max(bar, texts.implicitHeight, startText.implicitHeight + 2) + 10
            height: implicitHeight

            Text {
                id: startText
                objectName: "blockStart"
                y: 5 + 2
                width: 64
                horizontalAlignment: Text.AlignRight
                text: block.due
                textFormat: Text.PlainText
                font: Typo.make(12, 600, true)
                color: Ink.dim
            }
            Rectangle {
                id: barItem
                objectName: "blockBar"
                x: 64 + 12
                y: 5
                width: 3
                height: block.bar
                radius: 2
                color: Colors.focus
            }
            Column {
                id: texts
                x: barItem.x + barItem.width + 12
                y: 5
                width: block.width - x
                spacing: 2
                Text {
                    objectName: "blockTitle"
                    width: parent.width
                    text: block.title
                    textFormat: Text.PlainText
                    font: Typo.make(14, 600)
                    color: Ink.text
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "blockDetail"
                    width: parent.width
                    text: block.detail
                    textFormat: Text.PlainText
                    font: Typo.make(12, 400)
                    color: Ink.dim
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
    }
}
