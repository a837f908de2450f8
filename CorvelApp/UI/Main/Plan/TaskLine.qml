import Quelby.Kit
import Quelby.Main
import QtQuick

// One task's line: a check mark, the title on one line, a dot for high
// priority, the first two tags, then at the trailing end the source caption,
// the due label and the menu (the line's children). Only the check and the
// menu react to the pointer.
Item {
    id: line
    property string title: ""
    property string due: ""
    property bool overdue: false
    property int priority: 0
    property var tags: []
    property bool done: false
    property string source: ""
    default property alias menu: menuSlot.data
    signal toggled()

    readonly property var shownTags: (tags || []).slice(0, 2)
    readonly property real leading: 20 + 12 + (dot.visible ? 6 + 12 : 0) + (tagRow.width > 0 ? tagRow.width + 12 : 0)

    implicitHeight: Math.max(20, titleText.implicitHeight, menuSlot.height) + 14
    height: implicitHeight

    PressStyle {
        id: check
        objectName: "lineCheck"
        anchors.verticalCenter: parent.verticalCenter
        pressScale: 1
        Accessible.name: line.done ? "Mark as not done" : "Mark as done"
        onClicked: line.toggled()
        contentItem: CheckCircle {
            on: line.done
            tint: Colors.lime
        }
    }
    Text {
        id: titleText
        objectName: "lineTitle"
        x: 32
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, line.width - line.leading - 8 - trailing.width))
        text: line.title
        textFormat: Text.PlainText
        font: Typo.make(14, 500)
        color: line.done ? Ink.faint : Ink.text
        elide: Text.ElideRight
        maximumLineCount: 1
        StrikeLine { visible: line.done }
    }
    Rectangle {
        id: dot
        objectName: "priorityDot"
        visible: line.priority >= 3
        x: titleText.x + titleText.width + 12
        anchors.verticalCenter: parent.verticalCenter
        width: 6
        height: 6
        radius: 3
        color: line.priority === 4 ? Colors.coral : Colors.sun
        HoverHandler { id: dotHover }
        HelpTip.visible: dotHover.hovered
        HelpTip.text: "High priority"
    }
    Row {
        id: tagRow
        objectName: "lineTags"
        x: titleText.x + titleText.width + 12 + (dot.visible ? 6 + 12 : 0)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Repeater {
            model: line.shownTags
            delegate: Text {
                required property string modelData
                objectName: "lineTag"
                text: "#" + modelData
                textFormat: Text.PlainText
                font: Typo.make(11.5, 500)
                color: Ink.faint
            }
        }
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Text {
            objectName: "lineSource"
            visible: line.source !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: line.source
            font: Typo.make(11, 600)
            color: Ink.faint
        }
        Text {
            objectName: "lineDue"
            visible: line.due !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: line.due
            textFormat: Text.PlainText
            font: Typo.make(12, 600)
            color: line.overdue ? Colors.coral : Ink.dim
        }
        Item {
            id: menuSlot
            objectName: "lineMenu"
            visible: childrenRect.width > 0
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
