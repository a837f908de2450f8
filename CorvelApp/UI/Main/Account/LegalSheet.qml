pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Controls

// The privacy notice and then the terms of use in one scrolling sheet,
// 560 by 620, closed by Done.
Popup {
    id: sheet
    objectName: "legalSheet"
    signal done()

    modal: true
    width: 560
    height: 620
    padding: 0
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnEscape
    onClosed: sheet.done()

    background: Rectangle {
        color: Ink.bg
        radius: 14
        border.width: 1
        border.color: Ink.line
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Ink.card
        }
    }

    Item {
        anchors.fill: parent
        Item {
            id: header
            width: parent.width
            height: done.height + 36
            Text {
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                text: "Privacy and terms"
                font: Typo.make(17, 700)
                color: Ink.text
            }
            MainButton {
                id: done
                objectName: "legalDone"
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                title: "Done"
                style: MainButtonStyle.Primary
                compact: true
                onClicked: sheet.close()
            }
        }
        Flickable {
            objectName: "legalScroll"
            y: header.height
            width: parent.width
            height: parent.height - header.height
            clip: true
            contentHeight: texts.height + 24
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            Column {
                id: texts
                x: 22
                width: parent.width - 44
                spacing: 18
                Repeater {
                    model: [
                        { title: "Privacy notice", sections: LegalTexts.privacy },
                        { title: "Terms of use", sections: LegalTexts.terms }
                    ]
                    delegate: Column {
                        id: group
                        required property var modelData
                        objectName: "legalGroup"
                        width: texts.width
                        spacing: 12
                        Text {
                            text: group.modelData.title
                            font: Typo.make(20, 700)
                            color: Ink.text
                        }
                        Repeater {
                            model: group.modelData.sections
                            delegate: Column {
                                id: section
                                required property var modelData
                                objectName: "legalSection"
                                width: group.width
                                spacing: 4
                                Text {
                                    text: section.modelData.title
                                    font: Typo.make(13.5, 600)
                                    color: Ink.text
                                }
                                Text {
                                    width: parent.width
                                    text: section.modelData.body
                                    font: Typo.make(13, 400)
                                    color: Ink.dim
                                    wrapMode: Text.WordWrap
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
