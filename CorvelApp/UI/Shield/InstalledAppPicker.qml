pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Shield
import QtQuick
import QtQuick.Controls as Controls

// The installed applications in a searchable grid below the editor's apps
// row: a tap adds an app to the list being edited or takes it out again.
Rectangle {
    id: picker
    property RuleDraft draft: null
    readonly property InstalledAppsModel apps: apps

    implicitHeight: body.implicitHeight + 20
    radius: 12
    color: Qt.rgba(1, 1, 1, 0.04)

    InstalledAppsModel {
        id: apps
        objectName: "installedApps"
        draft: picker.draft
    }
    Component.onCompleted: apps.load()
    onDraftChanged: apps.load()

    Column {
        id: body
        x: 10
        y: 10
        width: picker.width - 20
        spacing: 8

        Rectangle {
            width: body.width
            height: 32
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.07)
            SystemGlyph {
                id: lens
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "magnifyingglass"
                size: 12
                weight: 600
                color: Colors.tertiary
            }
            TextInput {
                id: search
                objectName: "appSearch"
                anchors.left: lens.right
                anchors.leftMargin: 8
                anchors.right: trailing.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: picker.draft ? picker.draft.query : ""
                font: Typo.make(13, 400)
                color: Colors.label
                clip: true
                onTextEdited: if (picker.draft) picker.draft.query = text
                Text {
                    visible: search.text === ""
                    text: qsTr("Search your apps")
                    font: search.font
                    color: Colors.tertiary
                }
            }
            Item {
                id: trailing
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: apps.loading ? 16 : countText.implicitWidth
                height: 16
                Controls.BusyIndicator {
                    objectName: "appsLoading"
                    anchors.fill: parent
                    visible: apps.loading
                    running: apps.loading
                }
                Text {
                    id: countText
                    objectName: "appsCount"
                    visible: !apps.loading
                    anchors.verticalCenter: parent.verticalCenter
                    text: apps.count + " apps"
                    font: Typo.make(11.5, 400)
                    color: Colors.tertiary
                }
            }
        }
        GridView {
            id: grid
            objectName: "appsGrid"
            width: body.width
            height: 220
            clip: true
            topMargin: 2
            bottomMargin: 2
            readonly property int columns: Math.max(1, Math.floor((width + 8) / 158))
            cellWidth: width / columns
            cellHeight: 42
            model: apps
            Controls.ScrollBar.vertical: Controls.ScrollBar {}
            delegate: Item {
                id: cell
                required property string bundle
                required property string name
                required property string icon
                required property bool selected
                width: grid.cellWidth
                height: grid.cellHeight
                PressStyle {
                    objectName: "appCell"
                    anchors.fill: parent
                    anchors.rightMargin: 8
                    anchors.bottomMargin: 8
                    pressScale: 0.97
                    Accessible.name: cell.name + ", " + (cell.selected ? qsTr("blocked") : qsTr("not blocked"))
                    background: Rectangle {
                        radius: 10
                        color: cell.selected ? Colors.lime : Qt.rgba(1, 1, 1, 0.07)
                    }
                    contentItem: Row {
                        leftPadding: 10
                        rightPadding: 10
                        spacing: 8
                        AppIconView {
                            anchors.verticalCenter: parent.verticalCenter
                            icon: cell.icon
                            size: 22
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 22 - 13 - 2 * parent.spacing - parent.leftPadding - parent.rightPadding
                            text: cell.name
                            font: Typo.make(12.5, 600)
                            color: cell.selected ? Colors.ink : Colors.label
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        SystemGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            name: cell.selected ? "checkmark.circle.fill" : "plus.circle"
                            size: 13
                            color: cell.selected ? Colors.ink : Colors.tertiary
                        }
                    }
                    onClicked: if (picker.draft) picker.draft.toggleApp(cell.bundle)
                }
            }
        }
    }
}
