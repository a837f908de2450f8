import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The frame of a live activity and of the alert banner: a leading region
// left of the notch, a trailing region right of it, a centre block under that
// row and a bottom block at the foot, laid out from the notch size alone.
// Each region reveals once, leading and trailing first, then centre, then
// bottom. (The bottom block is `footer`: Item already has a `bottom` anchor.)
Item {
    id: regions
    property corvelMetrics metrics
    // Height the leading content needs; 0 means no more than the notch.
    property real leadingHeight: 0
    // Centre the centre block between the top row and the bottom block.
    property bool centered: false
    property string spoken: ""
    // The root view overlays the hub button over the trailing corner.
    property bool reservesHubButton: false
    // The root view's shared-element space, and whether this activity is the
    // content presented: its leading piece is "lead", its trailing piece
    // "trail", its centre block `centreTag` ("" for none).
    property MatchSpace ns: null
    property bool presented: true
    property string centreTag: ""
    // What glides as the leading and trailing piece: the regions themselves
    // unless the activity names its visible glyph inside them.
    property Item leadTarget: leadingBox
    property Item trailTarget: trailingBox
    property alias leading: leadingBox.data
    property alias trailing: trailingBox.data
    property alias center: centreBox.data
    property alias footer: bottomBox.data

    readonly property size notch: metrics.notch
    readonly property real rowHeight: ActivityKit.rowHeight(notch, leadingHeight)
    readonly property real sideWidth: ActivityKit.sideWidth(notch)
    readonly property real trailingWidth: ActivityKit.trailingWidth(notch, reservesHubButton)
    readonly property real innerWidth: implicitWidth - 32
    // The tallest the leading piece may draw without leaving the row (with a
    // point of air): on a short notch a glyph larger than that is fitted to it.
    readonly property real leadingFit: Math.max(0, rowHeight - 2)
    readonly property point blocks: ActivityKit.blocks(notch, height, leadingHeight, centered,
                                                       centreBox.childrenRect.height, bottomBox.childrenRect.height)

    implicitWidth: ActivityKit.width(notch)
    Accessible.role: Accessible.Grouping
    Accessible.name: spoken

    Item {
        objectName: "leadingRegion"
        x: 16
        width: regions.sideWidth
        height: regions.rowHeight
        Item {
            id: leadingBox
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
    Item {
        objectName: "trailingRegion"
        x: 16 + regions.sideWidth + regions.notch.width
        width: regions.trailingWidth
        height: regions.notch.height
        Item {
            id: trailingBox
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
    Item {
        id: centreBox
        objectName: "centreRegion"
        x: 16
        y: regions.blocks.x
        width: regions.innerWidth
        height: childrenRect.height
    }
    Item {
        id: bottomBox
        objectName: "bottomRegion"
        x: 16
        y: regions.blocks.y
        width: regions.innerWidth
        height: childrenRect.height
    }

    resources: [
        MatchedGeometry { space: regions.ns; tag: "lead"; target: regions.leadTarget; active: regions.presented },
        MatchedGeometry { space: regions.ns; tag: "trail"; target: regions.trailTarget; active: regions.presented },
        MatchedGeometry {
            space: regions.ns
            tag: regions.centreTag
            target: centreBox
            active: regions.presented && regions.centreTag !== ""
        },
        CorvelReveal { target: leadingBox; delay: 0.04 },
        CorvelReveal { target: trailingBox; delay: 0.04 },
        CorvelReveal { target: centreBox; delay: 0.06; scales: true },
        CorvelReveal { target: bottomBox; delay: 0.08; scales: true }
    ]
}
