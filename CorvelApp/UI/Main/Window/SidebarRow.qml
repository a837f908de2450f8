import Quelby.Kit
import Quelby.Main
import QtQuick

// One section of the sidebar: its coloured tile and title, highlighted while
// shown; a click selects it. Account comes after a gap.
Item {
    id: row
    required property MainContext context
    property int section: MainSection.Home

    readonly property bool selected: context.section === section
    readonly property real gap: section === MainSection.Account ? 14 : 0
    readonly property color tile: context.tileColor(section)
    objectName: "sidebarRow" + row.context.title(section)
    implicitHeight: gap + 30

    PressStyle {
        id: button
        objectName: "sidebarButton" + row.context.title(row.section)
        y: row.gap
        width: row.width
        height: 30
        pressScale: 0.98
        Accessible.name: row.context.title(row.section)
        Accessible.role: Accessible.PageTab
        Accessible.selected: row.selected
        onClicked: row.context.select(row.section)

        background: Rectangle {
            radius: 7
            color: row.selected ? Qt.rgba(1, 1, 1, 0.11) : "transparent"
            antialiasing: true
        }
        contentItem: Item {
            Row {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 9
                Rectangle {
                    objectName: "sectionTile"
                    width: 22
                    height: 22
                    radius: 6
                    antialiasing: true
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(row.tile.r, row.tile.g, row.tile.b, 0.95) }
                        GradientStop { position: 1; color: row.tile }
                    }
                    SystemGlyph {
                        anchors.centerIn: parent
                        name: row.context.symbol(row.section)
                        size: 11.5
                        weight: 600
                        color: "white"
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.context.title(row.section)
                    font: Typo.make(13, 400)
                    color: Ink.text
                    maximumLineCount: 1
                }
            }
        }
    }
}
