pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Panel
import Quelby.PanelParts
import Quelby.PanelViews
import QtQuick

// The open panel on its Today page, with the user's real data (the panel's
// own Today page, bound to the live states) and the switcher of the
// configured pages; a picture only: nothing reacts to the pointer.
Item {
    id: preview
    objectName: "expandedPreview"
    property CorvelModel model: null
    property size notch: Qt.size(190, 24)
    property var tabs: []

    readonly property real panelWidth: Math.max(notch.width + 192, 408)
    readonly property real panelHeight: notch.height + 258

    width: panelWidth + 16
    height: panelHeight
    enabled: false
    Accessible.ignored: true

    PanelShape {
        objectName: "expandedBody"
        anchors.horizontalCenter: parent.horizontalCenter
        width: preview.panelWidth
        height: preview.panelHeight
        bodyWidth: preview.panelWidth
        bodyHeight: preview.panelHeight
        radius: 40
        shoulder: 10
        fill: "black"
    }
    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: preview.panelWidth
        height: preview.panelHeight
        clip: true

        Column {
            width: parent.width
            Item {
                objectName: "previewHeader"
                width: parent.width
                height: preview.notch.height
                Row {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    SystemGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "sun.max.fill"
                        size: 13
                        weight: 600
                        color: Colors.secondary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Today"
                        font: Typo.make(13, 600)
                        color: Colors.label
                    }
                }
            }
            Item {
                width: parent.width
                height: 8 + 212
                TodayPage {
                    objectName: "previewToday"
                    x: 16
                    y: 8
                    width: preview.panelWidth - 32
                    model: preview.model
                    features: preview.model ? preview.model.features : null
                    gap: 6
                }
            }
            Item {
                width: parent.width
                height: 36
                Row {
                    objectName: "previewSwitcher"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 6
                    height: 30
                    spacing: 8
                    Repeater {
                        model: preview.tabs
                        delegate: Item {
                            id: item
                            required property int modelData
                            readonly property bool lit: modelData === PanelPage.Dashboard
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            Rectangle {
                                objectName: "litPage"
                                visible: item.lit
                                anchors.fill: parent
                                radius: 12
                                color: Colors.lime
                            }
                            PageIcon {
                                anchors.centerIn: parent
                                page: item.modelData
                                size: 12
                                color: item.lit ? Colors.ink : Colors.secondary
                            }
                        }
                    }
                }
            }
        }
    }
}
