pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick
import QtQuick.Controls as Controls

// The panel's notes page: a capture field over the list of notes, or, while
// a note is open, its toolbar (back, pin, copy, send, delete) over its editor.
Item {
    id: page
    property NotesState notes: null
    property PembleSettings assistant: null
    readonly property NotesPageModel parts: parts
    // The open editor, while there is one.
    readonly property NoteEditor editor: editorLoader.current

    implicitHeight: 204
    height: 204

    NotesPageModel {
        id: parts
        objectName: "notesPageModel"
        notes: page.notes
        assistantName: page.assistant ? page.assistant.name : "Pemble"
        onCueWanted: (cue) => Kit.playCue(cue)
        onCaptureWanted: capture.forceActiveFocus()
    }
    Timer {
        interval: 30000
        repeat: true
        running: page.visible && !parts.editing
        onTriggered: parts.tick()
    }

    // The capture field's text, kept for as long as the page.
    Draft { id: draft }

    // The header's add button.
    function startAdding() { parts.startAdding() }

    // MARK: the list
    Column {
        id: list
        objectName: "notesList"
        visible: opacity > 0
        // Fading out, it takes no clicks meant for the editor.
        enabled: !parts.editing
        opacity: parts.editing ? 0 : 1
        Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
        width: page.width
        height: page.height
        spacing: 6
        // What the capture field and the error line leave to the list.
        readonly property real restHeight: height - 32 - spacing
                                           - (errorLine.visible ? errorLine.height + spacing : 0)

        HubField {
            objectName: "captureField"
            width: parent.width
            symbol: "square.and.pencil"
            tint: Colors.yellow
            TextInput {
                id: capture
                objectName: "captureInput"
                width: parent.width
                height: parent.height
                verticalAlignment: TextInput.AlignVCenter
                font: Typo.body
                color: Colors.label
                selectionColor: Colors.yellow
                selectedTextColor: Colors.ink
                clip: true
                text: draft.text
                onTextEdited: draft.text = text
                // A blank line makes nothing and stays in the field.
                onAccepted: {
                    if (parts.submit(draft.text))
                        draft.text = ""
                }
                Text {
                    objectName: "capturePlaceholder"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: capture.text === ""
                    text: qsTr("Capture a thought…")
                    font: Typo.body
                    color: Colors.tertiary
                }
            }
        }

        // Why what is written here may not be kept (a held notes folder, a
        // failed save), above the list whether or not it is empty.
        Row {
            id: errorLine
            visible: page.notes !== null && page.notes.error !== ""
            width: parent.width
            leftPadding: 6
            rightPadding: 6
            spacing: 6
            SystemGlyph {
                id: errorGlyph
                y: 1
                name: "exclamationmark.triangle.fill"
                size: 11
                weight: 600
                color: Colors.orange
            }
            Text {
                objectName: "notesError"
                width: errorLine.width - errorLine.leftPadding - errorLine.rightPadding - errorGlyph.width
                       - errorLine.spacing
                text: page.notes ? page.notes.error : ""
                font: Typo.footnote
                color: Colors.orange
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        HubGroup {
            objectName: "notesEmpty"
            visible: parts.count === 0
            width: parent.width
            height: list.restHeight
            HubEmpty {
                width: parent.width
                symbol: "note.text"
                title: qsTr("Your notes live here")
                subtitle: parts.emptySubtitle
                tint: Colors.yellow
            }
        }

        Rectangle {
            objectName: "notesListCard"
            visible: parts.count > 0
            width: parent.width
            height: list.restHeight
            radius: 14
            color: Colors.fill3
            antialiasing: true
            ListView {
                id: rows
                objectName: "notesRows"
                anchors.fill: parent
                clip: true
                model: parts
                boundsBehavior: Flickable.StopAtBounds
                delegate: PressStyle {
                    id: row
                    required property string noteId
                    required property string title
                    required property string subtitle
                    required property bool pinned
                    objectName: "noteRow"
                    width: rows.width
                    height: 42
                    pressScale: 0.98
                    onClicked: parts.open(row.noteId)
                    contentItem: Item {
                        Column {
                            anchors.left: parent.left
                            anchors.leftMargin: 14
                            // The marks on the right (no id can be given inside a contentItem).
                            anchors.right: parent.children[1].left
                            anchors.rightMargin: 2
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 1
                            Text {
                                objectName: "noteTitle"
                                width: parent.width
                                text: row.title
                                font: Typo.row
                                color: Colors.label
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                objectName: "noteSubtitle"
                                width: parent.width
                                text: row.subtitle
                                font: Typo.make(11.5, 500)
                                color: Colors.secondary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.rightMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            SystemGlyph {
                                objectName: "notePin"
                                visible: row.pinned
                                anchors.verticalCenter: parent.verticalCenter
                                name: "pin.fill"
                                size: 10.5
                                weight: 600
                                color: Colors.sun
                            }
                            SystemGlyph {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "chevron.right"
                                size: 9.5
                                weight: 700
                                color: Colors.tertiary
                            }
                        }
                    }
                }
            }
        }
    }

    // MARK: the editor pane
    component IconButton: PressStyle {
        id: icon
        property string symbol: ""
        property string help: ""
        property color tint: Colors.label
        width: 32
        height: 32
        pressScale: 0.88
        sound: "tap"
        Accessible.name: help
        HelpTip.visible: hovered
        HelpTip.text: help
        contentItem: Item {
            SystemGlyph {
                anchors.centerIn: parent
                name: icon.symbol
                size: 12
                weight: 600
                color: icon.tint
            }
        }
    }

    Column {
        id: pane
        objectName: "notePane"
        visible: opacity > 0
        // Fading out, it takes no clicks meant for the list.
        enabled: parts.editing
        opacity: parts.editing ? 1 : 0
        Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
        width: page.width
        height: page.height
        spacing: 6

        Item {
            width: parent.width
            height: 32
            PressStyle {
                objectName: "backButton"
                anchors.left: parent.left
                height: 32
                rightPadding: 8
                pressScale: 0.95
                sound: "tap"
                Accessible.name: qsTr("Back to notes")
                onClicked: parts.back()
                contentItem: Row {
                    spacing: 2
                    SystemGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.left"
                        size: 13
                        weight: 700
                        color: Colors.yellow
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Notes")
                        font: Typo.row
                        color: Colors.yellow
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 2
                IconButton {
                    objectName: "pinButton"
                    symbol: parts.currentPinned ? "pin.slash.fill" : "pin.fill"
                    help: parts.currentPinned ? qsTr("Unpin") : qsTr("Pin")
                    onClicked: parts.togglePin()
                }
                IconButton {
                    objectName: "copyButton"
                    symbol: "doc.on.doc.fill"
                    help: qsTr("Copy")
                    onClicked: parts.copy()
                }
                IconButton {
                    objectName: "sendButton"
                    symbol: "square.and.arrow.up.fill"
                    help: qsTr("Send to a notes app")
                    onClicked: parts.send()
                }
                IconButton {
                    objectName: "deleteButton"
                    symbol: "trash.fill"
                    help: qsTr("Delete")
                    tint: Colors.coral
                    onClicked: parts.remove()
                }
            }
        }
        Rectangle {
            width: parent.width
            height: parent.height - 32 - parent.spacing
            radius: 14
            color: Colors.fill3
            antialiasing: true
            // A new editor, and a new buffer, for each note opened. A one-row
            // Repeater makes it rather than a Loader: this Qt cannot make a
            // component bound to this document in a Loader.
            Repeater {
                id: editorLoader
                objectName: "noteEditorLoader"
                // Set from the selection's signal rather than bound: the editor
                // going saves its note at once, which signals the selection again.
                property string openId: ""
                // The editor made for the open note, while there is one.
                property NoteEditor current: null
                model: openId !== "" ? [openId] : []
                onItemAdded: (index, item) => editorLoader.current = item as NoteEditor
                onItemRemoved: (index, item) => {
                    if (editorLoader.current === item)
                        editorLoader.current = null
                }
                NoteEditor {
                    objectName: "noteEditor"
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    anchors.topMargin: 6
                    anchors.bottomMargin: 6
                    noteId: parts.selectedId
                    noteText: parts.currentText
                    notes: page.notes
                }
            }
            Connections {
                target: parts
                function onSelectionChanged() { editorLoader.openId = parts.editing ? parts.selectedId : "" }
            }
        }
    }
}
