import Quelby.Kit
import QtQuick

// One session on an agent's card: status dot, project, what it is doing and
// how long it has run. Tinted orange while it needs input. Emits clicked()
// to bring the session's terminal forward.
PressStyle {
    id: row
    // A session of AgentToolsModel's "sessions" list.
    property var session: ({})
    readonly property bool attention: session.attention === true
    property bool live: true

    pressScale: 0.98
    sound: "tap"
    implicitHeight: 25
    Accessible.name: qsTr("Show ") + (session.agentName || "")
    hoverEnabled: true
    HelpTip.visible: hovered
    HelpTip.text: qsTr("Show ") + (session.agentName || "")

    background: Rectangle {
        objectName: "sessionFill"
        radius: 9
        color: row.attention ? Qt.rgba(Colors.orange.r, Colors.orange.g, Colors.orange.b, 0.16) : "transparent"
        antialiasing: true
    }
    Item {
        anchors.fill: parent
        Row {
            id: lead
            anchors.left: parent.left
            anchors.leftMargin: 9
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 18 - elapsed.width - 7
            spacing: 7
            Rectangle {
                objectName: "sessionDot"
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 7
                radius: 3.5
                color: Kit.statusColor(row.session.status === undefined ? AgentStatus.Idle : row.session.status)
            }
            Text {
                id: project
                objectName: "sessionProject"
                anchors.verticalCenter: parent.verticalCenter
                // The project keeps its name; the step phrase gives way first.
                width: Math.min(implicitWidth, lead.width - 14)
                text: row.session.project || ""
                font: Typo.footnote
                color: Colors.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "sessionStep"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, lead.width - project.width - 14)
                text: row.session.step || ""
                font: Typo.footnote
                color: row.attention ? Colors.orange : Colors.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        AgentElapsed {
            id: elapsed
            objectName: "sessionElapsed"
            anchors.right: parent.right
            anchors.rightMargin: 9
            anchors.verticalCenter: parent.verticalCenter
            hasSession: true
            status: row.session.status === undefined ? AgentStatus.Idle : row.session.status
            startedAt: row.session.startedAt || 0
            live: row.live
        }
    }
}
