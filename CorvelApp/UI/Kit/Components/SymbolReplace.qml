import Quelby.Kit
import QtQuick

// A glyph whose name changes with the replace effect: the old symbol shrinks
// and fades while the new one grows in (a plain cross-fade under reduced motion).
Item {
    id: root
    property string name: ""
    property real size: 13
    property int weight: 400
    property color color: Colors.label

    implicitWidth: front.implicitWidth
    implicitHeight: front.implicitHeight

    onNameChanged: {
        back.name = front.name
        back.opacity = 1
        back.scale = 1
        front.name = name
        swap.restart()
    }

    SystemGlyph { id: back; anchors.centerIn: parent; size: root.size; weight: root.weight; color: root.color; opacity: 0 }
    SystemGlyph { id: front; objectName: "replaceFront"; anchors.centerIn: parent; name: root.name; size: root.size; weight: root.weight; color: root.color }

    ParallelAnimation {
        id: swap
        NumberAnimation { target: back; property: "opacity"; to: 0; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
        NumberAnimation { target: back; property: "scale"; to: Motion.reduced ? 1 : 0.6; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
        NumberAnimation { target: front; property: "opacity"; from: 0; to: 1; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
        NumberAnimation { target: front; property: "scale"; from: Motion.reduced ? 1 : 0.6; to: 1; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
    }
}
