import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick
import QtQuick.Controls as Controls

// The open note's text area: it edits a buffer loaded once as it appears,
// which writes the text back half a second after the last change, and at
// once as the editor goes. The caret is at the text's end shortly after it
// appears.
Item {
    id: editor
    property string noteId: ""
    property string noteText: ""
    property NotesState notes: null
    readonly property NoteBuffer buffer: buffer
    readonly property alias area: area

    NoteBuffer { id: buffer; objectName: "noteBuffer" }

    Controls.ScrollView {
        anchors.fill: parent
        anchors.leftMargin: -5
        anchors.rightMargin: -5
        Controls.ScrollBar.vertical.policy: Controls.ScrollBar.AlwaysOff
        Controls.ScrollBar.horizontal.policy: Controls.ScrollBar.AlwaysOff
        Controls.TextArea {
            id: area
            objectName: "noteArea"
            text: buffer.text
            onTextChanged: buffer.text = text
            font: Typo.body
            color: Colors.label
            selectionColor: Colors.yellow
            selectedTextColor: Colors.ink
            wrapMode: TextEdit.Wrap
            background: null
            leftPadding: 5
            rightPadding: 5
            topPadding: 0
            bottomPadding: 0
        }
    }
    Timer {
        id: focusSoon
        interval: 200
        // The caret goes after the text, so what is typed next follows it.
        onTriggered: {
            area.cursorPosition = area.length
            area.forceActiveFocus()
        }
    }
    Component.onCompleted: {
        buffer.bind(noteId, noteText, notes)
        focusSoon.start()
    }
    Component.onDestruction: buffer.flush()
}
