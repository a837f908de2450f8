pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Controls.Basic as Basic

// Every focus tag, archived ones too: its colour, its name (renamed on
// Return), archive or restore; and a field that adds a tag.
Column {
    id: card
    required property FocusSectionModel body

    spacing: 10

    CardLabel { caption: "Tags" }
    Repeater {
        model: card.body.tagRows
        Item {
            id: tag
            required property string id
            required property string name
            required property color color
            required property bool archived
            objectName: "tagRow"
            width: card.width
            height: 30
            PressStyle {
                id: swatch
                objectName: "tagColour"
                width: 26
                height: 26
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: "Change the colour"
                contentItem: Item {
                    Rectangle {
                        anchors.centerIn: parent
                        width: 14; height: 14; radius: 7
                        color: tag.color
                    }
                }
                onClicked: {
                    tints.tagId = tag.id
                    tints.popup(swatch, 0, swatch.height)
                }
                HoverHandler { id: swatchHover }
                HelpTip.visible: swatchHover.hovered
                HelpTip.text: "Change the colour"
            }
            TextInput {
                id: nameField
                objectName: "tagName"
                anchors.left: swatch.right
                anchors.leftMargin: 10
                anchors.right: archive.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                // Seeded once; a rename elsewhere does not overwrite what is typed.
                Component.onCompleted: text = tag.name
                font: Typo.make(13.5, 500)
                color: tag.archived ? Ink.faint : Ink.text
                clip: true
                onAccepted: card.body.renameTag(tag.id, text)
            }
            MainButton {
                id: archive
                objectName: "tagArchive"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                title: tag.archived ? "Restore" : "Archive"
                style: MainButtonStyle.Quiet
                compact: true
                onClicked: card.body.toggleArchived(tag.id)
            }
        }
    }
    // One colour menu for every row, opened for the tag whose swatch was clicked.
    Basic.Menu {
        id: tints
        property string tagId: ""
        Repeater {
            model: card.body.tints
            Basic.MenuItem {
                required property string modelData
                text: modelData.charAt(0).toUpperCase() + modelData.slice(1)
                onTriggered: card.body.tintTag(tints.tagId, modelData)
            }
        }
    }
    Row {
        topPadding: 4
        spacing: 10
        Rectangle {
            width: Math.max(160, card.width - addButton.width - 10)
            height: 34
            radius: 17
            color: Qt.rgba(1, 1, 1, 0.07)
            TextInput {
                id: newTag
                objectName: "newTagField"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                verticalAlignment: TextInput.AlignVCenter
                font: Typo.make(13.5, 400)
                color: Ink.text
                clip: true
                Text {
                    visible: !newTag.text
                    anchors.verticalCenter: parent.verticalCenter
                    text: "New tag"
                    font: newTag.font
                    color: Ink.faint
                }
                onAccepted: if (card.body.addTag(text)) text = ""
            }
        }
        MainButton {
            id: addButton
            objectName: "addTag"
            title: "Add"
            style: MainButtonStyle.Secondary
            compact: true
            onClicked: if (card.body.addTag(newTag.text)) newTag.text = ""
        }
    }
}
