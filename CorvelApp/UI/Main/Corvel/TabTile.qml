import Quelby.Kit
import Quelby.PanelViews
import QtQuick

// The look of one page in the editor: its symbol over its title on a
// 64 x 56 rounded tile; shared by the switcher, the Hidden tray and the drag image.
Rectangle {
    id: tile
    property int page: 0
    property string title: ""

    width: 64
    height: 56
    radius: 14
    color: Qt.rgba(1, 1, 1, 0.1)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.08)
    antialiasing: true

    Column {
        anchors.centerIn: parent
        spacing: 4
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: icon.implicitWidth
            height: 20
            PageIcon {
                id: icon
                anchors.centerIn: parent
                page: tile.page
                size: 16
                color: Colors.label
            }
        }
        Text {
            objectName: "tileTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.title
            font: Typo.make(10.5, 600)
            color: Colors.label
            maximumLineCount: 1
        }
    }
}
