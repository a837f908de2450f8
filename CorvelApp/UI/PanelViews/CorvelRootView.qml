import Quelby.Kit
import QtQuick
import Quelby.Panel

// The one view of the panel window: the black body and side bubble, the
// content of the presentation clipped to the body, and the bounce, squeeze
// and shake effects. Everything is drawn in the 600 x 520 area, hanging from
// its top edge. The body's size follows the model's layout, animated with the
// motion curve of the model's change kind.
Item {
    id: root
    objectName: "corvelRoot"
    // The CorvelModel.
    property QtObject model: null

    readonly property alias view: viewState
    readonly property alias split: splitBox
    readonly property bool reduced: Motion.reduced
    readonly property bool contrast: A11yState.increaseContrast
    readonly property size panel: Qt.size(600, 520)

    width: 600
    height: 520

    CorvelViewState {
        id: viewState
        model: root.model
        motion: Motion
    }
    SplitBox {
        id: splitBox
        motion: Motion
    }

    // The body's geometry as drawn: the layout, morphing with the change kind.
    readonly property var layoutCurve: Motion[viewState.change] !== undefined ? Motion[viewState.change] : Motion.morph
    property real bodyWidth: viewState.layoutWidth
    property real bodyHeight: viewState.layoutHeight
    property real bodyRadius: viewState.layoutRadius
    property real bodyShoulder: viewState.layoutShoulder
    Behavior on bodyWidth { MotionAnimation { curve: root.layoutCurve } }
    Behavior on bodyHeight { MotionAnimation { curve: root.layoutCurve } }
    Behavior on bodyRadius { MotionAnimation { curve: root.layoutCurve } }
    Behavior on bodyShoulder { MotionAnimation { curve: root.layoutCurve } }

    property real bubbleScale: PanelViews.bubbleScale(viewState.bubbleHot, root.reduced)
    Behavior on bubbleScale { MotionAnimation { curve: Motion.peek } }

    // The split starts when a bubble appears, and once on appearing with one.
    readonly property bool bubblePresent: viewState.hasBubble
    onBubblePresentChanged: if (bubblePresent) splitBox.start()
    Component.onCompleted: if (bubblePresent) splitBox.start()

    // The effects' animated values (initially scale 1, offset 0, no red).
    QtObject {
        id: fx
        property real scale: 1
        property real x: 0
        property real red: 0
    }
    readonly property int bounceTick: viewState.bounceTick
    readonly property int squeezeTick: viewState.squeezeTick
    readonly property int shakeTick: viewState.shakeTick
    onBounceTickChanged: { fx.scale = 1; bounce.restart() }
    onSqueezeTickChanged: { fx.scale = 1; squeeze.restart() }
    onShakeTickChanged: { fx.x = 0; fx.red = 0; shake.restart() }

    readonly property var bounceSpring: PanelViews.keyframeSpring(0.4, 0.35)
    readonly property var squeezeSpring: PanelViews.keyframeSpring(0.45, 0.25)
    SequentialAnimation {
        id: bounce
        NumberAnimation { target: fx; property: "scale"; to: 1.04; duration: 160; easing.type: Easing.InOutCubic }
        NumberAnimation { target: fx; property: "scale"; to: 1; duration: 400; easing: root.bounceSpring.easing }
    }
    SequentialAnimation {
        id: squeeze
        NumberAnimation { target: fx; property: "scale"; to: 0.92; duration: 120; easing.type: Easing.InOutCubic }
        NumberAnimation { target: fx; property: "scale"; to: 1; duration: 450; easing: root.squeezeSpring.easing }
    }
    ParallelAnimation {
        id: shake
        SequentialAnimation {
            NumberAnimation { target: fx; property: "x"; to: -10; duration: 83 }
            NumberAnimation { target: fx; property: "x"; to: 9; duration: 83 }
            NumberAnimation { target: fx; property: "x"; to: -7; duration: 83 }
            NumberAnimation { target: fx; property: "x"; to: 5; duration: 83 }
            NumberAnimation { target: fx; property: "x"; to: -3; duration: 83 }
            NumberAnimation { target: fx; property: "x"; to: 0; duration: 85 }
        }
        SequentialAnimation {
            NumberAnimation { target: fx; property: "red"; to: 1; duration: 80 }
            PauseAnimation { duration: 300 }
            NumberAnimation { target: fx; property: "red"; to: 0; duration: 500 }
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
            bubble: viewState.bubble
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
            readonly property bool present: viewState.hasBubble && viewState.secondaryKind !== ""
            readonly property point centre: PanelViews.splitCentre(viewState.bubble, root.bodyWidth, root.panel,
                                                                    splitBox.t, splitBox.active, root.reduced)
            width: viewState.bubble.width
            height: viewState.bubble.height
            x: centre.x - width / 2
            y: centre.y - height / 2
            opacity: present ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { MotionAnimation { curve: Motion.split } }

            PanelPart {
                id: bubble
                objectName: "bubbleContent"
                anchors.fill: parent
                name: "SideBubble"
                fill: true
                active: bubbleSlot.present
                model: root.model
                metrics: viewState.metrics
                scale: root.bubbleScale
                opacity: PanelViews.bubbleOpacity(splitBox.t, splitBox.active, root.reduced)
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
                style: "content"
                shown: viewState.kind === "compact"
                PanelPart {
                    objectName: "compactContent"
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: implicitWidth
                    height: implicitHeight
                    name: "CompactContent"
                    active: viewState.kind === "compact"
                    model: root.model
                    metrics: viewState.metrics
                }
            }

            ContentPresence {
                objectName: "activityPresence"
                width: content.width
                height: content.height
                style: "exit"
                shown: viewState.kind === "activity"
                // The open activities come with their own views; until then the
                // area stays clear and still opens the activity's page.
                MouseArea {
                    objectName: "activityContent"
                    width: content.width
                    height: content.height
                    onClicked: viewState.openHub(viewState.activityPage)
                }
                PanelPart {
                    objectName: "hubOpenButton"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.topMargin: (viewState.notch.height - 26) / 2
                    anchors.rightMargin: 16
                    width: 26
                    height: 26
                    name: "HubOpenButton"
                    fill: true
                    active: viewState.kind === "activity"
                    onMade: piece => piece.clicked.connect(() => viewState.openHub(0))
                }
            }

            ContentPresence {
                objectName: "alertPresence"
                width: content.width
                height: content.height
                style: "exit"
                shown: viewState.kind === "alert" && viewState.alertQueued
                PanelPart {
                    objectName: "alertContent"
                    width: content.width
                    height: content.height
                    name: "AlertBanner"
                    fill: true
                    active: viewState.kind === "alert" && viewState.alertQueued && !viewState.alertUnlock
                    visible: !viewState.alertUnlock
                    identity: viewState.alertID
                    extra: ({ alertID: viewState.alertID })
                    model: root.model
                    metrics: viewState.metrics
                }
            }

            ContentPresence {
                objectName: "hubPresence"
                width: content.width
                height: content.height
                style: "content"
                shown: viewState.kind === "hub"
                ExpandedPages {
                    objectName: "expandedPages"
                    view: viewState
                    width: content.width
                    height: content.height
                }
            }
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
