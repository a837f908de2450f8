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
    readonly property NoteEditor editor: editorLoader.item as NoteEditor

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

        HubGroup {
            objectName: "notesEmpty"
            visible: parts.count === 0
            width: parent.width
            height: parent.height - 32 - parent.spacing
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
            height: parent.height - 32 - parent.spacing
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
                    onClicked: parts.open(noteId)
                    contentItem: Item {
                        Column {
                            anchors.left: parent.left
                            anchors.leftMargin: 14
                            anchors.right: marks.left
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
                            id: marks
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
            // A new editor, and a new buffer, for each note opened.
            Loader {
                id: editorLoader
                objectName: "noteEditorLoader"
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                active: parts.editing
                property string openId: parts.editing ? parts.selectedId : ""
                onOpenIdChanged: {
                    if (!active)
                        return
                    active = false
                    active = Qt.binding(() => parts.editing)
                }
                sourceComponent: NoteEditor {
                    objectName: "noteEditor"
                    noteId: parts.selectedId
                    noteText: parts.currentText
                    notes: page.notes
                }
            }
        }
    }
}
