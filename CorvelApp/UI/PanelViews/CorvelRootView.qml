import QtQuick
import Quelby.Kit
import Quelby.Panel
import Quelby.PanelParts
import Quelby.PanelViews

// The one view of the panel window: the black body and side bubble, the
// content of the presentation clipped to the body, and the bounce, squeeze
// and shake effects. Everything is drawn in the 600 x 520 area, hanging from
// its top edge. The body's size follows the model's layout, animated with the
// motion curve of the model's change kind.
Item {
    id: root
    objectName: "corvelRoot"
    required property CorvelModel model

    readonly property alias split: splitBox
    readonly property bool reduced: Motion.reduced
    readonly property bool contrast: A11yState.increaseContrast
    readonly property size panel: Qt.size(600, 520)

    width: 600
    height: 520

    SplitBox {
        id: splitBox
        motion: Motion
    }

    // Pieces tagged "lead", "trail" and "title" glide between the closed
    // panel, the activities and the banners; where they were is taken just
    // before each change of presentation.
    MatchSpace {
        id: matchSpace
        root: stage
        curve: root.layoutCurve
    }
    Connections {
        target: root.model
        function onPresentationWillChange() { matchSpace.capture() }
    }

    // The body's geometry as drawn: the layout, morphing with the change kind.
    readonly property motionCurve layoutCurve: {
        switch (model.change) {
        case PanelChange.Open: return Motion.open
        case PanelChange.Collapse: return Motion.collapse
        case PanelChange.Peek: return Motion.peek
        case PanelChange.Snappy: return Motion.snappy
        default: return Motion.morph
        }
    }
    property real bodyWidth: model.layout.width
    property real bodyHeight: model.layout.height
    property real bodyRadius: model.layout.radius
    property real bodyShoulder: model.layout.shoulder
    Behavior on bodyWidth { MotionAnimation { curve: root.layoutCurve } }
    Behavior on bodyHeight { MotionAnimation { curve: root.layoutCurve } }
    Behavior on bodyRadius { MotionAnimation { curve: root.layoutCurve } }
    Behavior on bodyShoulder { MotionAnimation { curve: root.layoutCurve } }

    property real bubbleScale: PanelViews.bubbleScale(model.bubbleHot, root.reduced)
    Behavior on bubbleScale { MotionAnimation { curve: Motion.peek } }

    // The split starts when a bubble appears, and once on appearing with one.
    readonly property bool bubblePresent: model.bubble.width > 0
    onBubblePresentChanged: if (bubblePresent) splitBox.start()
    Component.onCompleted: if (bubblePresent) splitBox.start()

    // The effects' animated values (initially scale 1, offset 0, no red).
    QtObject {
        id: fx
        property real scale: 1
        property real x: 0
        property real red: 0
    }
    Connections {
        target: root.model
        function onBounceRequested() { fx.scale = 1; bounce.restart() }
        function onSqueezeRequested() { fx.scale = 1; squeeze.restart() }
        function onShakeRequested() { fx.x = 0; fx.red = 0; shake.restart() }
    }

    readonly property motionCurve bounceSpring: PanelViews.keyframeSpring(0.4, 0.35)
    readonly property motionCurve squeezeSpring: PanelViews.keyframeSpring(0.45, 0.25)
    SequentialAnimation {
        id: bounce
        objectName: "bounceEffect"
        NumberAnimation { target: fx; property: "scale"; to: 1.04; duration: Motion.ms(0.16); easing.type: Easing.InOutCubic }
        NumberAnimation { target: fx; property: "scale"; to: 1; duration: Motion.ms(0.4); easing: root.bounceSpring.easing }
    }
    SequentialAnimation {
        id: squeeze
        objectName: "squeezeEffect"
        NumberAnimation { target: fx; property: "scale"; to: 0.92; duration: Motion.ms(0.12); easing.type: Easing.InOutCubic }
        NumberAnimation { target: fx; property: "scale"; to: 1; duration: Motion.ms(0.45); easing: root.squeezeSpring.easing }
    }
    ParallelAnimation {
        id: shake
        objectName: "shakeEffect"
        SequentialAnimation {
            NumberAnimation { target: fx; property: "x"; to: -10; duration: Motion.ms(0.083) }
            NumberAnimation { target: fx; property: "x"; to: 9; duration: Motion.ms(0.083) }
            NumberAnimation { target: fx; property: "x"; to: -7; duration: Motion.ms(0.083) }
            NumberAnimation { target: fx; property: "x"; to: 5; duration: Motion.ms(0.083) }
            NumberAnimation { target: fx; property: "x"; to: -3; duration: Motion.ms(0.083) }
            NumberAnimation { target: fx; property: "x"; to: 0; duration: Motion.ms(0.085) }
        }
        SequentialAnimation {
            NumberAnimation { target: fx; property: "red"; to: 1; duration: Motion.ms(0.08) }
            PauseAnimation { duration: Motion.ms(0.3) }
            NumberAnimation { target: fx; property: "red"; to: 0; duration: Motion.ms(0.5) }
        }
    }

    Item {
        id: stage
        objectName: "panelStage"
        width: root.width
        height: root.height
        transformOrigin: Item.Top
        // Under reduced motion the panel neither scales nor shakes; the red flash stays.
        scale: root.reduced ? 1 : fx.scale
        transform: Translate { x: root.reduced ? 0 : fx.x }

        CorvelBlackLayer {
            id: black
            objectName: "blackLayer"
            width: root.width
            height: root.height
            layoutWidth: root.bodyWidth
            layoutHeight: root.bodyHeight
            layoutRadius: root.bodyRadius
            layoutShoulder: root.bodyShoulder
            bubble: root.model.bubble
            bubbleScale: root.bubbleScale
            panel: root.panel
            reduced: root.reduced
            split: splitBox
        }

        PanelShape {
            objectName: "contrastBorder"
            width: root.width
            height: root.height
            visible: root.contrast
            bodyWidth: root.bodyWidth
            bodyHeight: root.bodyHeight
            radius: root.bodyRadius
            shoulder: root.bodyShoulder
            outlineOnly: true
            stroke: Qt.rgba(1, 1, 1, 0.6)
            lineWidth: 1
        }

        // The side bubble's content, at the bubble's place during the split.
        Item {
            id: bubbleSlot
            objectName: "bubbleSlot"
            readonly property bool present: root.bubblePresent && root.model.secondary !== ActivityKind.None
            readonly property point centre: PanelViews.splitCentre(root.model.bubble, root.bodyWidth, root.panel,
                                                                    splitBox.t, splitBox.active, root.reduced)
            width: root.model.bubble.width
            height: root.model.bubble.height
            x: centre.x - width / 2
            y: centre.y - height / 2
            opacity: present ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { MotionAnimation { curve: Motion.split } }

            // Made the first time a second activity is live.
            LazyLoader {
                id: bubbleLoader
                anchors.fill: parent
                wanted: bubbleSlot.present
                sourceComponent: SideBubble { objectName: "bubbleContent" }
            }
            Binding { target: bubbleLoader.item; property: "model"; value: root.model; when: bubbleLoader.item !== null }
            Binding { target: bubbleLoader.item; property: "live"; value: bubbleSlot.present; when: bubbleLoader.item !== null }
            Binding { target: bubbleLoader.item; property: "scale"; value: root.bubbleScale; when: bubbleLoader.item !== null }
            Binding {
                target: bubbleLoader.item
                property: "opacity"
                value: PanelViews.bubbleOpacity(splitBox.t, splitBox.active, root.reduced)
                when: bubbleLoader.item !== null
            }
        }

        // The presentation's content, framed to the body and clipped to it.
        Item {
            id: content
            objectName: "contentFrame"
            x: (root.width - root.bodyWidth) / 2
            y: 0
            width: root.bodyWidth
            height: root.bodyHeight
            clip: true

            ContentPresence {
                objectName: "compactPresence"
                width: content.width
                height: content.height
                style: PresenceStyle.Content
                shown: root.model.kind === PresentationKind.Compact
                LazyLoader {
                    id: compactLoader
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    wanted: root.model.kind === PresentationKind.Compact
                    sourceComponent: CompactContent { objectName: "compactContent" }
                }
                Binding { target: compactLoader.item; property: "model"; value: root.model; when: compactLoader.item !== null }
                Binding { target: compactLoader.item; property: "live"; value: compactLoader.wanted; when: compactLoader.item !== null }
                Binding { target: compactLoader.item; property: "ns"; value: matchSpace; when: compactLoader.item !== null }
            }

            ContentPresence {
                id: activityPresence
                objectName: "activityPresence"
                width: content.width
                height: content.height
                style: PresenceStyle.Exit
                shown: root.model.kind === PresentationKind.Activity
                readonly property int kind: root.model.activity
                readonly property bool focusPhase: PanelViews.isFocusPhase(root.model.features.focus.phase)
                // A click on the activity (not on its buttons) opens the
                // activity's page; kinds without a view keep a clear area.
                MouseArea {
                    objectName: "activityContent"
                    width: content.width
                    height: content.height
                    onClicked: root.model.openHub(PanelViews.activityPage(root.model.activity))
                }
                MusicActivity {
                    objectName: "musicActivity"
                    visible: activityPresence.kind === ActivityKind.Media
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: implicitWidth
                    height: content.height
                    metrics.notch: root.model.notch
                    reservesHubButton: true
                    ns: matchSpace
                    presented: activityPresence.shown && visible
                    media: root.model.features.media
                }
                AgentActivity {
                    objectName: "agentActivity"
                    visible: root.model.activity === ActivityKind.Agent
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: implicitWidth
                    height: content.height
                    metrics.notch: root.model.notch
                    reservesHubButton: true
                    agents: root.model.features.agents
                    live: visible
                }
                // The activities with a view of their own, each made the
                // first time it is shown; what they show comes in below.
                LazyLoader {
                    id: focusLoader
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: wanted
                    wanted: activityPresence.kind === ActivityKind.Focus && activityPresence.focusPhase
                    sourceComponent: FocusActivity { objectName: "focusActivity"; width: implicitWidth }
                }
                LazyLoader {
                    id: breakLoader
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: wanted
                    wanted: activityPresence.kind === ActivityKind.Focus && !activityPresence.focusPhase
                    sourceComponent: BreakActivity { objectName: "breakActivity"; width: implicitWidth }
                }
                LazyLoader {
                    id: meetingLoader
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: wanted
                    wanted: activityPresence.kind === ActivityKind.Meeting
                    sourceComponent: MeetingActivity { objectName: "meetingActivity"; width: implicitWidth }
                }
                Binding { target: focusLoader.item; property: "height"; value: content.height; when: focusLoader.item !== null }
                Binding { target: focusLoader.item; property: "metrics.notch"; value: root.model.notch; when: focusLoader.item !== null }
                Binding { target: focusLoader.item; property: "reservesHubButton"; value: true; when: focusLoader.item !== null }
                Binding { target: focusLoader.item; property: "ns"; value: matchSpace; when: focusLoader.item !== null }
                Binding { target: focusLoader.item; property: "presented"; value: activityPresence.shown && focusLoader.wanted; when: focusLoader.item !== null }
                Binding { target: breakLoader.item; property: "height"; value: content.height; when: breakLoader.item !== null }
                Binding { target: breakLoader.item; property: "metrics.notch"; value: root.model.notch; when: breakLoader.item !== null }
                Binding { target: breakLoader.item; property: "reservesHubButton"; value: true; when: breakLoader.item !== null }
                Binding { target: breakLoader.item; property: "ns"; value: matchSpace; when: breakLoader.item !== null }
                Binding { target: breakLoader.item; property: "presented"; value: activityPresence.shown && breakLoader.wanted; when: breakLoader.item !== null }
                Binding { target: meetingLoader.item; property: "height"; value: content.height; when: meetingLoader.item !== null }
                Binding { target: meetingLoader.item; property: "metrics.notch"; value: root.model.notch; when: meetingLoader.item !== null }
                Binding { target: meetingLoader.item; property: "reservesHubButton"; value: true; when: meetingLoader.item !== null }
                Binding { target: meetingLoader.item; property: "ns"; value: matchSpace; when: meetingLoader.item !== null }
                Binding { target: meetingLoader.item; property: "presented"; value: activityPresence.shown && meetingLoader.wanted; when: meetingLoader.item !== null }
                Binding { target: focusLoader.item; property: "session"; value: root.model.features.focus; when: focusLoader.item !== null }
                Binding { target: focusLoader.item; property: "planner"; value: root.model.features.planner; when: focusLoader.item !== null }
                Binding { target: breakLoader.item; property: "session"; value: root.model.features.focus; when: breakLoader.item !== null }
                Binding { target: meetingLoader.item; property: "calendar"; value: root.model.features.calendar; when: meetingLoader.item !== null }
                HubOpenButton {
                    objectName: "hubOpenButton"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.topMargin: (root.model.notch.height - 26) / 2
                    anchors.rightMargin: 16
                    width: 26
                    height: 26
                    onClicked: root.model.openHub(PanelPage.Dashboard)
                }
            }

            ContentPresence {
                objectName: "alertPresence"
                width: content.width
                height: content.height
                style: PresenceStyle.Exit
                shown: root.model.kind === PresentationKind.Alert && root.model.alertQueued
                // Each alert gets a banner of its own: a new alert's banner
                // comes in at once while the one it replaces leaves with the
                // exit transition, keeping what it showed. Two slots take turns.
                Item {
                    id: banners
                    objectName: "bannerSlots"
                    width: content.width
                    height: content.height
                    visible: !root.model.alertUnlock
                    readonly property bool wanted: root.model.kind === PresentationKind.Alert && root.model.alertQueued
                                                   && !root.model.alertUnlock
                    property int front: 0
                    property string shownID: ""
                    function follow() {
                        if (!wanted || root.model.alertID === shownID)
                            return
                        const first = shownID === ""
                        shownID = root.model.alertID
                        if (!first)
                            front = 1 - front
                        const slot = front === 0 ? slot0 : slot1
                        slot.alertID = shownID
                    }
                    onWantedChanged: {
                        if (!wanted)
                            shownID = ""
                        follow()
                    }
                    Connections {
                        target: root.model
                        function onPresentationChanged() { banners.follow() }
                    }
                    Component.onCompleted: follow()

                    BannerSlot {
                        id: slot0
                        objectName: "bannerSlot0"
                        width: content.width
                        height: content.height
                        shown: banners.wanted && banners.front === 0
                        model: root.model
                        ns: matchSpace
                    }
                    BannerSlot {
                        id: slot1
                        objectName: "bannerSlot1"
                        width: content.width
                        height: content.height
                        shown: banners.wanted && banners.front === 1
                        model: root.model
                        ns: matchSpace
                    }
                }

                // The unlock alert draws the greeting instead of a banner; each alert gets a fresh one.
                Loader {
                    id: unlock
                    objectName: "unlockLoader"
                    width: content.width
                    active: root.model.kind === PresentationKind.Alert && root.model.alertQueued
                            && root.model.alertUnlock
                    sourceComponent: UnlockView { objectName: "unlockView" }
                }
                Binding { target: unlock.item; property: "notch"; value: root.model.notch; when: unlock.item !== null }
                Binding { target: unlock.item; property: "width"; value: content.width; when: unlock.item !== null }
            }

            ContentPresence {
                objectName: "commandPresence"
                width: content.width
                height: content.height
                style: PresenceStyle.Content
                shown: root.model.kind === PresentationKind.Command
                LazyLoader {
                    id: commandLoader
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: content.width
                    wanted: root.model.kind === PresentationKind.Command
                    sourceComponent: CommandView { objectName: "commandView" }
                }
                Binding { target: commandLoader.item; property: "command"; value: root.model.features.command; when: commandLoader.item !== null }
                Binding { target: commandLoader.item; property: "notch"; value: root.model.notch; when: commandLoader.item !== null }
                Binding { target: commandLoader.item; property: "width"; value: content.width; when: commandLoader.item !== null }
                Binding { target: commandLoader.item; property: "active"; value: commandLoader.wanted; when: commandLoader.item !== null }
            }

            ContentPresence {
                objectName: "signInPresence"
                width: content.width
                height: content.height
                style: PresenceStyle.Content
                shown: root.model.kind === PresentationKind.SignIn
                LazyLoader {
                    id: signInLoader
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: content.width
                    wanted: root.model.kind === PresentationKind.SignIn
                    sourceComponent: SignInView { objectName: "signInView" }
                }
                Binding { target: signInLoader.item; property: "account"; value: root.model.features.account; when: signInLoader.item !== null }
                Connections {
                    target: signInLoader.item
                    ignoreUnknownSignals: true
                    function onSignInRequested() { root.model.showOnboarding(1) }
                }
                Binding { target: signInLoader.item; property: "notch"; value: root.model.notch; when: signInLoader.item !== null }
                Binding { target: signInLoader.item; property: "width"; value: content.width; when: signInLoader.item !== null }
            }

            ContentPresence {
                objectName: "voicePresence"
                width: content.width
                height: content.height
                style: PresenceStyle.Content
                shown: root.model.kind === PresentationKind.Voice
                LazyLoader {
                    id: voiceLoader
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: content.width
                    wanted: root.model.kind === PresentationKind.Voice
                    sourceComponent: VoiceView { objectName: "voiceView" }
                }
                Binding { target: voiceLoader.item; property: "voice"; value: root.model.features.voice; when: voiceLoader.item !== null }
                Binding { target: voiceLoader.item; property: "notch"; value: root.model.notch; when: voiceLoader.item !== null }
                Binding { target: voiceLoader.item; property: "width"; value: content.width; when: voiceLoader.item !== null }
                Binding { target: voiceLoader.item; property: "height"; value: content.height; when: voiceLoader.item !== null }
                Binding { target: voiceLoader.item; property: "assistantName"; value: PanelViews.assistantName(); when: voiceLoader.item !== null }
                Binding { target: voiceLoader.item; property: "launchIcon"; value: root.model.features.voice.launchIcon; when: voiceLoader.item !== null }
                Binding { target: voiceLoader.item; property: "launchTick"; value: root.model.features.voice.launchTick; when: voiceLoader.item !== null }
            }

            ContentPresence {
                objectName: "hubPresence"
                width: content.width
                height: content.height
                style: PresenceStyle.Content
                shown: root.model.kind === PresentationKind.Hub
                // The pages are loaded, views and all, the first time the hub
                // opens: the closed panel neither loads nor makes them.
                Loader {
                    id: hubLoader
                    objectName: "expandedPagesLoader"
                    width: content.width
                    height: content.height
                    readonly property bool wanted: root.model.kind === PresentationKind.Hub
                    function load() {
                        if (wanted && !item)
                            setSource("ExpandedPages.qml", { objectName: "expandedPages", model: root.model })
                    }
                    onWantedChanged: load()
                    Component.onCompleted: load()
                }
            }
        }

        // The icon of an app the assistant has just opened pops in just
        // under the body and leaves; it takes no clicks.
        LaunchBadge {
            objectName: "launchBadge"
            x: (root.width - width) / 2
            y: root.bodyHeight + 10
            icon: root.model.features.voice.launchIcon
            tick: root.model.features.voice.launchTick
        }

        PanelShape {
            objectName: "shakeOutline"
            width: root.width
            height: root.height
            visible: fx.red > 0
            opacity: fx.red
            bodyWidth: root.bodyWidth
            bodyHeight: root.bodyHeight
            radius: root.bodyRadius
            shoulder: root.bodyShoulder
            outlineOnly: true
            stroke: Qt.rgba(1, 85 / 255, 119 / 255, 1)
            lineWidth: 2.5
        }
    }
}
