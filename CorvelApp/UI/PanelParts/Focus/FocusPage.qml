pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Shapes

// The panel's focus page: on the left the ring that sets or shows the length
// with the tree in its centre and the dots of the cycle of four; on the right
// the idle set-up (today's trees and minutes, the goal bar, the presets and
// stopwatch, the option pills and the Plant button) or, while a session or
// break runs, the session controls. Everything is read again once a second.
Item {
    id: page
    // The focus session (named so: Item has a focus of its own).
    property FocusSession session: null
    property TimerState timer: null
    // The blocking engine: the Deep pill is usable once its lists were looked over.
    property ShieldEngine shield: null
    // Whether the once-a-second refresh runs (tests stop it).
    property bool live: true
    readonly property FocusPageModel parts: parts

    implicitHeight: 204
    height: 204

    FocusPageModel {
        id: parts
        objectName: "focusPageModel"
        focus: page.session
        timer: page.timer
        reviewed: page.shield ? page.shield.reviewed : false
    }
    Timer {
        interval: 1000
        repeat: true
        running: page.live && page.visible
        onTriggered: parts.now = Date.now() / 1000
    }

    // The capsule of the presets, pills and Plant button.
    component Capsule: Rectangle {
        radius: height / 2
        antialiasing: true
    }

    // A small pill: symbol and title on a neutral capsule.
    component Pill: PressStyle {
        id: pill
        property string title: ""
        property string symbol: ""
        property var symbolColor: null
        property string help: ""
        pressScale: 0.94
        sound: "tap"
        height: 26
        Accessible.name: title
        HelpTip.visible: hovered && help !== ""
        HelpTip.text: help
        background: Capsule { color: Colors.fill3 }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 5
                SystemGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    name: pill.symbol
                    size: pill.symbolColor ? 7 : 10
                    weight: 700
                    color: pill.symbolColor ? pill.symbolColor : Colors.label
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, pill.width - 30))
                    text: pill.title
                    font: Typo.footnote
                    color: Colors.label
                    fontSizeMode: Text.HorizontalFit
                    minimumPointSize: Typo.footnote.pointSize * 0.8
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }

    Row {
        objectName: "focusPageRow"
        x: 4
        width: page.width - 8
        height: page.height
        spacing: 16

        // MARK: ring column
        Column {
            id: ringColumn
            objectName: "ringColumn"
            width: 96
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Item {
                id: ring
                objectName: "focusRing"
                width: 96
                height: 96
                containmentMask: QtObject {
                    function contains(point: point): bool {
                        return Math.hypot(point.x - 48, point.y - 48) <= 48
                    }
                }
                HelpTip.visible: ringDrag.containsMouse && parts.idle && !ringDrag.pressed
                HelpTip.text: qsTr("Drag around the ring to set the length")

                // The stroke is centred on the frame's circle, so half of it
                // lies outside the frame: the layer reaches past it.
                Shape {
                    objectName: "ringShape"
                    readonly property real bleed: 4
                    x: -bleed
                    y: -bleed
                    width: ring.width + 2 * bleed
                    height: ring.height + 2 * bleed
                    layer.enabled: true
                    layer.samples: 4
                    ShapePath {
                        objectName: "ringTrack"
                        strokeColor: Qt.rgba(1, 1, 1, 0.1)
                        strokeWidth: 7
                        fillColor: "transparent"
                        capStyle: ShapePath.FlatCap
                        joinStyle: ShapePath.MiterJoin
                        PathAngleArc { centerX: 52; centerY: 52; radiusX: 48; radiusY: 48; startAngle: 0; sweepAngle: 360 }
                    }
                    ShapePath {
                        id: arc
                        objectName: "ringArc"
                        property real fraction: Math.min(parts.fraction, 1)
                        Behavior on fraction { MotionAnimation { curve: Motion.snappy } }
                        strokeColor: {
                            const c = parts.onBreak ? Colors.rest : Colors.focus
                            return Qt.rgba(c.r, c.g, c.b, parts.idle && !parts.onBreak ? 0.6 : 1)
                        }
                        strokeWidth: 7
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        PathAngleArc {
                            centerX: 52; centerY: 52; radiusX: 48; radiusY: 48
                            startAngle: -90
                            sweepAngle: 360 * arc.fraction
                        }
                    }
                }

                MouseArea {
                    id: ringDrag
                    objectName: "ringDrag"
                    anchors.fill: parent
                    hoverEnabled: true
                    property point start
                    property bool dragging: false
                    onPressed: (mouse) => { start = Qt.point(mouse.x, mouse.y); dragging = false }
                    onPositionChanged: (mouse) => {
                        if (!pressed)
                            return
                        if (!dragging && Math.hypot(mouse.x - start.x, mouse.y - start.y) >= 4)
                            dragging = true
                        if (dragging)
                            parts.dragTo(mouse.x, mouse.y)
                    }
                }

                Column {
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: 1
                    spacing: 0

                    Item {
                        id: tree
                        objectName: "focusTree"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 40
                        height: 40
                        SystemGlyph {
                            objectName: "focusCup"
                            anchors.centerIn: parent
                            visible: parts.onBreak
                            name: "cup.and.saucer.fill"
                            size: 20
                            weight: 600
                            color: Colors.green
                        }
                        PlantArt {
                            objectName: "focusPlant"
                            anchors.fill: parent
                            visible: !parts.onBreak
                            stage: parts.treeStage
                            species: parts.treeSpecies
                            ground: true
                            opacity: parts.running && parts.paused ? 0.5 : 1
                            Accessible.role: Accessible.Graphic
                            Accessible.name: spoken
                            transform: [
                                Scale { origin.x: 20; origin.y: 38.4; xScale: 1.3; yScale: 1.3 },
                                // A new stage grows in from its ground point.
                                Scale { id: grow; origin.x: 20; origin.y: 38.4; xScale: grow.yScale }
                            ]
                            Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
                            onStageChanged: growIn.restart()
                            MotionAnimation {
                                id: growIn
                                objectName: "stageGrowth"
                                target: grow
                                property: "yScale"
                                from: 0.85
                                to: 1
                                curve: Motion.snappy
                            }
                        }
                        MouseArea {
                            objectName: "treeTap"
                            anchors.fill: parent
                            enabled: parts.idle
                            hoverEnabled: true
                            onClicked: parts.nextSpecies()
                            HelpTip.visible: containsMouse && parts.idle
                            HelpTip.text: qsTr("Tap for the next tree you own")
                        }
                    }
                    NumericText {
                        objectName: "focusClock"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: parts.clock
                        font: Typo.make(17, 700, true)
                        color: parts.clockActive ? Colors.label : Colors.secondary
                        countsDown: !parts.countsUp
                    }
                }
            }

            Row {
                objectName: "cycleDots"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 7
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("%1 of 4 trees in this cycle").arg(parts.dots)
                Repeater {
                    model: 4
                    Rectangle {
                        required property int index
                        objectName: "cycleDot" + index
                        width: 8
                        height: 8
                        radius: 4
                        antialiasing: true
                        color: index < page.parts.dots ? Colors.focus : Qt.rgba(1, 1, 1, 0.12)
                        border.color: Colors.focus
                        border.width: index === page.parts.ringedDot ? 1.5 : 0
                        Behavior on color { MotionColorAnimation { curve: Motion.snappy } }
                        Behavior on border.width { MotionAnimation { curve: Motion.snappy } }
                    }
                }
            }
        }

        // MARK: controls column
        Item {
            id: controls
            objectName: "focusControls"
            width: Math.max(0, parent.width - 96 - 16)
            height: page.height

            // The idle set-up.
            Column {
                objectName: "idleSetup"
                visible: parts.idle
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                Item {
                    width: parent.width
                    height: Math.max(treesLabel.height, minutesLabel.height)
                    Text {
                        id: treesLabel
                        objectName: "treesToday"
                        anchors.baseline: parent.bottom
                        anchors.baselineOffset: -4
                        width: Math.min(implicitWidth, parent.width - minutesLabel.width - 4)
                        text: parts.treesText
                        font: Typo.row
                        color: Colors.label
                        elide: Text.ElideRight
                    }
                    Text {
                        id: minutesLabel
                        objectName: "minutesToday"
                        anchors.right: parent.right
                        anchors.baseline: treesLabel.baseline
                        text: parts.minutesText
                        font: Typo.footnote
                        color: Colors.secondary
                        maximumLineCount: 1
                    }
                }

                Capsule {
                    objectName: "goalBar"
                    width: parent.width
                    height: 4
                    color: Qt.rgba(1, 1, 1, 0.1)
                    Capsule {
                        objectName: "goalFill"
                        width: parent.width * parts.goalFraction
                        height: 4
                        color: Colors.focus
                        Behavior on width { MotionAnimation { curve: Motion.snappy } }
                    }
                }

                Row {
                    id: presetRow
                    objectName: "presetRow"
                    width: parent.width
                    spacing: 5
                    readonly property real share: (width - 4 * spacing) / 5
                    Repeater {
                        model: [15, 25, 45, 60]
                        PressStyle {
                            id: preset
                            required property int modelData
                            readonly property bool selected: page.parts.presetSelected(modelData, page.parts.minutes, page.parts.stopwatch)
                            objectName: "preset" + modelData
                            width: (parent.width - 4 * 5) / 5
                            height: 26
                            pressScale: 0.92
                            sound: "tap"
                            Accessible.name: qsTr("%1 minute sessions").arg(modelData)
                            HelpTip.visible: hovered
                            HelpTip.text: qsTr("%1 minute sessions").arg(modelData)
                            background: Capsule { color: preset.selected ? Colors.focus : Colors.fill3 }
                            contentItem: Text {
                                text: preset.modelData
                                font: Typo.make(12, 700, true)
                                color: preset.selected ? Colors.ink : Colors.secondary
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            onClicked: page.parts.choosePreset(modelData)
                        }
                    }
                    PressStyle {
                        id: stopwatchToggle
                        objectName: "stopwatchToggle"
                        width: presetRow.share
                        height: 26
                        pressScale: 0.92
                        sound: "tap"
                        Accessible.name: qsTr("Stopwatch")
                        HelpTip.visible: hovered
                        HelpTip.text: qsTr("Stopwatch: count up, a tree from 10 minutes")
                        background: Capsule { color: parts.stopwatch ? Colors.focus : Colors.fill3 }
                        contentItem: Item {
                            SystemGlyph {
                                anchors.centerIn: parent
                                name: "stopwatch.fill"
                                size: 11
                                weight: 700
                                color: parts.stopwatch ? Colors.ink : Colors.secondary
                            }
                        }
                        onClicked: parts.toggleStopwatch()
                    }
                }

                Row {
                    id: pillRow
                    objectName: "pillRow"
                    width: parent.width
                    spacing: 6
                    readonly property real share: (width - 3 * spacing) / 4

                    Pill {
                        objectName: "tagPill"
                        width: pillRow.share
                        title: parts.tagTitle
                        symbol: "circle.fill"
                        symbolColor: parts.hasTag ? parts.tagColor : null
                        onClicked: parts.nextTag()
                    }
                    Pill {
                        objectName: "soundPill"
                        width: pillRow.share
                        title: parts.soundTitle
                        symbol: parts.soundSymbol
                        help: qsTr("Background sound: off, rain, brown, pink, wind")
                        onClicked: parts.nextSound()
                    }
                    Pill {
                        id: timerPill
                        objectName: "timerPill"
                        width: pillRow.share
                        visible: !parts.timerActive
                        title: qsTr("Timer")
                        symbol: "timer"
                        help: qsTr("Quick timer")
                        onClicked: timerMenu.popup()
                        Controls.Menu {
                            id: timerMenu
                            objectName: "timerMenu"
                            Repeater {
                                model: [5, 10, 15, 30]
                                Controls.MenuItem {
                                    required property int modelData
                                    text: qsTr("%1 minutes").arg(modelData)
                                    onTriggered: page.parts.startTimer(modelData)
                                }
                            }
                        }
                    }
                    PressStyle {
                        id: runningTimer
                        objectName: "timerRunningPill"
                        width: pillRow.share
                        height: 26
                        visible: parts.timerActive
                        pressScale: 0.94
                        sound: "tap"
                        HelpTip.visible: hovered
                        HelpTip.text: qsTr("Quick timer: tap to pause or resume")
                        background: Capsule { color: Colors.orange }
                        contentItem: Item {
                            Row {
                                anchors.centerIn: parent
                                spacing: 4
                                SystemGlyph {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: parts.timerPaused ? "play.fill" : "timer"
                                    size: 10
                                    weight: 700
                                    color: Colors.ink
                                }
                                Text {
                                    objectName: "timerPillClock"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: parts.timerClock
                                    font: Typo.caption
                                    color: Colors.ink
                                    maximumLineCount: 1
                                }
                            }
                        }
                        onClicked: parts.toggleTimer()
                        Timer {
                            interval: 500
                            repeat: true
                            running: page.live && runningTimer.visible
                            onTriggered: parts.now = Date.now() / 1000
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: timerContext.popup()
                        }
                        Controls.Menu {
                            id: timerContext
                            Controls.MenuItem {
                                text: qsTr("Cancel timer")
                                onTriggered: parts.cancelTimer()
                            }
                        }
                    }
                    PressStyle {
                        id: deepPill
                        objectName: "deepPill"
                        width: pillRow.share
                        height: 26
                        pressScale: 0.94
                        sound: "tap"
                        Accessible.name: qsTr("Deep focus")
                        Accessible.description: parts.deepOn ? qsTr("On") : qsTr("Off")
                        HelpTip.visible: hovered
                        HelpTip.text: parts.reviewed
                                               ? qsTr("Deep focus: hides the apps and sites on your list while the tree grows")
                                               : qsTr("Look over your Deep focus list first (opens Focus)")
                        background: Capsule { color: parts.deepOn ? Colors.focus : Colors.fill3 }
                        contentItem: Item {
                            Row {
                                anchors.centerIn: parent
                                spacing: 4
                                SystemGlyph {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "shield.lefthalf.filled"
                                    size: 10
                                    weight: 700
                                    color: parts.deepOn ? Colors.ink : Colors.label
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("Deep")
                                    font: Typo.footnote
                                    color: parts.deepOn ? Colors.ink : Colors.label
                                    maximumLineCount: 1
                                }
                            }
                        }
                        onClicked: parts.toggleDeep()
                    }
                }

                PressStyle {
                    id: plantButton
                    objectName: "plantButton"
                    width: parent.width
                    height: 30
                    pressScale: 0.96
                    sound: "tap"
                    Accessible.name: parts.plantTitle
                    background: Capsule { color: Colors.focus }
                    contentItem: Item {
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            SystemGlyph {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "leaf.fill"
                                size: 12
                                weight: 700
                                color: Colors.on(Colors.focus)
                            }
                            Text {
                                objectName: "plantTitle"
                                anchors.verticalCenter: parent.verticalCenter
                                text: parts.plantTitle
                                font: Typo.make(13, 700)
                                color: Colors.on(Colors.focus)
                            }
                        }
                    }
                    onClicked: parts.primary()
                }
            }

            // The session controls.
            Column {
                objectName: "sessionControls"
                visible: !parts.idle
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Row {
                    objectName: "sessionHeader"
                    width: parent.width
                    spacing: 8
                    Rectangle {
                        objectName: "sessionDot"
                        visible: !parts.onBreak
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        antialiasing: true
                        color: parts.dotColor
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - (parts.onBreak ? 0 : 16)
                        Text {
                            objectName: "sessionTitle"
                            width: parent.width
                            text: parts.title
                            font: Typo.title
                            color: Colors.label
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            objectName: "sessionSubtitle"
                            width: parent.width
                            text: parts.subtitle
                            font: Typo.small
                            color: parts.onBreak ? Colors.rest : Colors.focus
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }

                Capsule {
                    objectName: "noteRow"
                    visible: parts.running
                    width: parent.width
                    height: 28
                    color: Colors.fill3
                    TextInput {
                        id: noteField
                        objectName: "noteField"
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.right: soundIcon.visible ? soundIcon.left : parent.right
                        anchors.rightMargin: soundIcon.visible ? 6 : 12
                        anchors.verticalCenter: parent.verticalCenter
                        font: Typo.small
                        color: Colors.label
                        selectionColor: Colors.focus
                        clip: true
                        text: parts.note
                        onTextEdited: parts.note = text
                        onAccepted: parts.note = text
                        Text {
                            objectName: "notePlaceholder"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: noteField.text === ""
                            text: qsTr("Add a note")
                            font: Typo.small
                            color: Colors.tertiary
                        }
                    }
                    PressStyle {
                        id: soundIcon
                        objectName: "soundIcon"
                        visible: parts.showsSoundIcon
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        pressScale: 0.9
                        sound: "tap"
                        Accessible.name: qsTr("Background sound")
                        HelpTip.visible: hovered
                        HelpTip.text: qsTr("Background sound")
                        contentItem: Item {
                            SystemGlyph {
                                anchors.centerIn: parent
                                name: parts.soundSymbol
                                size: 11
                                weight: 600
                                color: Colors.secondary
                            }
                        }
                        onClicked: parts.nextSound()
                    }
                }

                CorvelButtonRow {
                    objectName: "sessionButtons"
                    width: parent.width
                    CorvelCapsule {
                        objectName: "skipBreak"
                        visible: parts.controls === FocusPageModel.SkipBreak
                        title: qsTr("Skip break")
                        onClicked: parts.skip()
                    }
                    CorvelCapsule {
                        objectName: "resume"
                        visible: parts.controls === FocusPageModel.ResumeOrEnd || parts.controls === FocusPageModel.ResumeOrGiveUp
                        title: qsTr("Resume")
                        tint: Colors.focus
                        onClicked: parts.togglePause()
                    }
                    CorvelCapsule {
                        objectName: "end"
                        visible: parts.controls === FocusPageModel.ResumeOrEnd
                        title: qsTr("End")
                        onClicked: parts.endInterrupted()
                    }
                    CorvelCapsule {
                        objectName: "finish"
                        visible: parts.controls === FocusPageModel.FinishOrGiveUp
                        title: qsTr("Finish")
                        tint: Colors.focus
                        onClicked: parts.finish()
                    }
                    CorvelCapsule {
                        objectName: "pause"
                        visible: parts.controls === FocusPageModel.PauseOrGiveUp && parts.canPause
                        title: qsTr("Pause 5m")
                        onClicked: parts.togglePause()
                    }
                    CorvelCapsule {
                        objectName: "giveUp"
                        readonly property bool offered: parts.controls === FocusPageModel.ResumeOrGiveUp
                                                        || parts.controls === FocusPageModel.FinishOrGiveUp
                                                        || parts.controls === FocusPageModel.PauseOrGiveUp
                        visible: offered && !parts.strict
                        title: parts.confirming ? qsTr("Tap again to give up") : qsTr("Give up")
                        tint: parts.confirming ? Colors.coral : null
                        onClicked: parts.giveUp()
                    }
                    HoldCapsule {
                        objectName: "holdGiveUp"
                        visible: (parts.controls === FocusPageModel.ResumeOrGiveUp
                                  || parts.controls === FocusPageModel.FinishOrGiveUp
                                  || parts.controls === FocusPageModel.PauseOrGiveUp) && parts.strict
                        title: qsTr("Hold to give up")
                        seconds: 2
                        onActivated: parts.holdGiveUp()
                    }
                    CorvelCapsule {
                        objectName: "cancel"
                        visible: parts.controls === FocusPageModel.Cancel
                        title: qsTr("Cancel")
                        onClicked: parts.cancel()
                    }
                }
            }
        }
    }
}
