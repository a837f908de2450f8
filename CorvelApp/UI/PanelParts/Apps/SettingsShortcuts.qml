pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import QtQuick

// The settings app's card: tiles that open its panes directly, three to a
// row; on a desktop whose settings app is unknown, a line saying so.
Item {
    id: shortcuts
    property AppsHub hub: null
    readonly property var panes: hub ? hub.settingsPanes : []

    implicitHeight: panes.length > 0 ? grid.height : empty.implicitHeight

    Grid {
        id: grid
        objectName: "settingsGrid"
        visible: shortcuts.panes.length > 0
        width: shortcuts.width
        columns: 3
        columnSpacing: 6
        rowSpacing: 6
        readonly property real tileWidth: (width - 2 * columnSpacing) / 3

        Repeater {
            model: shortcuts.panes
            delegate: PressStyle {
                id: tile
                required property var modelData
                required property int index
                objectName: "settingsTile" + index
                pressScale: 0.96
                sound: "tap"
                width: grid.tileWidth
                height: 28
                Accessible.name: modelData.title
                onClicked: shortcuts.hub.openSettingsPane(tile.modelData.row)
                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.1)
                }
                contentItem: Row {
                    leftPadding: 10
                    rightPadding: 10
                    spacing: 6
                    SystemGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        name: tile.modelData.symbol
                        size: 11
                        weight: 600
                    }
                    Text {
                        objectName: "settingsTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: tile.width - 20 - 6 - 16
                        text: tile.modelData.title
                        font: Typo.make(11.5, 600)
                        color: Colors.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }
    }

    Text {
        id: empty
        objectName: "settingsUnknown"
        visible: shortcuts.panes.length === 0
        width: shortcuts.width
        text: qsTr("This desktop's settings panes cannot be opened from here. Open the app to change its settings.")
        wrapMode: Text.WordWrap
        font: Typo.body
        color: Colors.secondary
    }
}
