import Quelby.Kit
import QtQuick

// Shows and hides its content with the panel's content transitions: "content"
// grows in from 94 % with a spring and shrinks out to 96 %; "exit" appears at
// once and leaves the same way. Under reduced motion both are plain fades.
// The content stays visible until its removal has played.
Item {
    id: root
    property bool shown: true
    property int style: PresenceStyle.Content
    readonly property motionTransition transition: style === PresenceStyle.Exit ? Motion.exit : Motion.content
    readonly property bool settled: !enter.running && !leave.running

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
    transformOrigin: Item.Top
    visible: shown || leave.running

    onShownChanged: {
        enter.stop()
        leave.stop()
        if (shown) {
            scale = transition.fromScale
            opacity = transition.fromOpacity
            enter.start()
        } else {
            leave.start()
        }
    }

    SequentialAnimation {
        id: enter
        PauseAnimation { duration: root.transition.insert.delay }
        ParallelAnimation {
            NumberAnimation { target: root; property: "scale"; to: 1; duration: root.transition.insert.duration; easing: root.transition.insert.easing }
            NumberAnimation { target: root; property: "opacity"; to: 1; duration: root.transition.insert.duration; easing: root.transition.insert.easing }
        }
    }
    ParallelAnimation {
        id: leave
        NumberAnimation { target: root; property: "scale"; to: root.transition.toScale; duration: root.transition.remove.duration; easing: root.transition.remove.easing }
        NumberAnimation { target: root; property: "opacity"; to: root.transition.toOpacity; duration: root.transition.remove.duration; easing: root.transition.remove.easing }
    }
}
