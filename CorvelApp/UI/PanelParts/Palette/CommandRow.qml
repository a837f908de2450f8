import Quelby.Kit
import QtQuick

// One row of the command palette: its picture (an application's icon, or a
// glyph on a tile of its colour), title and subtitle, and at the right edge
// its verb, or "↩" while it is the selected row.
Rectangle {
    id: row
    property string title: ""
    property string subtitle: ""
    property string hint: ""
    property string symbol: ""
    property color tint: Colors.accent
    property string image: ""
    property bool isImage: false
    property bool selected: false

    implicitHeight: 36
    radius: 12
    color: selected ? Qt.rgba(1, 1, 1, 0.13) : "transparent"
    Accessible.role: Accessible.ListItem
    Accessible.name: title + ", " + subtitle

    Row {
        x: 8
        width: row.width - 16
        height: row.height
        spacing: 10

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            AppIconView {
                objectName: "rowAppIcon"
                visible: row.isImage
                icon: row.image
                size: 28
            }
            Rectangle {
                objectName: "rowTile"
                visible: !row.isImage
                anchors.fill: parent
                radius: 8
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.lighter(row.tint, 1.12) }
                    GradientStop { position: 1; color: row.tint }
                }
                SystemGlyph {
                    anchors.centerIn: parent
                    name: row.symbol
                    size: 13
                    weight: 600
                    color: Colors.on(row.tint)
                }
            }
        }

        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 28 - hintText.width - 2 * parent.spacing - 8
            Text {
                objectName: "rowTitle"
                width: parent.width
                text: row.title
                font: Typo.make(13.5, 600)
                color: Colors.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "rowSubtitle"
                width: parent.width
                text: row.subtitle
                font: Typo.small
                color: Colors.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Item { width: 8; height: 1 }

        Text {
            id: hintText
            objectName: "rowHint"
            anchors.verticalCenter: parent.verticalCenter
            text: row.selected ? "↩" : row.hint
            font: Typo.make(11.5, 600)
            color: row.selected ? Colors.label : Colors.tertiary
        }
    }
}
