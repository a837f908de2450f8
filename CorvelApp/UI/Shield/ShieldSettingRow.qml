import Quelby.Kit
import QtQuick

// A settings row: the title over its optional detail on the leading side, the
// trailing control (the row's children) on the other, 14 apart.
Item {
    id: row
    property string title: ""
    property string detail: ""
    default property alias trailing: slot.data

    implicitHeight: Math.max(texts.implicitHeight, slot.childrenRect.height) + 4

    Column {
        id: texts
        y: 2
        width: row.width - slot.width - 26
        spacing: 2
        Text {
            objectName: "rowTitle"
            width: parent.width
            text: row.title
            font: Typo.make(13.5, 600)
            color: Colors.label
        }
        Text {
            objectName: "rowDetail"
            visible: row.detail !== ""
            width: parent.width
            text: row.detail
            font: Typo.make(12, 400)
            color: Colors.secondary
            wrapMode: Text.WordWrap
        }
    }
    Item {
        id: slot
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
