pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Controls as Controls

// The Board tab: the planner's tasks in three columns by status (to do,
// doing, done today), each a card whose menu moves it to another column.
Row {
    id: board
    required property PlanSectionModel body

    objectName: "taskBoard"
    spacing: 12

    readonly property var columns: [
        { status: 0, title: "To do", color: Colors.gray, rows: body.boardTodo },
        { status: 1, title: "Doing", color: Colors.accent, rows: body.boardDoing },
        { status: 2, title: "Done", color: Colors.green, rows: body.boardDone }
    ]
    readonly property real columnWidth: (width - 2 * spacing) / 3

    Repeater {
        model: board.columns
        delegate: Item {
            id: column
            required property var modelData
            required property int index
            objectName: "boardColumn" + index
            width: board.columnWidth
            height: content.implicitHeight + 24

            Rectangle {
                anchors.fill: parent
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.035)
            }
            Column {
                id: content
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                Row {
                    spacing: 7
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: column.modelData.color
                    }
                    Text {
                        objectName: "columnTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: column.modelData.title
                        font: Typo.make(12.5, 700)
                        color: Ink.text
                    }
                    Text {
                        objectName: "columnCount"
                        anchors.verticalCenter: parent.verticalCenter
                        text: String(column.modelData.rows.count)
                        font: Typo.make(12, 400)
                        color: Ink.faint
                    }
                }
                Text {
                    objectName: "columnEmpty"
                    visible: column.modelData.rows.count === 0
                    topPadding: 8
                    bottomPadding: 8
                    text: "Empty"
                    font: Typo.make(12.5, 400)
                    color: Ink.faint
                }
                Repeater {
                    model: column.modelData.rows
                    delegate: Rectangle {
                        id: boardCard
                        required property string key
                        required property string taskId
                        required property string title
                        objectName: "boardCard:" + key
                        width: content.width
                        height: Math.max(cardTitle.implicitHeight, 16) + 20
                        radius: 11
                        color: Qt.rgba(1, 1, 1, 0.06)
                        Text {
                            id: cardTitle
                            objectName: "boardCardTitle"
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 20 - 4 - 6 - moveButton.width
                            text: boardCard.title
                            textFormat: Text.PlainText
                            font: Typo.make(13, 500)
                            color: Ink.text
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Item {
                            id: moveButton
                            objectName: "boardMove"
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            Accessible.role: Accessible.ButtonMenu
                            Accessible.name: "Move"
                            SystemGlyph {
                                anchors.centerIn: parent
                                name: "ellipsis"
                                size: 12
                                weight: 700
                                color: Ink.dim
                            }
                            TapHandler { onTapped: moveMenu.popup(moveButton, 0, moveButton.height) }
                            Controls.Menu {
                                id: moveMenu
                                objectName: "boardMoveMenu"
                                Repeater {
                                    model: board.columns.filter(other => other.status !== column.modelData.status)
                                    delegate: Controls.MenuItem {
                                        required property var modelData
                                        text: "Move to " + modelData.title
                                        onTriggered: board.body.setStatus(boardCard.taskId, modelData.status)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
