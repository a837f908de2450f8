import Quelby.Kit
import QtQuick

// The shared-element space of the panel's root view. Pieces tagged alike
// ("lead", "trail", "title") in the closed panel, an open activity and a
// banner are one element on screen: when a change of presentation brings in
// a piece whose tag was showing elsewhere, the new piece glides from where the
// old one was and the old one glides to the new place as it fades, both with
// the curve of the change. capture() records where the tagged pieces are just
// before a change (the model announces it); arrivals during the change glide
// from there.
QtObject {
    id: space
    // The coordinate space of every frame.
    property Item root: null
    // The curve of the change under way.
    property motionCurve curve: Motion.morph
    // tag -> the MatchedGeometry showing it
    property var holders: ({})
    // tag -> {piece, frame} recorded by capture() for the change under way
    property var captured: ({})
    property bool capturing: false
    // Forgets the record once the event loop has turned.
    property Timer turn: Timer {
        interval: 0
        onTriggered: space.forget()
    }

    // Records the frames of the pieces on screen now. Within one turn of the
    // event loop the first record of a tag stands: a change can pass through
    // several presentations before the views settle.
    function capture() {
        const frames = capturing ? captured : {}
        for (const tag in holders) {
            if (frames[tag])
                continue
            const piece = holders[tag]
            const frame = piece ? piece.shownFrame() : null
            if (frame)
                frames[tag] = { piece: piece, frame: frame }
        }
        captured = frames
        if (!capturing) {
            capturing = true
            turn.restart()
        }
    }
    function forget() {
        captured = ({})
        capturing = false
    }

    // `piece` (a MatchedGeometry) starts showing its tag.
    function arrive(piece) {
        const tag = piece.tag
        holders[tag] = piece
        const before = captured[tag]
        if (!before || before.piece === piece)
            return
        // Only once: a second arrival of the same tag in this change starts afresh.
        delete captured[tag]
        piece.glideFrom(before.frame, before.piece, space.curve)
    }

    // `piece` no longer shows its tag (its view is gone).
    function leave(piece) {
        if (holders[piece.tag] === piece)
            delete holders[piece.tag]
    }
}
