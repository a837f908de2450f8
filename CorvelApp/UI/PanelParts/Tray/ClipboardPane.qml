pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick
import QtQuick.Controls as Controls

// The clipboard half of the Tray page: the Record switch, then a notice
// (recording off, no clipboard, nothing copied yet) or the history, newest
// first. A click on a row pastes it into the application in front; rows
// drag out and have a menu (keep in the Tray, save to a folder, remove).
// Text and link rows have an AI menu of rewrites while the AI helper is on
// and has a key; the strip below shows the rewrite under way, then its
// result (to copy or paste) or why there is none.
Item {
    id: pane
    property ClipboardState clipboard: null
    property ShelfState shelf: null
    // The language model the rewrites use; none: no AI menu.
    property AIClient aiClient: null
    // This pane's rewrite: made with the pane and gone with it (a rewrite
    // still under way is then abandoned).
    readonly property ClipboardAI ai: ClipboardAI { client: pane.aiClient }

    readonly property bool recording: clipboard !== null && clipboard.recording
    readonly property int count: clipboard ? clipboard.items.count : 0
    // "off", "blocked", "empty" or "list".
    readonly property string content: !recording ? "off" : clipboard.blocked ? "blocked" : count === 0 ? "empty" : "list"
    readonly property bool aiReady: aiClient !== null && aiClient.ready
    readonly property bool stripShown: ai.isBusy || ai.result !== "" || ai.failure !== ""

    // The key file and the environment are not watched: look again when shown.
    onVisibleChanged: if (visible && aiClient) aiClient.recheck()

    // Whether a row of this kind has the AI menu.
    function offersAI(kind) {
        return aiReady && (kind === ClipboardKind.Text || kind === ClipboardKind.Link)
    }
    // The AI menu of a row: the chosen rewrite starts on its text.
    function rewrite(text) {
        const chosen = TrayParts.chooseWithSymbols(ai.titles, ai.symbols)
        if (chosen >= 0)
            ai.start(chosen, text)
    }
    // "Copy" and "Paste" of the strip: the result goes on the clipboard
    // without joining the history, and the strip closes.
    function useResult(paste) {
        clipboard.use(ai.result, paste)
        ai.dismiss()
    }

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
            height: pane.height - 24 - 6 - (strip.visible ? strip.height + 6 : 0)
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
                    required property string fullText
                    required property url firstFile

                    objectName: "historyRow" + index
                    width: list.width
                    height: 32
                    Accessible.name: line

                    PressStyle {
                        id: press
                        width: row.width - (aiMenu.visible ? aiMenu.width : 0)
                        height: row.height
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
                                width: press.width - 20 - 22 - 8 - 4
                                text: row.line
                                font: Typo.body
                                color: Colors.label
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                    PressStyle {
                        id: aiMenu
                        objectName: "aiMenu"
                        anchors.right: parent.right
                        width: 26
                        height: 32
                        visible: pane.offersAI(row.kind)
                        enabled: !pane.ai.isBusy
                        opacity: enabled ? feedbackOpacity : 0.35
                        pressScale: 0.9
                        sound: "tap"
                        hoverEnabled: true
                        HelpTip.visible: hovered
                        HelpTip.text: "Do something with it using AI"
                        Accessible.name: "AI actions"
                        onClicked: pane.rewrite(row.fullText)
                        contentItem: Item {
                            SystemGlyph {
                                anchors.centerIn: parent
                                name: "sparkles"
                                size: 11
                                weight: 600
                                color: Colors.lime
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

        Rectangle {
            id: strip
            objectName: "resultStrip"
            width: parent.width
            height: stripContent.implicitHeight + 16
            radius: 14
            color: Colors.fill3
            opacity: pane.stripShown ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { MotionAnimation { curve: Motion.snappy } }

            FontMetrics {
                id: smallMetrics
                font: Typo.small
            }

            Column {
                id: stripContent
                x: 10
                y: 8
                width: parent.width - 20
                spacing: 6

                Row {
                    objectName: "stripBusy"
                    visible: pane.ai.isBusy
                    width: parent.width
                    spacing: 6
                    Controls.BusyIndicator {
                        id: spinner
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        running: pane.ai.isBusy
                    }
                    Text {
                        objectName: "busyLine"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - spinner.width - stopButton.width - 12
                        text: pane.ai.busyTitle
                        font: Typo.small
                        color: Colors.secondary
                        elide: Text.ElideRight
                    }
                    PressStyle {
                        id: stopButton
                        objectName: "stopButton"
                        anchors.verticalCenter: parent.verticalCenter
                        pressScale: 0.9
                        sound: "tap"
                        hoverEnabled: true
                        HelpTip.visible: hovered
                        HelpTip.text: "Stop"
                        Accessible.name: "Stop"
                        onClicked: pane.ai.cancel()
                        contentItem: SystemGlyph {
                            name: "xmark.circle.fill"
                            size: 13
                            color: Colors.tertiary
                        }
                    }
                }

                Row {
                    objectName: "stripFailure"
                    visible: !pane.ai.isBusy && pane.ai.failure !== ""
                    width: parent.width
                    spacing: 6
                    Text {
                        objectName: "failureText"
                        width: parent.width - dismissFailure.width - 6
                        text: pane.ai.failure
                        font: Typo.small
                        color: Colors.secondary
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    PressStyle {
                        id: dismissFailure
                        objectName: "dismissFailure"
                        pressScale: 0.9
                        sound: "tap"
                        hoverEnabled: true
                        HelpTip.visible: hovered
                        HelpTip.text: "Dismiss"
                        Accessible.name: "Dismiss"
                        onClicked: pane.ai.dismiss()
                        contentItem: SystemGlyph {
                            name: "xmark.circle.fill"
                            size: 13
                            color: Colors.tertiary
                        }
                    }
                }

                Column {
                    objectName: "stripResult"
                    visible: !pane.ai.isBusy && pane.ai.failure === "" && pane.ai.result !== ""
                    width: parent.width
                    spacing: 6
                    TextEdit {
                        objectName: "resultText"
                        width: parent.width
                        height: Math.min(implicitHeight, 3 * smallMetrics.lineSpacing)
                        clip: true
                        readOnly: true
                        selectByMouse: true
                        text: pane.ai.result
                        font: Typo.small
                        color: Colors.label
                        selectionColor: Colors.accent
                        wrapMode: TextEdit.Wrap
                    }
                    Item {
                        width: parent.width
                        height: 22
                        Row {
                            spacing: 6
                            HubChip {
                                objectName: "copyResult"
                                title: "Copy"
                                tint: Colors.lime
                                chipHeight: 22
                                onClicked: pane.useResult(false)
                            }
                            HubChip {
                                objectName: "pasteResult"
                                title: "Paste"
                                chipHeight: 22
                                onClicked: pane.useResult(true)
                            }
                        }
                        PressStyle {
                            objectName: "dismissResult"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            pressScale: 0.9
                            sound: "tap"
                            hoverEnabled: true
                            HelpTip.visible: hovered
                            HelpTip.text: "Dismiss"
                            Accessible.name: "Dismiss"
                            onClicked: pane.ai.dismiss()
                            contentItem: SystemGlyph {
                                name: "xmark.circle.fill"
                                size: 13
                                color: Colors.tertiary
                            }
                        }
                    }
                }
            }
        }
    }
}
