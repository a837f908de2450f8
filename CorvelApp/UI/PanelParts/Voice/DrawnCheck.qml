import Quelby.Kit
import Quelby.PanelParts
import QtQuick
import QtQuick.Shapes

// The answer's check: a green disc growing from nothing and a black check
// mark drawn from its start to its end, each time it comes on screen; under
// reduced motion it fades in already drawn.
Item {
    id: check
    property real circle: 0
    property real progress: 0
    readonly property var points: VoiceLook.checkPoints(18, 18, progress)

    width: 18
    height: 18
    opacity: Motion.reduced ? circle : 1

    Rectangle {
        objectName: "checkDisc"
        anchors.fill: parent
        radius: 9
        color: Qt.rgba(52 / 255, 211 / 255, 153 / 255, 1)
        scale: check.circle
    }
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.rgba(0, 0, 0, 0.85)
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            miterLimit: 10
            PathPolyline { path: check.points }
        }
    }
    ParallelAnimation {
        id: fadeIn
        NumberAnimation { target: check; property: "circle"; to: 1; duration: VoiceLook.ease(0.25, true).duration; easing: VoiceLook.ease(0.25, true).easing }
        NumberAnimation { target: check; property: "progress"; to: 1; duration: VoiceLook.ease(0.25, true).duration; easing: VoiceLook.ease(0.25, true).easing }
    }
    ParallelAnimation {
        id: draw
        NumberAnimation { target: check; property: "circle"; to: 1; duration: VoiceLook.spring(0.3, 0.7).duration; easing: VoiceLook.spring(0.3, 0.7).easing }
        SequentialAnimation {
            PauseAnimation { duration: 100 }
            NumberAnimation { target: check; property: "progress"; to: 1; duration: 450; easing.type: Easing.InOutQuad }
        }
    }
    // Plays again each time the check is shown anew.
    function play() {
        fadeIn.stop()
        draw.stop()
        circle = 0
        progress = 0
        if (Motion.reduced)
            fadeIn.start()
        else
            draw.start()
    }
    Component.onCompleted: play()
}
