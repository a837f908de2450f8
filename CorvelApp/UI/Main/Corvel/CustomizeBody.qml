pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// The editor's body: the section segments with the section's Reset on the
// right, and the chosen section's editor below.
Column {
    id: body
    objectName: "customizeBody"
    required property CustomizeUI ui
    required property var editor

    spacing: 10

    Item {
        objectName: "pickerRow"
        width: body.width
        height: 26
        Row {
            spacing: 6
            Repeater {
                model: [CustomizeUI.Pages, CustomizeUI.Closed, CustomizeUI.Behavior]
                delegate: PressStyle {
                    id: segment
                    required property int modelData
                    readonly property bool current: body.ui.section === modelData
                    readonly property string title: ["Pages", "Closed corvel", "Behavior"][modelData]
                    objectName: "segment-" + title
                    height: 26
                    leftPadding: 12
                    rightPadding: 12
                    pressScale: 0.95
                    sound: "tap"
                    Accessible.name: title
                    Accessible.selected: current
                    onClicked: body.ui.choose(segment.modelData)
                    background: Rectangle {
                        radius: height / 2
                        antialiasing: true
                        color: segment.current ? "white" : Qt.rgba(1, 1, 1, 0.07)
                        Behavior on color { MotionColorAnimation { curve: Motion.snappy } }
                    }
                    contentItem: Text {
                        text: segment.title
                        font: Typo.make(12, 600)
                        color: segment.current ? Colors.ink : Colors.secondary
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
        PressStyle {
            objectName: "resetSection"
            anchors.right: parent.right
            height: 26
            leftPadding: 6
            rightPadding: 6
            pressScale: 0.95
            sound: "tap"
            Accessible.name: body.ui.resetAccessibleName
            onClicked: body.ui.resetSection()
            contentItem: Text {
                objectName: "resetLabel"
                text: body.ui.resetLabel
                font: Typo.footnote
                color: Colors.secondary
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    TabsSection {
        visible: body.ui.section === CustomizeUI.Pages
        width: body.width
        ui: body.ui
        editor: body.editor
    }
    ClosedSection {
        visible: body.ui.section === CustomizeUI.Closed
        width: body.width
        ui: body.ui
        editor: body.editor
        notch: body.ui.model ? body.ui.model.notch : Qt.size(190, 24)
    }
    BehaviorSection {
        visible: body.ui.section === CustomizeUI.Behavior
        width: body.width
        ui: body.ui
        clipboard: body.ui.model ? body.ui.model.features.clipboard : null
    }
}
