import Quelby.Kit
import Quelby.Main
import QtQuick

// The Plan section's one-line entry: a plus sign and a bare text field on a
// 40-point capsule. The text lives in `field` (a Field box); Return submits,
// Escape leaves the field, Tab moves on. No button: Return is the way to add.
Rectangle {
    id: root
    required property Field field
    property string placeholder: ""
    property string symbol: "plus.circle.fill"
    property real symbolSize: 16
    signal submitted()

    readonly property QtObject binding: PlanKit.bind(field)
    readonly property alias input: input

    implicitHeight: 40
    height: 40
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.07)
    border.width: 1
    border.color: Ink.line

    SystemGlyph {
        id: glyph
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: root.symbol
        size: root.symbolSize
        color: Colors.accent
    }
    TextInput {
        id: input
        objectName: "quickInput"
        anchors.left: glyph.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: root.binding ? root.binding.text : ""
        font: Typo.make(14, 400)
        color: Ink.text
        selectionColor: Colors.accent
        selectByMouse: true
        activeFocusOnTab: true
        clip: true
        onTextEdited: if (root.binding) root.binding.text = text
        onAccepted: root.submitted()
        Keys.onEscapePressed: focus = false
        Text {
            objectName: "quickPlaceholder"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            visible: input.text === "" && !input.preeditText
            text: root.placeholder
            textFormat: Text.PlainText
            font: input.font
            color: Ink.faint
            elide: Text.ElideRight
        }
    }
}
