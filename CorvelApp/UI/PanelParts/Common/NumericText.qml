import Quelby.Kit
import QtQuick

// A clock or count whose changing text rolls: the old text slides out and
// fades while the new one slides in from the other side (downwards when
// `countsDown`), with the snappy curve; under reduced motion they only
// cross-fade. One line at its own size.
Item {
    id: root
    property string text: ""
    property font font: Typo.time
    property color color: Colors.label
    property bool countsDown: true
    readonly property string shownText: current.text

    implicitWidth: current.implicitWidth
    implicitHeight: current.implicitHeight

    property bool ready: false
    Component.onCompleted: {
        current.text = text
        ready = true
    }
    onTextChanged: {
        if (!ready || current.text === text)
            return
        roll.stop()
        const travel = Motion.reduced ? 0 : implicitHeight * 0.45 * (countsDown ? 1 : -1)
        leaving.text = current.text
        leaving.y = 0
        leaving.opacity = 1
        current.text = text
        current.y = -travel
        current.opacity = 0
        leaveMove.to = travel
        roll.start()
    }

    Text {
        id: leaving
        objectName: "numericLeaving"
        anchors.right: parent.right
        opacity: 0
        font: root.font
        color: root.color
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
    Text {
        id: current
        objectName: "numericCurrent"
        anchors.right: parent.right
        font: root.font
        color: root.color
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
    ParallelAnimation {
        id: roll
        MotionAnimation { id: leaveMove; target: leaving; property: "y"; curve: Motion.snappy }
        MotionAnimation { target: leaving; property: "opacity"; to: 0; curve: Motion.snappy }
        MotionAnimation { target: current; property: "y"; to: 0; curve: Motion.snappy }
        MotionAnimation { target: current; property: "opacity"; to: 1; curve: Motion.snappy }
    }
}
