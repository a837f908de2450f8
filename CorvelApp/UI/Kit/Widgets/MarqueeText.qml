import Quelby.Kit
import QtQuick

// One line of text that scrolls when it is wider than the view (and motion
// is not reduced), else it is cut with an ellipsis. Give it a width.
Item {
    id: root
    property string text: ""
    property real size: 13
    property int weight: 600
    property color color: Colors.label
    // Seconds since 1 January 2001; advanced by the frame clock while scrolling.
    property real time: 0

    readonly property font textFont: Typo.make(size, weight)
    readonly property real textWidth: Kit.marqueeWidth(text, size, weight)
    readonly property bool scrolling: Kit.marqueeScrolls(textWidth, width, Motion.reduced)
    readonly property real shift: scrolling ? Kit.marqueeShift(textWidth, Motion.factor, time) : 0
    readonly property bool leadingFade: scrolling && Kit.marqueeLeadingFade(textWidth, Motion.factor, time)

    implicitWidth: textWidth
    implicitHeight: Kit.marqueeHeight(size)
    clip: true

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    FrameAnimation {
        running: root.scrolling && root.visible
        onTriggered: root.time = Date.now() / 1000 - 978307200
    }

    Text {
        objectName: "marqueeStatic"
        visible: !root.scrolling
        width: root.width
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        font: root.textFont
        color: root.color
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.ignored: true
    }

    MarqueeStrip {
        objectName: "marqueeStrip"
        visible: root.scrolling
        anchors.fill: parent
        text: root.text
        font: root.textFont
        color: root.color
        textWidth: root.textWidth
        gap: 36
        shift: root.shift
        leadingFade: root.leadingFade
        Accessible.ignored: true
    }
}
