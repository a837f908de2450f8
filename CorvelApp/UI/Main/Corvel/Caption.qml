import Quelby.Kit
import QtQuick

// The title-and-hint line that opens each block of a section editor, 16 high.
Item {
    id: caption
    property string title: ""
    property string hint: ""
    property color color: Colors.label

    implicitWidth: titleText.implicitWidth + 8 + hintText.implicitWidth
    implicitHeight: 16
    height: 16

    Text {
        id: titleText
        objectName: "captionTitle"
        anchors.verticalCenter: parent.verticalCenter
        text: caption.title
        font: Typo.make(12, 600)
        color: caption.color
    }
    Text {
        id: hintText
        objectName: "captionHint"
        anchors.verticalCenter: parent.verticalCenter
        x: titleText.width + 8
        width: Math.max(0, Math.min(implicitWidth, caption.width - x))
        text: caption.hint
        font: Typo.make(11, 500)
        color: Colors.secondary
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
