import QtQuick
import Quelby.PanelParts

// The frame of one piece a PartPieceView makes: it carries what every piece
// reads (handed in by the view) and takes the size of the view it holds.
Item {
    property partPiece piece
    property PanelPartModel source: null
    property bool live: true
    property real now: 0
    property real maxWidth: Infinity
    property Component plant: null

    implicitWidth: children.length > 0 ? children[0].width : 0
    implicitHeight: children.length > 0 ? children[0].height : 0
    width: implicitWidth
    height: implicitHeight
}
