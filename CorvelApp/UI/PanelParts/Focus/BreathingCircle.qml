import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The break's breathing guide: a sun-coloured circle that grows for four
// seconds and shrinks for six (times the motion factor), in step with the
// wall clock so every guide on screen breathes together, beside the words
// "Breathe in" or "Breathe out". It redraws at most 30 times a second while
// shown; under reduced motion it rests at 0.85 and does not redraw.
Row {
    id: guide
    spacing: 14
    property bool live: true
    property real now: Date.now() / 1000
    readonly property point breath: ActivityKit.breathing(ActivityKit.referenceSeconds(now), Motion.factor,
                                                           Motion.reduced)
    readonly property bool inhaling: breath.y > 0
    Accessible.role: Accessible.Animation
    Accessible.name: qsTr("Breathing guide")

    FrameAnimation {
        running: guide.live && guide.visible && !Motion.reduced
        property real last: 0
        onTriggered: {
            const t = Date.now() / 1000
            if (t - last < 1 / 30 - 0.002)
                return
            last = t
            guide.now = t
        }
    }

    Item {
        objectName: "breathingCircle"
        width: 44
        height: 44
        anchors.verticalCenter: parent.verticalCenter
        scale: guide.breath.x
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Qt.rgba(Colors.sun.r, Colors.sun.g, Colors.sun.b, 0.22)
        }
        Rectangle {
            anchors.centerIn: parent
            width: parent.width * 0.32
            height: width
            radius: width / 2
            color: Qt.rgba(Colors.sun.r, Colors.sun.g, Colors.sun.b, 0.9)
        }
    }
    Item {
        width: 110
        height: words.implicitHeight
        anchors.verticalCenter: parent.verticalCenter
        SwapText {
            id: words
            objectName: "breathingWords"
            width: 110
            text: guide.inhaling ? qsTr("Breathe in") : qsTr("Breathe out")
            font: Typo.title
            color: Colors.label
            lines: 1
        }
    }
}
