pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Templates as T

// The Corvel section: the two-tap reset and "Open corvel", live previews of
// the closed and the open panel, the system moments with their switches and
// demonstrations, the feel (delays and speed) and the customization editor
// on a black panel. Everything but the speed is the panel configuration,
// edited through the section's editing state, which lives as long as the page.
MainPage {
    id: page
    objectName: "corvelSection"
    required property MainContext context

    readonly property CustomizeUI ui: ui
    readonly property size notch: page.context.model.notch

    title: "Corvel"
    subtitle: "Drag to rearrange the pages and the closed corvel. Changes show on your notch right away."
    maxWidth: 900
    side: 14

    CustomizeUI {
        id: ui
        context: page.context
    }

    trailing: Row {
        spacing: 8
        MainButton {
            objectName: "resetAllButton"
            title: ui.resetArmed ? "Click again to reset" : "Reset all"
            style: ui.resetArmed ? MainButtonStyle.Danger : MainButtonStyle.Secondary
            onClicked: ui.tapReset()
        }
        MainButton {
            objectName: "openCorvelButton"
            title: "Open corvel"
            symbol: "capsule.fill"
            style: MainButtonStyle.Primary
            onClicked: page.context.openCorvel()
        }
    }

    Row {
        objectName: "previewRow"
        width: parent.width
        spacing: 12
        PreviewCard {
            objectName: "closedCard"
            width: 270
            title: "Closed corvel"
            note: ui.sideNote
            FitScale {
                anchors.fill: parent
                natural: Qt.size(page.notch.width + 116, page.notch.height + 2)
                maxScale: 1
                CompactPreview {
                    anchors.centerIn: parent
                    notch: page.notch
                    leftSource: ui.previewLeft
                    rightSource: ui.previewRight
                }
            }
        }
        PreviewCard {
            objectName: "openCard"
            width: parent.width - 270 - 12
            title: "Open corvel, Today"
            note: ui.pagesNote
            FitScale {
                anchors.fill: parent
                natural: Qt.size(Math.max(page.notch.width + 192, 408) + 16, page.notch.height + 258)
                maxScale: 0.9
                ExpandedPreview {
                    model: page.context.model
                    notch: page.notch
                    tabs: ui.tabs
                }
            }
        }
    }

    SettingCard {
        objectName: "momentsCard"
        width: parent.width
        title: "System moments"
        help: "Short animations for what happens on your computer. Play shows one on your notch right now."
        Repeater {
            model: ui.momentRows
            delegate: Column {
                id: moment
                required property string key
                required property int moment
                required property string title
                required property string detail
                required property string symbol
                required property bool on
                required property int index
                objectName: "moment-" + key
                width: parent.width
                HairLine { visible: moment.index > 0 }
                Item {
                    width: parent.width
                    height: Math.max(34, texts.height) + 20
                    Rectangle {
                        id: iconDisc
                        anchors.verticalCenter: parent.verticalCenter
                        width: 34
                        height: 34
                        radius: 17
                        color: "black"
                        SystemGlyph {
                            anchors.centerIn: parent
                            name: moment.symbol
                            size: 17
                            weight: 400
                            color: moment.index === 0 ? Colors.green : Colors.accent
                        }
                    }
                    Column {
                        id: texts
                        x: iconDisc.width + 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x - controls.width - 12
                        spacing: 2
                        Text {
                            width: parent.width
                            text: moment.title
                            font: Typo.make(13.5, 600)
                            color: Ink.text
                        }
                        Text {
                            width: parent.width
                            text: moment.detail
                            font: Typo.make(12, 400)
                            color: Ink.dim
                            wrapMode: Text.WordWrap
                        }
                    }
                    Row {
                        id: controls
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        MainButton {
                            objectName: "playButton"
                            anchors.verticalCenter: parent.verticalCenter
                            title: "Play"
                            symbol: "play.fill"
                            compact: true
                            onClicked: page.context.playMoment(moment.key)
                        }
                        Switch {
                            objectName: "momentSwitch"
                            anchors.verticalCenter: parent.verticalCenter
                            checked: moment.on
                            label: moment.title
                            onToggled: (on) => ui.setMoment(moment.moment, on)
                        }
                    }
                }
            }
        }
    }

    SettingCard {
        objectName: "feelCard"
        width: parent.width
        title: "Feel"
        help: "How quickly the corvel opens, closes and moves."
        Item {
            width: parent.width
            height: openAfterRow.implicitHeight + 20
            SettingRow {
                id: openAfterRow
                objectName: "openAfterRow"
                y: 10
                width: parent.width
                title: "Open after"
                detail: "How long the pointer rests on the notch before it opens."
                DelaySlider {
                    objectName: "openDelaySlider"
                    from: 0.05
                    to: 0.6
                    seconds: ui.openDelay
                    onMoved: (value) => ui.setOpenDelay(value)
                }
            }
        }
        HairLine {}
        Item {
            width: parent.width
            height: closeAfterRow.implicitHeight + 20
            SettingRow {
                id: closeAfterRow
                objectName: "closeAfterRow"
                y: 10
                width: parent.width
                title: "Close after"
                detail: "How long the corvel waits after the pointer leaves."
                DelaySlider {
                    objectName: "closeDelaySlider"
                    from: 0.1
                    to: 1.2
                    seconds: ui.closeDelay
                    onMoved: (value) => ui.setCloseDelay(value)
                }
            }
        }
        HairLine {}
        Item {
            width: parent.width
            height: speedRow.implicitHeight + 20
            SettingRow {
                id: speedRow
                objectName: "speedRow"
                y: 10
                width: parent.width
                title: "Speed"
                detail: "Quick feels sharper, Relaxed feels softer. Reduced motion in your desktop settings still wins."
                Row {
                    spacing: 6
                    Repeater {
                        model: ui.speedChoices
                        delegate: PressStyle {
                            id: choice
                            required property var modelData
                            required property int index
                            objectName: "speed-" + modelData.label
                            height: 28
                            leftPadding: 12
                            rightPadding: 12
                            pressScale: 0.95
                            sound: "tap"
                            Accessible.name: modelData.label
                            Accessible.selected: modelData.selected
                            onClicked: ui.chooseSpeed(choice.index)
                            background: Rectangle {
                                radius: height / 2
                                antialiasing: true
                                color: choice.modelData.selected ? Colors.accent : Qt.rgba(1, 1, 1, 0.09)
                            }
                            contentItem: Text {
                                text: choice.modelData.label
                                font: Typo.make(12, 600)
                                color: choice.modelData.selected ? Colors.ink : Ink.text
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }
                }
            }
        }
    }

    Column {
        objectName: "editorCard"
        width: parent.width
        spacing: 8
        Item {
            width: parent.width
            height: 18
            CardLabel {
                anchors.verticalCenter: parent.verticalCenter
                caption: "Editor"
            }
            Text {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "Drag items between the corvel and the trays. Drag off the window to hide one."
                font: Typo.make(11.5, 400)
                color: Ink.faint
            }
        }
        Item {
            id: region
            objectName: "editorRegion"
            width: parent.width
            height: 252
            readonly property real factor: Math.min(width / 744, 1)
            Rectangle {
                objectName: "editorPanel"
                width: 744
                height: 252
                radius: 24
                color: "black"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.12)
                antialiasing: true
                transformOrigin: Item.TopLeft
                scale: region.factor
                EmbeddedCustomizeEditor {
                    x: 8
                    y: 8
                    ui: ui
                }
            }
        }
    }

    // A preview's card: caption and PREVIEW badge, the green stage, the note; 236 high.
    component PreviewCard: Rectangle {
        id: card
        property string title: ""
        property string note: ""
        default property alias stage: stageContent.data
        height: 236
        radius: 16
        color: Ink.card
        border.width: 1
        border.color: Ink.line
        antialiasing: true
        Column {
            x: 14
            y: 14
            width: card.width - 28
            height: card.height - 28
            spacing: 10
            Item {
                width: parent.width
                height: 18
                CardLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    caption: card.title
                }
                Rectangle {
                    anchors.right: parent.right
                    width: badgeText.implicitWidth + 14
                    height: 18
                    radius: 9
                    color: Qt.rgba(Colors.lime.r, Colors.lime.g, Colors.lime.b, 0.14)
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: "PREVIEW"
                        font: {
                            const tracked = Typo.make(9.5, 700)
                            tracked.letterSpacing = 0.8
                            return tracked
                        }
                        color: Colors.lime
                    }
                }
            }
            Rectangle {
                objectName: "previewStage"
                width: parent.width
                height: parent.height - 18 - 10 - noteText.height - 10
                radius: 12
                clip: true
                antialiasing: true
                gradient: Gradient {
                    orientation: Gradient.Vertical
                    GradientStop { position: 0; color: Qt.rgba(29 / 255, 58 / 255, 39 / 255, 1) }
                    GradientStop { position: 1; color: Qt.rgba(14 / 255, 31 / 255, 21 / 255, 1) }
                }
                Item {
                    id: stageContent
                    anchors.fill: parent
                    anchors.margins: 10
                }
            }
            Text {
                id: noteText
                objectName: "previewNote"
                width: parent.width
                text: card.note
                font: Typo.make(11.5, 400)
                color: Ink.dim
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    // The frame of the System moments and Feel cards: caption and help over the rows.
    component SettingCard: Column {
        id: settingCard
        property string title: ""
        property string help: ""
        default property alias rows: body.data
        spacing: 4
        Item {
            width: settingCard.width
            height: 18
            CardLabel {
                anchors.verticalCenter: parent.verticalCenter
                caption: settingCard.title
            }
            Text {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, settingCard.width - 160)
                horizontalAlignment: Text.AlignRight
                text: settingCard.help
                font: Typo.make(11.5, 400)
                color: Ink.faint
                elide: Text.ElideRight
            }
        }
        Rectangle {
            width: settingCard.width
            height: body.height + 8
            radius: 16
            color: Ink.card
            border.width: 1
            border.color: Ink.line
            antialiasing: true
            Column {
                id: body
                x: 14
                y: 4
                width: parent.width - 28
            }
        }
    }

    // The moments' switch: 38 x 22, accent when on.
    component Switch: Item {
        id: toggle
        property bool checked: false
        property string label: ""
        signal toggled(bool on)
        width: 38
        height: 22
        Accessible.role: Accessible.CheckBox
        Accessible.name: label
        Accessible.checkable: true
        Accessible.checked: checked
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: toggle.checked ? Colors.accent : Colors.fill2
            Behavior on color { MotionColorAnimation { curve: Motion.snappy } }
        }
        Rectangle {
            width: 18
            height: 18
            radius: 9
            y: 2
            x: toggle.checked ? toggle.width - width - 2 : 2
            color: "white"
            Behavior on x { MotionAnimation { curve: Motion.snappy } }
        }
        TapHandler { onTapped: toggle.toggled(!toggle.checked) }
    }

    // A delay: a continuous 170-point slider and its value with two decimals.
    component DelaySlider: Row {
        id: delay
        property real from: 0
        property real to: 1
        property real seconds: 0
        signal moved(real value)
        spacing: 10
        T.Slider {
            id: slider
            objectName: "slider"
            anchors.verticalCenter: parent.verticalCenter
            width: 170
            height: 22
            from: delay.from
            to: delay.to
            value: delay.seconds
            onMoved: delay.moved(slider.value)
            background: Rectangle {
                y: (slider.height - height) / 2
                width: slider.width
                height: 4
                radius: 2
                color: Colors.fill2
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: Colors.accent
                }
            }
            handle: Rectangle {
                x: slider.visualPosition * (slider.width - width)
                y: (slider.height - height) / 2
                width: 18
                height: 18
                radius: 9
                color: "white"
            }
        }
        Text {
            objectName: "delayValue"
            anchors.verticalCenter: parent.verticalCenter
            width: 52
            horizontalAlignment: Text.AlignRight
            text: delay.seconds.toFixed(2) + " s"
            font: Typo.make(12, 500)
            color: Ink.dim
        }
    }
}
