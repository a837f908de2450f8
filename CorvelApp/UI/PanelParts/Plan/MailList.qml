pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.PanelParts
import QtQuick
import QtQuick.Controls as Controls

// The plan page's unread mail: up to twelve messages, each opened in the
// browser by a click and made into a task by its plus; a strip instead while
// Gmail is being checked, not connected, needs a new sign-in or failed.
Item {
    id: mailList
    property PlanPageModel parts: null
    property PlanMade made: null
    // Connect Google / Reconnect: the main window's account section.
    signal accountWanted()

    readonly property string view: parts ? parts.mailView : "loading"

    HubGroup {
        objectName: "mailStrip"
        visible: mailList.view !== "list"
        width: parent.width
        Item {
            width: parent.width
            height: 42
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: mailList.view === "loading" ? 8 : 10
                Controls.BusyIndicator {
                    palette.dark: Colors.secondary
                    visible: mailList.view === "loading"
                    running: visible
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                }
                SystemGlyph {
                    visible: mailList.view !== "loading"
                    anchors.verticalCenter: parent.verticalCenter
                    name: mailList.view === "notConnected" ? "envelope.fill"
                        : mailList.view === "reconnect" ? "arrow.triangle.2.circlepath" : "exclamationmark.triangle.fill"
                    size: mailList.view === "notConnected" ? 16 : 15
                    weight: 600
                    color: mailList.view === "notConnected" ? Colors.teal : Colors.orange
                }
                Text {
                    objectName: "mailStripText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: mailList.view === "loading" ? qsTr("Checking Gmail…")
                        : mailList.view === "notConnected" ? qsTr("See unread mail here")
                        : mailList.view === "reconnect" ? qsTr("Gmail needs a new sign-in") : qsTr("Couldn't reach Gmail")
                    font: mailList.view === "loading" ? Typo.body : Typo.row
                    color: mailList.view === "loading" ? Colors.secondary : Colors.label
                    maximumLineCount: 1
                }
            }
            HubChip {
                objectName: "mailStripChip"
                visible: mailList.view !== "loading"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                chipHeight: 26
                title: mailList.view === "notConnected" ? qsTr("Connect Google")
                     : mailList.view === "reconnect" ? qsTr("Reconnect") : qsTr("Retry")
                symbol: mailList.view === "failed" ? "arrow.clockwise" : "link"
                tint: mailList.view === "failed" ? null : Colors.accent
                onClicked: mailList.view === "failed" ? mailList.parts.retryMail() : mailList.accountWanted()
            }
        }
    }

    HubGroup {
        objectName: "inboxZero"
        visible: mailList.view === "list" && mailList.parts.mailRows.length === 0
        width: parent.width
        HubEmpty {
            width: parent.width
            symbol: "envelope.open.fill"
            title: qsTr("Inbox zero")
            subtitle: qsTr("No unread email.")
            tint: Colors.accent
        }
    }

    Rectangle {
        visible: mailList.view === "list" && mailList.parts.mailRows.length > 0
        anchors.fill: parent
        radius: 14
        color: Colors.fill3
        ListView {
            objectName: "mailRows"
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: mailList.parts ? mailList.parts.mailRows : []
            delegate: Item {
                id: mailRow
                required property var modelData
                readonly property bool marked: mailList.made !== null && mailList.made.ids.indexOf(modelData.id) >= 0
                objectName: "mail:" + modelData.id
                width: ListView.view.width
                height: 40
                MouseArea {
                    objectName: "mailOpen"
                    x: 14
                    width: parent.width - 14 - 8 - 8 - 28
                    height: parent.height
                    hoverEnabled: true
                    HelpTip.visible: containsMouse
                    HelpTip.text: qsTr("Open in Gmail")
                    onClicked: mailList.parts.openMail(mailRow.modelData.id)
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        Row {
                            width: parent.width
                            spacing: 6
                            Text {
                                width: Math.min(implicitWidth, parent.width - timeText.implicitWidth - 6)
                                text: mailRow.modelData.sender
                                textFormat: Text.PlainText
                                font: Typo.make(12, 600)
                                color: Colors.secondary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                id: timeText
                                objectName: "mailTime"
                                anchors.baseline: parent.children[0].baseline
                                text: mailRow.modelData.time
                                font: Typo.caption
                                color: Colors.tertiary
                                maximumLineCount: 1
                            }
                        }
                        Text {
                            width: parent.width
                            text: mailRow.modelData.subject
                            textFormat: Text.PlainText
                            font: Typo.row
                            color: Colors.label
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
                PressStyle {
                    objectName: "mailAdd"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 32
                    pressScale: 0.88
                    sound: "tap"
                    Accessible.name: qsTr("Add to tasks")
                    HelpTip.visible: hovered
                    HelpTip.text: qsTr("Add to tasks")
                    onClicked: mailList.parts.addMail(mailRow.modelData.id, mailList.made)
                    contentItem: Item {
                        SymbolReplace {
                            objectName: "mailAddGlyph"
                            anchors.centerIn: parent
                            name: mailRow.marked ? "checkmark.circle.fill" : "plus.circle.fill"
                            size: 19
                            color: mailRow.marked ? Colors.accent : Colors.secondary
                        }
                    }
                }
            }
        }
    }
}
