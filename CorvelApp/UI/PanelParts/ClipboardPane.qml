pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The clipboard half of the Tray page: the Record switch, then a notice
// (recording off, no clipboard, nothing copied yet) or the history, newest
// first. A click on a row pastes it into the application in front; rows
// drag out and have a menu (keep in the Tray, save to a folder, remove).
Item {
    id: pane
    property ClipboardState clipboard: null
    property ShelfState shelf: null

    readonly property bool recording: clipboard !== null && clipboard.recording
    readonly property int count: clipboard ? clipboard.items.count : 0
    // "off", "blocked", "empty" or "list".
    readonly property string content: !recording ? "off" : clipboard.blocked ? "blocked" : count === 0 ? "empty" : "list"

    // The menu of a row of this kind, in order.
    function actions(kind) {
        const fileLike = kind === ClipboardKind.Image || kind === ClipboardKind.Files
        if (!fileLike)
            return ["Remove"]
        return shelf !== null ? ["Keep in Tray", "Save to\u2026", "Remove"] : ["Save to\u2026", "Remove"]
    }
    function run(action, row) {
        if (action === "Keep in Tray")
            clipboard.keepAt(row, shelf)
        else if (action === "Save to\u2026")
            TrayParts.saveClipboardItem(clipboard, row)
        else if (action === "Remove")
            clipboard.removeAt(row)
    }

    Column {
        anchors.fill: parent
        spacing: 6

        PaneHeader {
            width: parent.width
            symbol: "doc.on.clipboard.fill"
            title: "Clipboard"
            tint: Colors.plum
            MiniToggle {
                objectName: "recordSwitch"
                on: pane.recording
                tint: Colors.green
                help: "Record what you copy"
                Accessible.name: "Record clipboard"
                onToggled: value => pane.clipboard.recording = value
            }
        }

        Column {
            objectName: "blockedNotice"
            visible: pane.content === "blocked"
            width: parent.width
            topPadding: 2
            spacing: 6
            Text {
                width: parent.width
                text: "No clipboard is available."
                font: Typo.row
                color: Colors.label
                wrapMode: Text.WordWrap
            }
            Text {
                width: parent.width
                text: "Quelby reads the clipboard of your desktop session; run it there, and what you copy shows up here."
                font: Typo.small
                color: Colors.secondary
                wrapMode: Text.WordWrap
            }
        }

        Text {
            objectName: "emptyNotice"
            visible: pane.content === "empty"
            width: parent.width
            topPadding: 2
            text: "Copy something and it shows up here."
            font: Typo.small
            color: Colors.secondary
            wrapMode: Text.WordWrap
        }

        Text {
            objectName: "offNotice"
            visible: pane.content === "off"
            width: parent.width
            topPadding: 2
            text: "Turn on Record to keep what you copy. Items stay in memory, passwords are skipped."
            font: Typo.small
            color: Colors.secondary
            wrapMode: Text.WordWrap
            maximumLineCount: 5
            elide: Text.ElideRight
        }

        Item {
            objectName: "historyFrame"
            visible: pane.content === "list"
            width: parent.width
            height: pane.height - 24 - 6
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: Colors.fill3
            }
            ListView {
                id: list
                objectName: "history"
                anchors.fill: parent
                clip: true
                spacing: 0
                boundsBehavior: Flickable.StopAtBounds
                model: pane.clipboard ? pane.clipboard.items : null
                delegate: Item {
                    id: row
                    required property int index
                    required property string itemId
                    required property int kind
                    required property string line
                    required property url firstFile

                    objectName: "historyRow" + index
                    width: list.width
                    height: 32
                    Accessible.name: line

                    PressStyle {
                        id: press
                        anchors.fill: parent
                        pressScale: 0.98
                        sound: "tap"
                        hoverEnabled: true
                        HelpTip.visible: hovered
                        HelpTip.text: "Paste into the app in front"
                        onClicked: pane.clipboard.pasteAt(row.index)
                        contentItem: Item {}
                        Row {
                            anchors.fill: parent
                            leftPadding: 10
                            rightPadding: 10
                            spacing: 8
                            Item {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 22
                                height: 22
                                ClipboardThumbnail {
                                    objectName: "rowThumbnail"
                                    anchors.fill: parent
                                    visible: row.kind === ClipboardKind.Image
                                    clipboard: pane.clipboard
                                    itemId: row.itemId
                                    radius: 5
                                }
                                Image {
                                    id: fileIcon
                                    objectName: "rowFileIcon"
                                    readonly property string identifier: row.kind === ClipboardKind.Files ? TrayParts.fileIcon(row.firstFile) : ""
                                    anchors.fill: parent
                                    visible: identifier !== "" && status === Image.Ready
                                    source: identifier !== "" ? Kit.iconSource(identifier, 22) : ""
                                    sourceSize.width: Kit.iconPixelSize(22)
                                    sourceSize.height: Kit.iconPixelSize(22)
                                    fillMode: Image.PreserveAspectFit
                                    smooth: true
                                }
                                SystemGlyph {
                                    objectName: "rowGlyph"
                                    anchors.centerIn: parent
                                    visible: row.kind === ClipboardKind.Text || row.kind === ClipboardKind.Link
                                             || (row.kind === ClipboardKind.Files && !fileIcon.visible)
                                    name: row.kind === ClipboardKind.Link ? "link"
                                          : row.kind === ClipboardKind.Files ? "doc.fill" : "text.alignleft"
                                    size: 11
                                    weight: 600
                                    color: row.kind === ClipboardKind.Link ? Colors.accent : Colors.secondary
                                }
                            }
                            Text {
                                objectName: "rowText"
                                anchors.verticalCenter: parent.verticalCenter
                                width: row.width - 20 - 22 - 8 - 4
                                text: row.line
                                font: Typo.body
                                color: Colors.label
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: {
                            const titles = pane.actions(row.kind)
                            const chosen = TrayParts.chooseAction(titles)
                            if (chosen >= 0)
                                pane.run(titles[chosen], row.index)
                        }
                    }
                    DragHandler {
                        target: null
                        onActiveChanged: if (active) TrayParts.dragClipboardItem(row, pane.clipboard, row.index)
                    }
                }
            }
        }
    }
}
