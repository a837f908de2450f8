import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The title and subtitle of an activity; the second line, with an optional
// status dot, shows only when there is a subtitle or a dot.
Column {
    id: block
    property string title: ""
    property string subtitle: ""
    property font titleFont: Typo.title
    property int subtitleLines: 1
    property var dot: null // a colour, or null for none
    readonly property bool hasDot: dot !== null && dot !== undefined

    spacing: 2

    SwapText {
        objectName: "activityTitle"
        width: block.width
        text: block.title
        font: block.titleFont
        color: Colors.label
        lines: 1
    }
    Row {
        objectName: "activitySecondLine"
        visible: block.subtitle !== "" || block.hasDot
        spacing: 6
        Rectangle {
            objectName: "activityDot"
            visible: block.hasDot
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: block.hasDot ? block.dot : "transparent"
        }
        SwapText {
            objectName: "activitySubtitle"
            width: block.width - (block.hasDot ? 13 : 0)
            text: block.subtitle
            font: Typo.body
            color: Colors.secondary
            lines: block.subtitleLines
        }
    }
}
