import Quelby.Kit
import QtQuick

// A named system glyph at a font size and weight (100 ... 900) in `color`.
// "bluetooth" is drawn as the rune; other names come from the glyph table,
// and an unknown name draws nothing.
Item {
    id: glyph
    property string name: ""
    property real size: 13
    property int weight: 400
    property color color: Colors.label

    readonly property bool isRune: name === "bluetooth"
    readonly property real box: Kit.glyphBox(size)
    readonly property size runeFrame: Kit.bluetoothFrame(size)

    implicitWidth: isRune ? runeFrame.width : box
    implicitHeight: isRune ? runeFrame.height : box

    Image {
        objectName: "glyphImage"
        anchors.fill: parent
        visible: !glyph.isRune
        source: glyph.isRune ? "" : Kit.glyphSource(glyph.name, glyph.color, glyph.weight)
        sourceSize.width: Math.ceil(glyph.box * 3)
        sourceSize.height: Math.ceil(glyph.box * 3)
        smooth: true
        mipmap: true
        fillMode: Image.PreserveAspectFit
    }
    BluetoothShape {
        objectName: "glyphRune"
        anchors.fill: parent
        visible: glyph.isRune
        lineWidth: Kit.bluetoothLineWidth(glyph.size)
        color: glyph.color
    }
}
