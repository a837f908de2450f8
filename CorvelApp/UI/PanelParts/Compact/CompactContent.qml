import QtQuick
import Quelby.Kit
import Quelby.Panel
import Quelby.PanelParts

// The closed panel's content: a glyph hugging the notch on the left and a
// short readout hugging it on the right, each for one of the model's compact
// sides, in a frame of two wings and the notch.
Item {
    id: root
    property CorvelModel model: null
    property corvelMetrics metrics: parts.metrics
    // Whether the pieces' clocks run (tests stop them); also whether this
    // content is the one presented, for the shared-element glide.
    property bool live: true
    property MatchSpace ns: null
    readonly property CompactContentModel parts: parts
    readonly property real wing: parts.wing
    readonly property size notch: metrics.notch

    implicitWidth: parts.contentWidth(wing, notch)
    implicitHeight: notch.height

    CompactContentModel {
        id: parts
        model: root.model
    }

    function fit(pieceHeight) {
        return pieceHeight > 0 ? Math.min(1, Math.max(0, notch.height - 2) / pieceHeight) : 1
    }

    resources: [
        MatchedGeometry { space: root.ns; tag: leadingPiece.matchTag; target: leadingPiece; active: root.live },
        MatchedGeometry { space: root.ns; tag: trailingPiece.matchTag; target: trailingPiece; active: root.live }
    ]

    Row {
        anchors.centerIn: parent
        spacing: 0
        Item {
            objectName: "compactLeadingFrame"
            width: parts.wingFrame(root.wing)
            height: root.notch.height
            PartPieceView {
                id: leadingPiece
                objectName: "compactLeading"
                matchTag: "lead"
                anchors.right: parent.right
                // Glyphs taller than a short notch are fitted to it, with a point of air.
                transformOrigin: Item.Right
                scale: root.fit(height)
                anchors.verticalCenter: parent.verticalCenter
                piece: parts.leading
                source: parts
                live: root.live
            }
        }
        Item {
            objectName: "compactNotchGap"
            width: parts.notchGap(root.notch)
            height: root.notch.height
        }
        Item {
            objectName: "compactTrailingFrame"
            width: parts.wingFrame(root.wing)
            height: root.notch.height
            PartPieceView {
                id: trailingPiece
                objectName: "compactTrailing"
                matchTag: "trail"
                anchors.left: parent.left
                transformOrigin: Item.Left
                scale: root.fit(height)
                anchors.verticalCenter: parent.verticalCenter
                maxWidth: parent.width
                piece: parts.trailing
                source: parts
                live: root.live
            }
        }
    }
}
