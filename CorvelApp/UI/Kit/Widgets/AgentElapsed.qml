import Quelby.Kit
import QtQuick

// How long a coding-agent session has run ("Done" once done), in the status
// colour; nothing without a session.
Text {
    id: root
    property bool hasSession: false
    property int status: AgentStatus.Idle
    property real startedAt: 0 // seconds since the epoch
    // The tick's time; follows the clock every second while `live`.
    property real now: Date.now() / 1000
    property bool live: true

    visible: hasSession
    width: hasSession ? implicitWidth : 0
    text: hasSession ? Kit.agentElapsedText(status, now - startedAt) : ""
    color: Kit.statusColor(status)
    font: Typo.caption
    maximumLineCount: 1
    wrapMode: Text.NoWrap

    Timer {
        interval: 1000
        repeat: true
        running: root.live && root.hasSession
        onTriggered: root.now = Date.now() / 1000
    }
}
