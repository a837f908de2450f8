pragma ComponentBehavior: Bound
import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// One coding agent on the agents page: its mark, name and caption with the
// hook switch (or a button that opens it), then up to three of its sessions
// and a count of the rest. `tool` is a row of AgentToolsModel.
Rectangle {
    id: card
    property var tool: ({})
    property AgentsState agents: null
    property bool live: true

    readonly property var sessions: tool.sessions || []

    implicitHeight: stack.implicitHeight + 20
    radius: 14
    color: Colors.fill3
    antialiasing: true

    Column {
        id: stack
        x: 10
        y: 10
        width: card.width - 20
        spacing: 4

        Item {
            objectName: "cardHeader"
            width: parent.width
            height: Math.max(mark.height, texts.implicitHeight, control.height)
            ClaudeMark {
                id: mark
                objectName: "cardMark"
                anchors.verticalCenter: parent.verticalCenter
                status: card.tool.markStatus === undefined ? AgentStatus.None : card.tool.markStatus
                size: 28
                kind: card.tool.kind === undefined ? -1 : card.tool.kind
            }
            Column {
                id: texts
                anchors.left: mark.right
                anchors.leftMargin: 10
                anchors.right: control.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Row {
                    spacing: 6
                    width: parent.width
                    Text {
                        objectName: "cardName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, parent.width - 12)
                        text: card.tool.name || ""
                        font: Typo.row
                        color: Colors.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Rectangle {
                        objectName: "cardRunning"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: card.tool.running === true
                        width: 6
                        height: 6
                        radius: 3
                        color: Colors.green
                        Accessible.role: Accessible.Indicator
                        Accessible.name: qsTr("Running")
                    }
                }
                Text {
                    objectName: "cardCaption"
                    width: parent.width
                    text: card.tool.caption || ""
                    font: Typo.footnote
                    color: card.tool.captionFailed ? Colors.red : Colors.secondary
                    wrapMode: Text.WordWrap
                    maximumLineCount: card.tool.captionLines || 1
                    elide: Text.ElideRight
                    HoverHandler { id: captionHover }
                    HelpTip.visible: captionHover.hovered && (card.tool.captionTooltip || "") !== ""
                    HelpTip.text: card.tool.captionTooltip || ""
                }
            }
            Item {
                id: control
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: card.tool.hasConnection ? toggle.implicitWidth : open.implicitWidth
                height: card.tool.hasConnection ? toggle.implicitHeight : open.implicitHeight

                MiniSwitch {
                    id: toggle
                    objectName: "cardSwitch"
                    visible: card.tool.hasConnection === true
                    on: card.tool.connected === true
                    hoverEnabled: true
                    Accessible.name: qsTr("Connect ") + (card.tool.name || "")
                    HelpTip.visible: hovered
                    HelpTip.text: card.tool.switchTooltip || ""
                    // A failed or unknown connection switches to connecting.
                    onClicked: card.agents.setConnected(card.tool.kind, !card.tool.connected)
                }
                PressStyle {
                    id: open
                    objectName: "cardOpen"
                    visible: card.tool.hasConnection !== true
                    pressScale: 0.95
                    sound: "tap"
                    leftPadding: 12
                    rightPadding: 12
                    implicitHeight: 26
                    Accessible.name: qsTr("Open ") + (card.tool.name || "")
                    onClicked: card.agents.open(card.tool.kind)
                    background: Rectangle {
                        radius: height / 2
                        color: Qt.rgba(1, 1, 1, 0.14)
                        antialiasing: true
                    }
                    contentItem: Text {
                        objectName: "cardOpenTitle"
                        text: card.tool.controlTitle || ""
                        font: Typo.footnote
                        color: Colors.label
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }

        Repeater {
            objectName: "cardSessions"
            model: card.sessions
            CompactSessionRow {
                required property var modelData
                width: stack.width
                height: 25
                session: modelData
                live: card.live
                onClicked: card.agents.activateSession(modelData.id)
            }
        }

        Text {
            objectName: "cardMore"
            visible: text !== ""
            leftPadding: 10
            text: card.tool.more || ""
            font: Typo.footnote
            color: Colors.tertiary
        }
    }
}
