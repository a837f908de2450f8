pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// The "Behavior" section: open on hover or only on click, the swell near the
// notch, the sound cues (all in the panel configuration) and clipboard
// history (the clipboard's own switch).
Column {
    id: section
    objectName: "behaviorSection"
    required property CustomizeUI ui
    property ClipboardState clipboard: null

    spacing: 6

    BehaviorRow {
        objectName: "openRow"
        width: section.width
        title: "Open the corvel"
        hint: "Hover over the notch, or only click it"
        Row {
            spacing: 4
            Segment {
                objectName: "hoverSegment"
                title: "Hover"
                on: section.ui.openOnHover
                onClicked: section.ui.setOpenOnHover(true)
            }
            Segment {
                objectName: "clickSegment"
                title: "Click"
                on: !section.ui.openOnHover
                onClicked: section.ui.setOpenOnHover(false)
            }
        }
    }
    BehaviorRow {
        objectName: "swellRow"
        width: section.width
        title: "Swell near the notch"
        hint: "The corvel grows a little as the pointer approaches"
        Toggle {
            objectName: "swellToggle"
            label: "Swell near the notch"
            on: section.ui.peekOnHover
            onFlipped: (value) => section.ui.setPeekOnHover(value)
        }
    }
    BehaviorRow {
        objectName: "soundsRow"
        width: section.width
        title: "Sound effects"
        hint: "Soft taps when pages change and things finish"
        Toggle {
            objectName: "soundsToggle"
            label: "Sound effects"
            on: section.ui.sounds
            onFlipped: (value) => section.ui.setSounds(value)
        }
    }
    BehaviorRow {
        objectName: "clipboardRow"
        width: section.width
        title: "Clipboard history"
        hint: "Keep what you copy, in memory only (passwords are skipped)"
        Toggle {
            objectName: "clipboardToggle"
            label: "Clipboard history"
            on: section.clipboard ? section.clipboard.recording : false
            onFlipped: (value) => { if (section.clipboard) section.clipboard.recording = value }
        }
    }

    // A settings row: title over its one-line hint, the control at the trailing end.
    component BehaviorRow: Rectangle {
        id: row
        property string title: ""
        property string hint: ""
        default property alias trailing: slot.data
        height: 44
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.06)
        antialiasing: true
        Column {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 28 - slot.width - 10
            spacing: 1
            Text {
                objectName: "rowTitle"
                text: row.title
                font: Typo.row
                color: Colors.label
            }
            Text {
                objectName: "rowHint"
                width: parent.width
                text: row.hint
                font: Typo.make(11, 500)
                color: Colors.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Item {
            id: slot
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }

    // One option of the two-option switch.
    component Segment: PressStyle {
        id: segment
        property string title: ""
        property bool on: false
        pressScale: 0.95
        sound: "tap"
        height: 26
        leftPadding: 14
        rightPadding: 14
        Accessible.name: title
        Accessible.selected: on
        background: Rectangle {
            radius: height / 2
            antialiasing: true
            color: segment.on ? "white" : Qt.rgba(1, 1, 1, 0.08)
            Behavior on color { MotionColorAnimation { curve: Motion.snappy } }
        }
        contentItem: Text {
            text: segment.title
            font: Typo.make(12, 600)
            color: segment.on ? Colors.ink : Colors.secondary
            verticalAlignment: Text.AlignVCenter
        }
    }

    // An on/off switch, 42 x 24: the knob slides; on plays "on", off plays "off".
    component Toggle: PressStyle {
        id: toggle
        property string label: ""
        property bool on: false
        signal flipped(bool value)
        pressScale: 0.95
        width: 42
        height: 24
        Accessible.role: Accessible.CheckBox
        Accessible.name: label
        Accessible.checkable: true
        Accessible.checked: on
        Accessible.description: on ? "On" : "Off"
        onClicked: {
            const value = !toggle.on
            toggle.flipped(value)
            Kit.playCue(value ? "on" : "off")
        }
        contentItem: Item {
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: toggle.on ? Colors.accent : Qt.rgba(1, 1, 1, 0.18)
                Behavior on color { MotionColorAnimation { curve: Motion.snappy } }
            }
            Rectangle {
                objectName: "knob"
                width: 20
                height: 20
                radius: 10
                y: 2
                x: toggle.on ? toggle.width - width - 2 : 2
                color: toggle.on ? Colors.ink : "white"
                Behavior on x { MotionAnimation { curve: Motion.snappy } }
            }
        }
    }
}
