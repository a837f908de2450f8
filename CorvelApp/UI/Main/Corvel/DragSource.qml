import QtQuick

// Makes its parent a drag source of the editor: a press that moves past the
// drag distance starts a drag of `token` and hands the pointer to the
// editor's drag pad; a press that does not move is a click.
MouseArea {
    id: source
    required property var editor
    property string token: ""
    property point pressAt

    anchors.fill: parent
    acceptedButtons: Qt.LeftButton
    cursorShape: Qt.OpenHandCursor

    onPressed: (mouse) => { source.pressAt = Qt.point(mouse.x, mouse.y) }
    onPositionChanged: (mouse) => {
        if (!source.pressed || source.token === "" || !source.editor)
            return
        if (Math.hypot(mouse.x - source.pressAt.x, mouse.y - source.pressAt.y) < Qt.styleHints.startDragDistance)
            return
        source.editor.startDrag(source.token, source.mapToItem(null, mouse.x, mouse.y))
    }
}
