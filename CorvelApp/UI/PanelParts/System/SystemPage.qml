import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The open panel's page for the computer itself: the quick controls, the
// brightness and volume sliders, and the live figures (processor, memory,
// free disk, download) whose tooltip gives the uptime and the system's
// version. Without a system state only the figures show.
Item {
    id: page
    property StatsState stats: null
    property SystemState system: null

    implicitHeight: 204

    Column {
        id: stack
        anchors.verticalCenter: parent.verticalCenter
        width: page.width
        spacing: 8

        ControlsRow {
            objectName: "controlsRow"
            visible: page.system !== null
            width: parent.width
            system: page.system
        }

        Row {
            objectName: "sliders"
            visible: page.system !== null
            width: parent.width
            spacing: 8
            HubSlider {
                objectName: "brightnessSlider"
                width: (parent.width - 8) / 2
                height: 28
                icon: "sun.max.fill"
                label: qsTr("Brightness")
                value: page.system ? page.system.brightness : 0
                readonly property bool available: page.system !== null && page.system.brightnessAvailable
                opacity: available ? 1 : 0.4
                enabled: available
                onAdjusted: level => page.system.setBrightness(level)
            }
            HubSlider {
                objectName: "volumeSlider"
                width: (parent.width - 8) / 2
                height: 28
                readonly property bool muted: page.system !== null && page.system.isMuted
                icon: muted ? "speaker.slash.fill" : "speaker.wave.2.fill"
                label: qsTr("Volume")
                value: muted || !page.system ? 0 : page.system.volume
                onAdjusted: level => page.system.setVolume(level)
            }
        }

        HubGroup {
            id: figures
            objectName: "figures"
            width: parent.width
            readonly property string help: page.stats ? SystemParts.figuresHelp(page.stats.uptime, page.stats.systemVersion) : ""
            Accessible.description: help
            Item {
                width: figures.width
                height: legendRow.implicitHeight + 16
                Row {
                    id: legendRow
                    x: 12
                    y: 8
                    width: parent.width - 24
                    Repeater {
                        model: [
                            { title: qsTr("CPU"), value: page.stats ? SystemParts.cpuText(page.stats.cpu) : "", tint: Colors.coral },
                            { title: qsTr("Memory"), value: page.stats ? SystemParts.memoryText(page.stats.memoryUsed, page.stats.memoryTotal) : "", tint: Colors.accent },
                            { title: qsTr("Disk"), value: page.stats ? SystemParts.diskText(page.stats.diskFree) : "", tint: Colors.teal },
                            { title: qsTr("Network"), value: page.stats ? SystemParts.networkText(page.stats.download) : "", tint: Colors.sun }
                        ]
                        delegate: Column {
                            id: figure
                            required property var modelData
                            required property int index
                            objectName: "figure" + index
                            width: parent ? parent.width / 4 : 0
                            spacing: 1
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.title + " " + modelData.value
                            Text {
                                text: figure.modelData.title
                                font: Typo.make(11, 700)
                                color: figure.modelData.tint
                            }
                            Text {
                                objectName: "figureValue" + figure.index
                                width: figure.width - 4
                                text: figure.modelData.value
                                font: Typo.data
                                color: Colors.label
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                fontSizeMode: Text.HorizontalFit
                                minimumPointSize: Typo.data.pointSize * 0.8
                            }
                        }
                    }
                }
                HoverHandler { id: figuresHover }
                HelpTip.visible: figuresHover.hovered && figures.help !== ""
                HelpTip.text: figures.help
            }
        }
    }
}
