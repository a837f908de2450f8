import Quelby.Kit
import Quelby.Modules
import QtQuick

// The open panel's apps page: every installed application as a small tile
// in a scrolling grid of six columns, those that run first and marked with
// a dot, each with the unread badge its application announces. A tile opens
// the application's mini view in place of the grid.
Item {
    id: library
    property AppsHub hub: null
    property AppsState apps: null
    property MediaState media: null
    property AgentsState agents: null
    signal showAgents()

    readonly property bool showsMini: hub !== null && hub.selectedPath !== ""

    implicitHeight: 204

    MiniAppView {
        objectName: "miniView"
        visible: library.showsMini
        width: library.width
        hub: library.hub
        media: library.media
        agents: library.agents
        onShowAgents: library.showAgents()
    }

    Column {
        visible: !library.showsMini
        width: library.width

        Row {
            objectName: "appsHeader"
            width: parent.width
            height: 28
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("All Apps")
                font: Typo.row
                color: Colors.label
            }
            Text {
                objectName: "appsCount"
                anchors.verticalCenter: parent.verticalCenter
                text: (library.hub ? library.hub.catalog.count : 0) + " apps · " + (library.apps ? library.apps.count : 0) + " open"
                font: Typo.footnote
                color: Colors.secondary
            }
        }

        Item {
            width: parent.width
            height: 176
            GridView {
                id: grid
                objectName: "appsGrid"
                readonly property real gridWidth: 6 * 56 + 5 * 8
                x: (parent.width - gridWidth) / 2
                width: gridWidth + 8
                height: parent.height
                clip: true
                topMargin: 4
                bottomMargin: 14
                cellWidth: 64
                cellHeight: 40 + 2 + 13 + 2 + 4 + 6
                boundsBehavior: Flickable.StopAtBounds
                model: library.hub ? library.hub.library : null
                delegate: Column {
                    id: tile
                    required property int index
                    required property string name
                    required property string icon
                    required property bool running
                    required property string badge

                    objectName: "appTile" + index
                    width: 56
                    spacing: 2
                    Accessible.role: Accessible.Button
                    Accessible.name: name
                    AppIconView {
                        anchors.horizontalCenter: parent.horizontalCenter
                        icon: tile.icon
                        size: 40
                        // The unread badge over the icon's top-right corner.
                        Rectangle {
                            objectName: "unreadBadge"
                            visible: tile.badge !== ""
                            x: parent.width - width + 6
                            y: -4
                            height: 17
                            width: Math.max(17, badgeText.implicitWidth + 8)
                            radius: height / 2
                            color: Colors.coral
                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                text: tile.badge
                                font: Typo.make(10, 700, true)
                                color: Colors.ink
                            }
                        }
                    }
                    Text {
                        objectName: "appName"
                        width: 56
                        horizontalAlignment: Text.AlignHCenter
                        text: tile.name
                        font: Typo.make(10, 500)
                        color: tile.running ? Colors.label : Colors.secondary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Rectangle {
                        objectName: "appRunning"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 4
                        height: 4
                        radius: 2
                        color: tile.running ? Colors.label : "transparent"
                    }
                }
                // A tap on a tile opens its application's mini view.
                TapHandler {
                    objectName: "appsTap"
                    onTapped: point => {
                        const row = grid.indexAt(point.position.x + grid.contentX, point.position.y + grid.contentY)
                        if (row >= 0 && library.hub)
                            library.hub.openTile(row)
                    }
                }
            }
            // The lowest eighth fades into the panel's black.
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: parent.height * 0.12
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 1) }
                }
            }
        }
    }
}
