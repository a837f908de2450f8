import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Controls as Controls

// The ellipsis at the end of a planner task's line: move it to today,
// tomorrow, next week or no date, break it into steps with the AI helper
// (only while the helper is usable), or delete it. Each item acts on the task
// as the store holds it now, by its id.
Item {
    id: root
    required property PlanSectionModel body
    required property string taskId

    objectName: "taskMenu"
    implicitWidth: 24
    implicitHeight: 24
    width: 24
    height: 24
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Task actions"

    SystemGlyph {
        anchors.centerIn: parent
        name: "ellipsis"
        size: 12
        weight: 700
        color: Ink.faint
    }
    TapHandler {
        onTapped: menu.popup(root, 0, root.height)
    }

    Controls.Menu {
        id: menu
        objectName: "taskMenuItems"
        Controls.MenuItem { text: "Today"; onTriggered: root.body.schedule(root.taskId, 0) }
        Controls.MenuItem { text: "Tomorrow"; onTriggered: root.body.schedule(root.taskId, 1) }
        Controls.MenuItem { text: "Next week"; onTriggered: root.body.schedule(root.taskId, 7) }
        Controls.MenuItem { text: "No date"; onTriggered: root.body.schedule(root.taskId, -1) }
        Controls.MenuSeparator { visible: root.body.aiReady; height: visible ? implicitHeight : 0 }
        Controls.MenuItem {
            text: "Break down with AI"
            visible: root.body.aiReady
            height: visible ? implicitHeight : 0
            onTriggered: root.body.breakDown(root.taskId)
        }
        Controls.MenuSeparator {}
        Controls.MenuItem {
            id: deleteItem
            text: "Delete"
            onTriggered: root.body.deleteTask(root.taskId)
            contentItem: Text {
                text: deleteItem.text
                font: deleteItem.font
                color: Colors.red
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
