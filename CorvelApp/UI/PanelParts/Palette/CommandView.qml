import Quelby.Kit
import Quelby.Modules
import QtQuick

// The command palette in the open panel: a header at the notch's height with
// the palette key, the search field in a glass capsule, and the ranked rows.
// Typing writes the query, which ranks the rows again; a tap runs its row;
// Return in the field runs the selected one (the panel controller handles
// the arrows, Return and Escape while the palette is open).
Item {
    id: commandView
    property CommandState command: null
    property size notch: Qt.size(185, 32)
    // The key that opens the palette, as the header shows it.
    readonly property string paletteKey: Kit.keyText(Kit.paletteKeys)

    implicitWidth: Math.max(notch.width + 192, 408)
    implicitHeight: column.height

    // Whether the palette is open; each opening puts the caret in the field,
    // and closing takes it out, so keys typed in the open pages later do not
    // land in the hidden field.
    property bool active: true
    onActiveChanged: {
        if (active) {
            focusSoon.restart()
        } else {
            focusSoon.stop()
            field.focus = false
        }
    }
    Timer {
        id: focusSoon
        interval: 50
        running: true
        onTriggered: field.forceActiveFocus()
    }

    Column {
        id: column
        width: commandView.width

        Item {
            objectName: "commandHeader"
            width: parent.width
            height: commandView.notch.height
            CorvelGlass {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                SystemGlyph {
                    anchors.centerIn: parent
                    name: "sparkle.magnifyingglass"
                    size: 14
                    weight: 600
                    color: Colors.label
                }
            }
            Text {
                objectName: "commandKey"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: commandView.paletteKey
                font: Typo.caption
                color: Colors.secondary
            }
        }

        Item {
            width: parent.width
            height: 6 + 38
            CorvelGlass {
                objectName: "commandField"
                x: 16
                y: 6
                width: parent.width - 32
                height: 38
                Row {
                    x: 14
                    width: parent.width - 28
                    height: parent.height
                    spacing: 8
                    SystemGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "magnifyingglass"
                        size: 14
                        weight: 600
                        color: Colors.secondary
                    }
                    TextInput {
                        id: field
                        objectName: "commandInput"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 22 - (clear.visible ? clear.width + 8 : 0)
                        clip: true
                        font: Typo.make(15, 500)
                        color: Colors.label
                        selectionColor: Colors.accent
                        text: commandView.command ? commandView.command.query : ""
                        onTextEdited: if (commandView.command) commandView.command.query = text
                        onAccepted: if (commandView.command) commandView.command.runSelected()
                        Text {
                            objectName: "commandPlaceholder"
                            visible: field.text === ""
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Search apps, settings and commands")
                            font: field.font
                            color: Colors.tertiary
                        }
                    }
                    PressStyle {
                        id: clear
                        objectName: "commandClear"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: commandView.command !== null && commandView.command.query !== ""
                        Accessible.name: qsTr("Clear")
                        onClicked: commandView.command.reset("")
                        contentItem: SystemGlyph {
                            name: "xmark.circle.fill"
                            size: 14
                            color: Colors.tertiary
                        }
                    }
                }
            }
        }

        Column {
            id: rows
            objectName: "commandRows"
            x: 10
            topPadding: 8
            width: parent.width - 20
            spacing: 2
            Repeater {
                model: commandView.command ? commandView.command.rows : null
                delegate: CommandRow {
                    required property int index
                    required property var model

                    objectName: "commandRow" + index
                    width: parent ? parent.width : 0
                    title: model.title
                    subtitle: model.subtitle
                    hint: model.hint
                    symbol: model.symbol
                    tint: model.tint
                    image: model.image
                    isImage: model.isImage
                    selected: model.selected
                }
            }
            // A tap runs the row under it (not the selected one).
            TapHandler {
                objectName: "commandTap"
                onTapped: point => {
                    const row = Math.floor((point.position.y - rows.topPadding) / (36 + rows.spacing))
                    if (commandView.command && point.position.y >= rows.topPadding)
                        commandView.command.run(row)
                }
            }
        }
    }
}
