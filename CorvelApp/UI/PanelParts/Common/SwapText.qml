import Quelby.Kit
import QtQuick

// A text that cross-fades when its string changes: the old string leaves with
// the content transition's removal while the new one grows in. The same
// string again changes nothing.
Item {
    id: swap
    property string text: ""
    property font font: Typo.body
    property color color: Colors.label
    property int lines: 1
    readonly property string shownText: current.text
    readonly property bool truncated: current.truncated

    implicitWidth: current.implicitWidth
    implicitHeight: current.implicitHeight

    // The first string appears with the view, without a cross-fade.
    property bool ready: false
    Component.onCompleted: {
        current.text = text
        ready = true
    }
    onTextChanged: {
        if (!ready || current.text === text)
            return
        swapAnimation.stop()
        leaving.text = current.text
        leaving.opacity = 1
        leaving.scale = 1
        current.text = text
        current.opacity = swapAnimation.transition.fromOpacity
        current.scale = swapAnimation.transition.fromScale
        swapAnimation.start()
    }

    Text {
        id: leaving
        objectName: "swapLeaving"
        width: swap.width
        opacity: 0
        transformOrigin: Item.Left
        font: swap.font
        color: swap.color
        maximumLineCount: swap.lines
        wrapMode: swap.lines > 1 ? Text.Wrap : Text.NoWrap
        elide: Text.ElideRight
    }
    Text {
        id: current
        objectName: "swapCurrent"
        width: swap.width
        transformOrigin: Item.Left
        font: swap.font
        color: swap.color
        maximumLineCount: swap.lines
        wrapMode: swap.lines > 1 ? Text.Wrap : Text.NoWrap
        elide: Text.ElideRight
    }

    ParallelAnimation {
        id: swapAnimation
        readonly property motionTransition transition: Motion.content
        NumberAnimation { target: leaving; property: "opacity"; to: swapAnimation.transition.toOpacity; duration: swapAnimation.transition.remove.duration; easing: swapAnimation.transition.remove.easing }
        NumberAnimation { target: leaving; property: "scale"; to: swapAnimation.transition.toScale; duration: swapAnimation.transition.remove.duration; easing: swapAnimation.transition.remove.easing }
        NumberAnimation { target: current; property: "opacity"; to: 1; duration: swapAnimation.transition.insert.duration; easing: swapAnimation.transition.insert.easing }
        NumberAnimation { target: current; property: "scale"; to: 1; duration: swapAnimation.transition.insert.duration; easing: swapAnimation.transition.insert.easing }
        onFinished: leaving.opacity = 0
    }
}
