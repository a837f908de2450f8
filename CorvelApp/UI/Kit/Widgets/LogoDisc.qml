import Quelby.Kit
import QtQuick
import QtQuick.Shapes

// A round picture: an application icon enlarged so its body fills the disc,
// artwork filling it, or a brand logo (full-bleed, or at 62 % on a light grey
// disc); with a status ring while an agent works, waits or is done. A brand
// named by `brandKey` shows its logo (its monogram until the logo is at hand).
Item {
    id: root
    property int kind: DiscKind.Artwork
    property string image: ""       // icon identifier or URL
    property bool fullBleed: false  // brand logos drawn edge to edge
    property string brandKey: ""    // a brand's logo key, for kind Brand
    property string brandName: ""   // the brand's name, for its monogram
    property real diameter: 28
    property int status: AgentStatus.None
    property color ringTint: Colors.accent

    implicitWidth: diameter
    implicitHeight: diameter
    Accessible.ignored: true

    readonly property bool isBrand: kind === DiscKind.Brand && brandKey !== ""
    readonly property bool bleeds: isBrand ? brandGlyph.fullBleed : fullBleed
    readonly property bool isUrl: /^[a-z]+:\/\//.test(image) || image.startsWith("qrc:") || image.startsWith("file:")

    Rectangle {
        objectName: "brandBackdrop"
        anchors.fill: parent
        visible: root.kind === DiscKind.Brand && !root.bleeds
        radius: width / 2
        color: Qt.rgba(0.94, 0.94, 0.94, 1)
    }
    BrandGlyph {
        id: brandGlyph
        objectName: "brandGlyph"
        anchors.centerIn: parent
        visible: root.isBrand
        key: root.isBrand ? root.brandKey : ""
        name: root.brandName
        fill: fullBleed
        width: fullBleed ? root.diameter : root.diameter * Kit.brandFraction()
        height: width
        radius: fullBleed ? width / 2 : 0
    }
    RoundedImage {
        objectName: "logoImage"
        visible: !root.isBrand
        readonly property bool inset: root.kind === DiscKind.Brand && !root.fullBleed
        anchors.centerIn: parent
        width: inset ? root.diameter * Kit.brandFraction() : root.diameter
        height: width
        radius: inset ? 0 : width / 2
        crop: !inset
        contentScale: root.kind === DiscKind.AppIcon ? Kit.appIconScale() : 1
        source: root.isBrand || root.image === "" ? ""
            : root.isUrl ? root.image
            : Kit.iconSource(root.image, root.kind === DiscKind.AppIcon ? Kit.appIconPoints(root.diameter) : root.diameter)
    }

    // The agent status ring: a spinning arc while working, a pulsing ring
    // while waiting for input, a closed ring when done.
    Shape {
        id: ring
        objectName: "statusRing"
        anchors.fill: parent
        visible: Kit.showsRing(root.status)
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: root.ringTint
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.diameter / 2
                centerY: root.diameter / 2
                radiusX: root.diameter / 2 - 1
                radiusY: root.diameter / 2 - 1
                startAngle: -90
                sweepAngle: root.status === AgentStatus.Working ? 270 : 360
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: Motion.ms(1.2)
            loops: Animation.Infinite
            running: ring.visible && root.status === AgentStatus.Working && !Motion.reduced
        }
    }
    SymbolPulse { target: ring; active: ring.visible && root.status === AgentStatus.NeedsInput }
}
