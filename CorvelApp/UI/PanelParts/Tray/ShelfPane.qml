pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The Tray's files: a header with the send and clear buttons while it holds
// files, and the area that takes dropped files and shows them as tiles.
// A drag over the area runs dragIn() (the page switches to its drop grid).
Item {
    id: pane
    property ShelfState shelf: null
    signal dragIn()

    readonly property bool empty: shelf === null || shelf.count === 0

    Flag { id: hovering }

    component SmallButton: PressStyle {
        id: button
        property string symbol: ""
        property string label: ""
        pressScale: 0.9
        sound: "tap"
        hoverEnabled: true
        implicitWidth: 24
        implicitHeight: 24
        Accessible.name: label
        HelpTip.visible: hovered
        HelpTip.text: label
        background: Rectangle {
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.14)
        }
        contentItem: Item {
            SystemGlyph {
                anchors.centerIn: parent
                name: button.symbol
                size: 11
                weight: 600
                color: Colors.label
            }
        }
    }

    Column {
        anchors.fill: parent
        spacing: 8

        PaneHeader {
            width: parent.width
            symbol: "tray.full.fill"
            title: "Files"
            tint: Colors.accent
            SmallButton {
                objectName: "sendButton"
                visible: !pane.empty && pane.shelf.canSend
                symbol: "airplayaudio"
                label: "Send with Bluetooth"
                onClicked: pane.shelf.send()
            }
            SmallButton {
                objectName: "clearButton"
                visible: !pane.empty
                symbol: "xmark"
                label: "Clear"
                onClicked: pane.shelf.clear()
            }
        }

        Item {
            id: area
            objectName: "filesArea"
            width: parent.width
            height: parent.height - 24 - 8

            Rectangle {
                objectName: "filesFill"
                anchors.fill: parent
                radius: 14
                color: hovering.on ? Qt.rgba(Colors.accent.r, Colors.accent.g, Colors.accent.b, 0.16) : Colors.fill3
            }
            DashedFrame {
                objectName: "filesBorder"
                anchors.fill: parent
                radius: 14
                lineWidth: 1.5
                dashed: pane.empty
                color: hovering.on ? Colors.accent : (pane.empty ? Qt.rgba(1, 1, 1, 0.2) : "transparent")
            }

            Column {
                objectName: "filesEmpty"
                anchors.centerIn: parent
                visible: pane.empty
                spacing: 5
                TapCounter { id: hoverTicks }
                SystemGlyph {
                    id: dropSymbol
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "arrow.down.doc.fill"
                    size: 20
                    weight: 600
                    color: Colors.secondary
                }
                SymbolBounce { target: dropSymbol; trigger: hoverTicks.count }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Drop files here"
                    font: Typo.row
                    color: Colors.label
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Drag out to any app"
                    font: Typo.small
                    color: Colors.secondary
                }
                Connections {
                    target: hovering
                    function onOnChanged() { hoverTicks.tap() }
                }
            }

            ListView {
                objectName: "filesList"
                anchors.fill: parent
                visible: !pane.empty
                orientation: ListView.Horizontal
                spacing: 8
                leftMargin: 10
                rightMargin: 10
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: pane.shelf ? pane.shelf.files : []
                delegate: ShelfTile {
                    required property url modelData
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    url: modelData
                    shelf: pane.shelf
                }
            }

            DropArea {
                objectName: "filesDrop"
                anchors.fill: parent
                keys: ["text/uri-list"]
                onEntered: {
                    hovering.on = true
                    pane.dragIn()
                }
                onExited: hovering.on = false
                onDropped: drop => {
                    hovering.on = false
                    for (const url of drop.urls)
                        pane.shelf.add([url])
                    drop.accept(Qt.CopyAction)
                }
            }
        }
    }
}
