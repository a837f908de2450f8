import Quelby.Kit
import QtQuick
import QtQuick.Templates as T

// One of today's tasks: the check in the priority's colour, the title
// (struck through once checked) and the short due text. The check reports
// through checkRequested; the page's model completes the task a moment later.
Item {
    id: row
    // The row's item, as the page's model gives each role.
    required property string key
    required property string title
    required property string dueText
    required property bool overdue
    required property color tint
    required property bool checked

    signal checkRequested()

    implicitHeight: 30
    height: 30

    Item {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12

        T.AbstractButton {
            id: check
            objectName: "taskCheck"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            focusPolicy: Qt.NoFocus
            Accessible.name: qsTr("Complete %1").arg(row.title)
            HelpTip.visible: hovered
            HelpTip.text: qsTr("Mark as done")
            onClicked: if (!row.checked) row.checkRequested()
            contentItem: SymbolReplace {
                name: row.checked ? "checkmark.circle.fill" : "circle"
                size: 18
                weight: 400
                color: row.tint
            }
        }
        Text {
            id: titleText
            objectName: "taskTitle"
            anchors.left: check.right
            anchors.leftMargin: 10
            anchors.right: due.visible ? due.left : parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            font: Typo.row
            color: row.checked ? Colors.secondary : Colors.label
            elide: Text.ElideRight
            maximumLineCount: 1
            // Struck through once checked.
            Rectangle {
                objectName: "taskStrike"
                visible: row.checked
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(parent.paintedWidth, parent.width)
                height: 1
                color: Colors.secondary
            }
        }
        Text {
            id: due
            objectName: "taskDue"
            visible: row.dueText !== ""
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.dueText
            font: Typo.make(11.5, 600, true)
            color: row.overdue ? Colors.coral : Colors.secondary
            maximumLineCount: 1
        }
    }
}
