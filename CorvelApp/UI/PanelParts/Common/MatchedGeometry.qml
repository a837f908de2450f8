import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// Ties `target` to a tag of a MatchSpace: while `active` (its content is the
// one presented) it shows the tag, and a change that brings it in makes it
// glide from the frame the tag had before; handing the tag on makes it glide
// towards the new frame while its content fades. The glide is a scale about
// the centre and a move, animated back to rest (or out) with the change's
// curve; at rest the target carries no transform at all.
QtObject {
    id: match
    property MatchSpace space: null
    property string tag: ""
    property Item target: null
    property bool active: false
    readonly property bool gliding: glide.running
    default property list<QtObject> parts

    // The target's frame in the space, as drawn now; null when nothing shows.
    function shownFrame() {
        if (!space || !space.root || !target || !target.visible || target.width <= 0 || target.height <= 0)
            return null
        return target.mapToItem(space.root, 0, 0, target.width, target.height)
    }
    // The frame the target rests at, without its glide.
    function restingFrame() {
        detach()
        return shownFrame()
    }

    // Starts from `from` (a frame in the space) and comes to rest; `previous`
    // (the piece that showed the tag) glides here at the same time.
    function glideFrom(from, previous, curve) {
        pending = { from: from, previous: previous, curve: curve }
        // The new content lays itself out first.
        later.restart()
    }
    property var pending: null
    function startGlide() {
        const p = pending
        pending = null
        if (!p)
            return
        const to = restingFrame()
        if (!to)
            return
        if (p.previous && p.previous !== match && !p.previous.active)
            p.previous.glideAway(to, p.curve)
        place(p.from, to)
        run(0, 0, 1, p.curve, true)
    }
    // Leaves from where it rests towards `to`, for its content's exit.
    function glideAway(to, curve) {
        const from = restingFrame()
        if (!from)
            return
        attach()
        const offset = offsetTo(to, from)
        run(offset.x, offset.y, offset.scale, curve, false)
    }

    // The move and scale in the target's own units that draw `at` over `rest`.
    function offsetTo(at, rest) {
        const k = Math.max(0.25, Math.min(4, at.height / rest.height))
        // Frames are in the space's units; the target's may be scaled.
        const unit = target.width > 0 ? rest.width / target.width : 1
        return {
            x: (at.x + at.width / 2 - (rest.x + rest.width / 2)) / unit,
            y: (at.y + at.height / 2 - (rest.y + rest.height / 2)) / unit,
            scale: k
        }
    }
    function place(at, rest) {
        attach()
        const offset = offsetTo(at, rest)
        mover.x = offset.x
        mover.y = offset.y
        sizer.xScale = offset.scale
        sizer.yScale = offset.scale
    }
    function run(x, y, scale, curve, settles) {
        glide.stop()
        glide.settles = settles
        moveX.curve = curve
        moveY.curve = curve
        scaleX.curve = curve
        scaleY.curve = curve
        moveX.to = x
        moveY.to = y
        scaleX.to = scale
        scaleY.to = scale
        glide.start()
    }

    // The item that carries the glide's transforms while it glides.
    property Item carrier: null
    function attach() {
        if (carrier === target)
            return
        detach()
        carrier = target
        if (carrier)
            ActivityKit.setTransforms(carrier, [sizer, mover])
    }
    function detach() {
        glide.stop()
        mover.x = 0
        mover.y = 0
        sizer.xScale = 1
        sizer.yScale = 1
        if (carrier)
            ActivityKit.setTransforms(carrier, [])
        carrier = null
    }

    // Shown again: at rest unless the change brings a glide.
    function arrive() {
        detach()
        if (active && space && tag !== "" && target)
            space.arrive(match)
    }
    onActiveChanged: if (active) arrive()
    onSpaceChanged: if (active) arrive()
    onTagChanged: if (active) arrive()
    onTargetChanged: detach()
    Component.onCompleted: if (active) arrive()
    Component.onDestruction: if (space) space.leave(match)

    parts: [
        Scale {
            id: sizer
            origin.x: match.carrier ? match.carrier.width / 2 : 0
            origin.y: match.carrier ? match.carrier.height / 2 : 0
        },
        Translate { id: mover },
        Timer {
            id: later
            interval: 0
            onTriggered: match.startGlide()
        },
        ParallelAnimation {
            id: glide
            // A glide into place ends at rest, without transforms; one out stays where it went.
            property bool settles: true
            MotionAnimation { id: moveX; target: mover; property: "x" }
            MotionAnimation { id: moveY; target: mover; property: "y" }
            MotionAnimation { id: scaleX; target: sizer; property: "xScale" }
            MotionAnimation { id: scaleY; target: sizer; property: "yScale" }
            onFinished: if (settles) match.detach()
        }
    ]
}
