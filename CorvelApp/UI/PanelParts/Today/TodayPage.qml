pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import Quelby.Panel
import Quelby.PanelParts
import QtQuick

// The panel's today page, one fixed block: the plan row (today's plan or
// "Plan your day", the weather, the focus chip), the next meeting, today's
// tasks with their checks, and the music row while a track is known.
Item {
    id: page
    property CorvelModel model: null
    property Features features: null
    property real gap: 6
    // Whether the once-a-second refresh runs (tests stop it and tick by hand).
    property bool live: true
    readonly property TodayPageModel parts: parts

    implicitHeight: 204
    height: 204
    clip: true

    TodayPageModel {
        id: parts
        objectName: "todayPageModel"
        plan: page.features ? page.features.plan : null
        planner: page.features ? page.features.planner : null
        tasks: page.features ? page.features.tasks : null
        calendar: page.features ? page.features.calendar : null
        focus: page.features ? page.features.focus : null
        media: page.features ? page.features.media : null
        weather: page.features ? page.features.weather : null
        ai: page.features ? page.features.ai : null
        gap: page.gap
        onCueWanted: (cue) => Kit.playCue(cue)
    }
    Timer {
        interval: 1000
        repeat: true
        running: page.live && page.visible
        onTriggered: parts.tick()
    }

    function go(target) {
        if (page.model)
            page.model.go(target)
    }

    component RowText: Text {
        font: Typo.body
        color: Colors.secondary
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Column {
        id: blocks
        width: page.width
        spacing: page.gap

        // MARK: the plan row
        HubGroup {
            objectName: "planRow"
            width: parent.width
            Item {
                width: parent.width
                height: 32
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    visible: parts.hasPlan
                    ProgressRing {
                        objectName: "planRing"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        progress: parts.planRingTrim
                        color: Colors.lime
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Today")
                        font: Typo.row
                        color: Colors.label
                    }
                    RowText {
                        objectName: "planCount"
                        anchors.verticalCenter: parent.verticalCenter
                        text: parts.planCountText
                    }
                }
                PressStyle {
                    id: planButton
                    objectName: "planDayButton"
                    visible: !parts.hasPlan
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    height: 32
                    pressScale: 0.97
                    sound: "tap"
                    Accessible.name: qsTr("Plan your day")
                    onClicked: parts.planDay()
                    contentItem: Row {
                        spacing: 10
                        SystemGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "leaf.fill"
                            size: 15
                            weight: 600
                            color: Colors.lime
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Plan your day")
                            font: Typo.row
                            color: Colors.label
                        }
                        SystemGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.right"
                            size: 10
                            weight: 700
                            color: Colors.tertiary
                        }
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    TodayWeatherChip {
                        objectName: "weatherChip"
                        anchors.verticalCenter: parent.verticalCenter
                        parts: parts
                    }
                    HubChip {
                        objectName: "plantChip"
                        visible: parts.focusIdle
                        anchors.verticalCenter: parent.verticalCenter
                        title: parts.plantTitle
                        symbol: "leaf.fill"
                        tint: Colors.lime
                        chipHeight: 26
                        HelpTip.visible: hovered
                        HelpTip.text: parts.plantHelp
                        onClicked: parts.startFocus()
                    }
                    PressStyle {
                        id: focusChip
                        objectName: "focusRunningChip"
                        visible: !parts.focusIdle
                        anchors.verticalCenter: parent.verticalCenter
                        height: 26
                        pressScale: 0.94
                        sound: "tap"
                        Accessible.name: qsTr("Focus running, open")
                        HelpTip.visible: hovered
                        HelpTip.text: qsTr("Open Focus")
                        onClicked: page.go(PanelPage.Timer)
                        leftPadding: 11
                        rightPadding: 11
                        background: Rectangle {
                            radius: height / 2
                            color: Colors.focus
                            antialiasing: true
                        }
                        contentItem: Row {
                            spacing: 5
                            SystemGlyph {
                                anchors.verticalCenter: parent.verticalCenter
                                name: parts.focusPaused ? "pause.fill" : "leaf.fill"
                                size: 11
                                weight: 700
                                color: Colors.ink
                            }
                            Text {
                                objectName: "focusClock"
                                anchors.verticalCenter: parent.verticalCenter
                                text: parts.focusClock
                                font: Typo.make(12, 700, true)
                                color: Colors.ink
                            }
                        }
                    }
                }
            }
        }

        // MARK: the meeting row
        HubGroup {
            objectName: "meetingRow"
            width: parent.width
            Item {
                width: parent.width
                height: 32
                // No access to the calendars.
                Item {
                    objectName: "meetingNoAccess"
                    visible: !parts.calendarAllowed
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        SystemGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "calendar"
                            size: 14
                            weight: 600
                            color: Colors.secondary
                        }
                        RowText { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Meetings") }
                    }
                    HubChip {
                        objectName: "calendarChip"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "calendar"
                        chipHeight: 26
                        onClicked: parts.requestCalendar()
                    }
                }
                // Nothing left today.
                Row {
                    objectName: "meetingNone"
                    visible: parts.calendarAllowed && !parts.hasMeeting
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    SystemGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "checkmark.circle.fill"
                        size: 15
                        weight: 600
                        color: Colors.accent
                    }
                    RowText { anchors.verticalCenter: parent.verticalCenter; text: qsTr("No more meetings today") }
                }
                // The next meeting.
                Item {
                    objectName: "meetingLine"
                    visible: parts.calendarAllowed && parts.hasMeeting
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    Row {
                        anchors.left: parent.left
                        anchors.right: join.visible ? join.left : parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 3
                            height: 20
                            radius: 1.5
                            color: parts.meetingColor
                        }
                        Text {
                            id: meetingTime
                            objectName: "meetingTime"
                            anchors.verticalCenter: parent.verticalCenter
                            text: parts.meetingTime
                            font: Typo.make(12, 700, true)
                            color: parts.meetingTimeColor
                        }
                        Text {
                            objectName: "meetingTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, parent.width - 3 - meetingTime.width - 2 * parent.spacing)
                            text: parts.meetingTitle
                            font: Typo.row
                            color: Colors.label
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    TapHandler {
                        acceptedButtons: Qt.LeftButton
                        onDoubleTapped: parts.openCalendar()
                    }
                    HubChip {
                        id: join
                        objectName: "joinChip"
                        visible: parts.meetingJoin
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        title: qsTr("Join")
                        tint: Colors.accent
                        chipHeight: 24
                        HelpTip.visible: hovered
                        HelpTip.text: qsTr("Join %1").arg(parts.meetingTitle)
                        onClicked: parts.join()
                    }
                }
            }
        }

        // MARK: today's tasks
        HubGroup {
            id: tasksCard
            objectName: "tasksCard"
            width: parent.width
            height: parts.tasksCardHeight
            Behavior on height { MotionAnimation { curve: Motion.snappy } }
            clip: true
            HubEmpty {
                objectName: "tasksEmpty"
                visible: parts.itemCount === 0
                width: parent.width
                symbol: "sparkles"
                title: qsTr("All clear for today")
                subtitle: qsTr("Add a task in Tasks.")
                tint: Colors.accent
            }
            // Rows come in fading and leave sliding out to the leading edge.
            ListView {
                id: rowList
                objectName: "taskRows"
                visible: count > 0
                width: parent.width
                height: contentHeight
                interactive: false
                model: parts
                delegate: TodayTaskRow {
                    objectName: "taskRow_" + key
                    width: rowList.width
                    onCheckRequested: parts.check(key)
                }
                add: Transition {
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
                }
                remove: Transition {
                    NumberAnimation { property: "x"; to: -rowList.width; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
                    NumberAnimation { property: "opacity"; to: 0; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
                }
                displaced: Transition {
                    NumberAnimation { property: "y"; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
                }
            }
            PressStyle {
                objectName: "moreRow"
                visible: parts.hiddenCount > 0
                width: parent.width
                height: 28
                pressScale: 1
                onClicked: page.go(PanelPage.Plan)
                contentItem: Item {
                    Text {
                        objectName: "moreText"
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: parts.moreText
                        font: Typo.footnote
                        color: Colors.secondary
                    }
                    SystemGlyph {
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.right"
                        size: 9.5
                        weight: 700
                        color: Colors.tertiary
                    }
                }
            }
        }

        // MARK: the music row
        HubGroup {
            objectName: "musicRow"
            visible: parts.music
            width: parent.width
            Item {
                width: parent.width
                height: 32
                MediaArtwork { id: cover; media: page.features ? page.features.media : null }
                PressStyle {
                    objectName: "trackButton"
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.right: wave.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    height: 32
                    pressScale: 1
                    HelpTip.visible: hovered
                    HelpTip.text: qsTr("Open Music")
                    onClicked: page.go(PanelPage.Media)
                    contentItem: Row {
                        spacing: 10
                        Artwork {
                            anchors.verticalCenter: parent.verticalCenter
                            size: 22
                            radius: 6
                            image: cover.source !== "" ? Kit.iconSource(cover.source, 22) : ""
                        }
                        Text {
                            id: trackTitle
                            objectName: "trackTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - 22 - 2 * parent.spacing - 40)
                            text: page.features ? page.features.media.title : ""
                            font: Typo.row
                            color: Colors.label
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        RowText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, parent.width - 22 - trackTitle.width - 2 * parent.spacing - 4)
                            text: page.features ? page.features.media.artist : ""
                        }
                    }
                }
                Waveform {
                    id: wave
                    anchors.right: playButton.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    color: page.features ? page.features.media.accent : Colors.pink
                    playing: page.features !== null && page.features.media.isPlaying
                    waveHeight: 14
                }
                PressStyle {
                    id: playButton
                    objectName: "playButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 28
                    pressScale: 0.88
                    sound: "tap"
                    readonly property bool playing: page.features !== null && page.features.media.isPlaying
                    Accessible.name: playing ? qsTr("Pause") : qsTr("Play")
                    onClicked: parts.playPause()
                    contentItem: Item {
                        SymbolReplace {
                            anchors.centerIn: parent
                            name: playButton.playing ? "pause.fill" : "play.fill"
                            size: 13
                            weight: 700
                        }
                    }
                }
            }
        }
    }
}
