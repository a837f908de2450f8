pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Controls.Basic as Basic

// The chosen period's sessions, newest first (eight until all are asked
// for), each with its plant, times, tag, outcome and note, focused time and
// coins; a menu adds or edits the note, and deletes after a second tap.
Column {
    id: card
    required property FocusSectionModel body

    spacing: 8

    CardLabel { caption: "History" }
    Text {
        objectName: "historyEmpty"
        visible: card.body.history.count === 0
        topPadding: 8
        bottomPadding: 8
        text: "Sessions you plant show here, with the time and the tag."
        font: Typo.make(13, 400)
        color: Ink.dim
    }
    Repeater {
        model: card.body.history
        Column {
            id: row
            required property int index
            required property string id
            required property int kind
            required property int stage
            required property int species
            required property string timeLine
            required property bool hasTag
            required property string tagName
            required property color tagColor
            required property string outcome
            required property string note
            required property string focused
            required property string coins
            required property bool deleteArmed
            property bool editing: false
            function startEditing() {
                noteField.text = row.note
                row.editing = true
                noteField.forceActiveFocus()
            }
            objectName: "historyRow"
            width: card.width
            spacing: 0

            Item {
                width: parent.width
                height: 46
                Item {
                    id: art
                    width: 34
                    height: 34
                    anchors.verticalCenter: parent.verticalCenter
                    PlantArt {
                        visible: row.kind === 0
                        anchors.fill: parent
                        ground: true
                        stage: row.stage
                        species: row.species
                    }
                    WitheredArt {
                        visible: row.kind === 1
                        anchors.fill: parent
                    }
                    SystemGlyph {
                        visible: row.kind === 2
                        anchors.centerIn: parent
                        name: "leaf"
                        size: 14
                        weight: 600
                        color: Ink.faint
                    }
                }
                Column {
                    anchors.left: art.right
                    anchors.leftMargin: 14
                    anchors.right: trailing.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Row {
                        spacing: 8
                        Text {
                            objectName: "historyTime"
                            text: row.timeLine
                            font: Typo.make(13.5, 600)
                            color: Ink.text
                        }
                        Row {
                            visible: row.hasTag
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 5
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 7; height: 7; radius: 3.5
                                color: row.tagColor
                            }
                            Text {
                                text: row.tagName
                                font: Typo.make(12, 600)
                                color: Ink.dim
                            }
                        }
                    }
                    Text {
                        objectName: "historyOutcome"
                        visible: !row.editing
                        width: parent.width
                        elide: Text.ElideRight
                        text: row.outcome
                        font: Typo.make(12.5, 400)
                        color: Ink.dim
                    }
                    TextInput {
                        id: noteField
                        objectName: "noteField"
                        visible: row.editing
                        width: parent.width
                        font: Typo.make(12.5, 400)
                        color: Ink.text
                        clip: true
                        Text {
                            visible: !noteField.text
                            text: "Add a note"
                            font: noteField.font
                            color: Ink.faint
                        }
                        onAccepted: {
                            card.body.editNote(row.id, text)
                            row.editing = false
                        }
                    }
                }
                Row {
                    id: trailing
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.focused
                        font: Typo.make(14, 700, true)
                        color: Ink.text
                    }
                    Text {
                        objectName: "historyCoins"
                        visible: row.coins !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.coins
                        font: Typo.make(12, 700, true)
                        color: Colors.sun
                    }
                    PressStyle {
                        id: more
                        objectName: "historyMenu"
                        width: 24
                        height: 24
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.name: "More"
                        contentItem: Item {
                            SystemGlyph {
                                anchors.centerIn: parent
                                name: "ellipsis"
                                size: 12
                                weight: 700
                                color: Ink.faint
                            }
                        }
                        onClicked: {
                            menu.row = row
                            menu.popup(more, 0, more.height)
                        }
                    }
                    MainButton {
                        objectName: "confirmDelete"
                        visible: row.deleteArmed
                        anchors.verticalCenter: parent.verticalCenter
                        title: "Delete?"
                        style: MainButtonStyle.Danger
                        compact: true
                        onClicked: card.body.deleteRecord(row.id)
                    }
                }
            }
            HairLine {
                visible: row.index < card.body.history.count - 1
            }
        }
    }
    // One menu for every row, opened for the row whose "…" was clicked.
    Basic.Menu {
        id: menu
        objectName: "historyMenuList"
        property var row: null
        Basic.MenuItem {
            objectName: "noteItem"
            text: menu.row && menu.row.note !== "" ? "Edit note" : "Add a note"
            onTriggered: if (menu.row) menu.row.startEditing()
        }
        Basic.MenuItem {
            objectName: "deleteItem"
            // The first tap arms; a second within 3 seconds deletes.
            text: menu.row && menu.row.deleteArmed ? "Delete?" : "Delete"
            onTriggered: if (menu.row) card.body.deleteRecord(menu.row.id)
        }
    }
    MainButton {
        objectName: "showMore"
        visible: card.body.showMore !== ""
        title: card.body.showMore
        style: MainButtonStyle.Quiet
        compact: true
        onClicked: card.body.showAll = true
    }
}
