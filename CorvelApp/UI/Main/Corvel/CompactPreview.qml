import Quelby.Kit
import Quelby.PanelViews
import QtQuick

// The closed panel as the configuration lays out its wings, at the size the
// real panel has around this notch: the panel's own outline with a sample of
// each wing's source. `left` and `right` are the sources the wings resolve to.
Item {
    id: preview
    objectName: "compactPreview"
    property size notch: Qt.size(190, 24)
    property string leftSource: ""
    property string rightSource: ""

    readonly property real w: notch.width + 108
    readonly property real h: notch.height

    width: w
    height: notch.height + 2
    enabled: false
    Accessible.ignored: true

    PanelShape {
        objectName: "compactBody"
        width: preview.width
        height: preview.h
        bodyWidth: preview.w
        bodyHeight: preview.h
        radius: preview.h * 0.5
        shoulder: 6
        fill: "black"
    }
    PanelShape {
        objectName: "compactOutline"
        width: preview.width
        height: preview.h
        bodyWidth: preview.w
        bodyHeight: preview.h
        radius: preview.h * 0.5
        shoulder: 6
        outlineOnly: true
        stroke: Qt.rgba(Colors.accent.r, Colors.accent.g, Colors.accent.b, 0.35)
        lineWidth: 1
    }
    Row {
        width: preview.w
        height: preview.h
        Item {
            width: 48
            height: preview.h
            SampleGlyph {
                objectName: "leftWing"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                source: preview.leftSource
            }
        }
        Item {
            width: preview.notch.width + 12
            height: preview.h
        }
        Item {
            width: 48
            height: preview.h
            SampleGlyph {
                objectName: "rightWing"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                source: preview.rightSource
                trailing: true
            }
        }
    }
}
