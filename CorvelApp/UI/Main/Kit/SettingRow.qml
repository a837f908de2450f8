import Quelby.Kit
import Quelby.Main
import QtQuick

// A settings row: the title over its optional detail, and the row's own
// control (its children) on the trailing side, at least 12 apart.
Item {
    id: row
    property string title: ""
    property string detail: ""
    default property alias trailing: slot.data

    implicitHeight: Math.max(texts.implicitHeight, slot.height) + 4

    Column {
        id: texts
        y: 2
        width: Math.max(0, row.width - slot.width - (slot.width > 0 ? 14 + 12 : 0))
        spacing: 2
        Text {
            objectName: "rowTitle"
            width: parent.width
            text: row.title
            font: Typo.make(13.5, 600)
            color: Ink.text
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "rowDetail"
            visible: row.detail !== ""
            width: parent.width
            text: row.detail
            font: Typo.make(12, 400)
            color: Ink.dim
            wrapMode: Text.WordWrap
        }
    }
    Item {
        id: slot
        objectName: "rowTrailing"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
