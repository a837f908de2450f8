pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick
import QtQuick.Controls as Controls

// What the apps page shows once an application is opened: the way back, the
// application with its version, unread and live marks and its open, hide and
// quit buttons, and a card of its live content (or the player, the agent
// card, the settings panes, or a note for applications without live data).
Item {
    id: mini
    property AppsHub hub: null
    property MediaState media: null
    property AgentsState agents: null
    signal showAgents()

    readonly property LiveData live: hub ? hub.live : null
    readonly property int kind: hub ? hub.selectedKind : MiniKind.General
    readonly property bool running: hub ? hub.selectedRunning : false
    readonly property string name: hub ? hub.selectedName : ""
    readonly property bool isLive: kind !== MiniKind.General && kind !== MiniKind.Music
                                   && kind !== MiniKind.Claude && kind !== MiniKind.Settings

    implicitHeight: 28 + 4 + 44 + 8 + 112

    // A live row's label: symbol, title, detail and, when it acts, a chevron.
    component LiveRowLabel: Item {
        id: label
        property string title
        property string detail
        property string symbol
        property color ink
        property bool actionable
        SystemGlyph {
            id: rowSymbol
            visible: label.symbol !== ""
            width: 16
            anchors.verticalCenter: parent.verticalCenter
            name: label.symbol
            size: 11
            weight: 600
            color: label.ink
        }
        Text {
            objectName: "rowTitle"
            anchors.left: rowSymbol.visible ? rowSymbol.right : parent.left
            anchors.leftMargin: rowSymbol.visible ? 8 : 0
            anchors.right: rowDetail.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: label.title
            font: Typo.make(12.5, 600)
            color: Colors.label
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            id: rowDetail
            objectName: "rowDetail"
            anchors.right: chevron.visible ? chevron.left : parent.right
            anchors.rightMargin: chevron.visible ? 8 : 0
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width * 0.45)
            text: label.detail
            font: Typo.small
            color: Colors.secondary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        SystemGlyph {
            id: chevron
            objectName: "rowChevron"
            visible: label.actionable
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.right"
            size: 9
            weight: 700
            color: Colors.tertiary
        }
    }

    Column {
        width: mini.width
        spacing: 0

        // The top bar: back, and whether the application runs.
        Item {
            width: parent.width
            height: 28
            PressStyle {
                objectName: "miniBack"
                pressScale: 0.95
                sound: "tap"
                height: 28
                Accessible.name: qsTr("All Apps")
                onClicked: mini.hub.back()
                contentItem: Row {
                    spacing: 3
                    rightPadding: 8
                    SystemGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.left"
                        size: 12
                        weight: 700
                        color: Colors.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("All Apps")
                        font: Typo.row
                        color: Colors.accent
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                Rectangle {
                    objectName: "miniRunningDot"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: mini.running ? Colors.green : Colors.gray
                }
                Text {
                    objectName: "miniRunning"
                    text: mini.running ? qsTr("Running") : qsTr("Not running")
                    font: Typo.footnote
                    color: Colors.secondary
                }
            }
        }

        Item { width: 1; height: 4 }

        // The application row.
        Item {
            width: parent.width
            height: 44
            AppIconView {
                id: icon
                objectName: "miniIcon"
                anchors.verticalCenter: parent.verticalCenter
                icon: mini.hub ? mini.hub.selectedIcon : ""
                size: 44
            }
            Column {
                anchors.left: icon.right
                anchors.leftMargin: 10
                anchors.right: buttons.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "miniName"
                    width: parent.width
                    text: mini.name
                    font: Typo.titleLarge
                    color: Colors.label
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Row {
                    spacing: 6
                    Text {
                        objectName: "miniVersion"
                        visible: mini.hub !== null && mini.hub.selectedVersion !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        text: "v" + (mini.hub ? mini.hub.selectedVersion : "")
                        font: Typo.footnote
                        color: Colors.secondary
                    }
                    Rectangle {
                        objectName: "miniUnread"
                        visible: mini.hub !== null && mini.hub.selectedBadge !== ""
                        height: 14
                        width: unreadText.implicitWidth + 12
                        radius: 7
                        color: Colors.coral
                        Text {
                            id: unreadText
                            anchors.centerIn: parent
                            text: (mini.hub ? mini.hub.selectedBadge : "") + qsTr(" unread")
                            font: Typo.make(10, 700, true)
                            color: Colors.ink
                        }
                    }
                    Rectangle {
                        objectName: "miniLive"
                        visible: mini.kind !== MiniKind.General
                        height: 14
                        width: liveText.implicitWidth + 10
                        radius: 7
                        color: Colors.green
                        Text {
                            id: liveText
                            anchors.centerIn: parent
                            text: "LIVE"
                            font: Typo.make(10, 700, true)
                            color: Colors.ink
                        }
                    }
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                HubChip {
                    objectName: "miniOpen"
                    title: qsTr("Open")
                    symbol: "arrow.up.forward.app"
                    tint: Colors.accent
                    chipHeight: 26
                    onClicked: mini.hub.launch()
                }
                HubChip {
                    objectName: "miniHide"
                    visible: mini.running
                    symbol: "eye.slash.fill"
                    chipHeight: 26
                    Accessible.name: qsTr("Hide")
                    onClicked: mini.hub.hide()
                }
                HubChip {
                    objectName: "miniQuit"
                    visible: mini.running
                    symbol: "power"
                    tint: Colors.coral
                    chipHeight: 26
                    Accessible.name: qsTr("Quit")
                    onClicked: mini.hub.quit()
                }
            }
        }

        Item { width: 1; height: 8 }

        // The content card.
        Rectangle {
            objectName: "miniCard"
            width: parent.width
            height: 112
            radius: 14
            color: Colors.fill3
            clip: true

            Item {
                id: content
                anchors.fill: parent
                anchors.margins: 10

                MiniNowPlaying {
                    visible: mini.kind === MiniKind.Music
                    width: content.width
                    media: mini.media
                }
                MiniClaude {
                    visible: mini.kind === MiniKind.Claude
                    width: content.width
                    agents: mini.agents
                    onShow: mini.showAgents()
                }
                SettingsShortcuts {
                    visible: mini.kind === MiniKind.Settings
                    width: content.width
                    hub: mini.hub
                }
                Column {
                    objectName: "miniGeneral"
                    visible: mini.kind === MiniKind.General
                    width: content.width
                    spacing: 6
                    Text {
                        width: parent.width
                        text: mini.hub ? mini.hub.selectedPath : ""
                        font: Typo.small
                        color: Colors.secondary
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    Text {
                        width: parent.width
                        text: qsTr("This app does not share live data with other apps. Open, hide or quit it from here.")
                        wrapMode: Text.WordWrap
                        font: Typo.body
                        color: Colors.secondary
                    }
                }

                // The live content, by the state of its load.
                Item {
                    visible: mini.isLive && mini.live !== null
                    anchors.fill: parent

                    Row {
                        objectName: "miniLoading"
                        visible: mini.live !== null && mini.live.state === LiveData.Loading
                        spacing: 8
                        Controls.BusyIndicator {
                            palette.dark: Colors.secondary
                            running: parent.visible
                            width: 16
                            height: 16
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Loading")
                            font: Typo.body
                            color: Colors.secondary
                        }
                    }

                    Column {
                        objectName: "miniNotRunning"
                        visible: mini.live !== null && mini.live.state === LiveData.NotRunning
                        width: parent.width
                        spacing: 8
                        Text {
                            width: parent.width
                            text: qsTr("Open ") + mini.name + qsTr(" to see its live data here.")
                            wrapMode: Text.WordWrap
                            font: Typo.body
                            color: Colors.secondary
                        }
                        HubChip {
                            objectName: "miniStart"
                            title: qsTr("Open ") + mini.name
                            symbol: "arrow.up.forward.app"
                            chipHeight: 26
                            onClicked: mini.hub.launchAndReload()
                        }
                    }

                    Column {
                        objectName: "miniAccess"
                        visible: mini.live !== null && mini.live.state === LiveData.NeedsAccess
                        width: parent.width
                        spacing: 8
                        Text {
                            width: parent.width
                            text: qsTr("Allow access to show ") + mini.name + qsTr(" here.")
                            wrapMode: Text.WordWrap
                            font: Typo.body
                            color: Colors.secondary
                        }
                        HubChip {
                            objectName: "miniAllow"
                            title: mini.live ? mini.live.accessTitle : ""
                            symbol: "lock.open"
                            tint: Colors.accent
                            chipHeight: 26
                            onClicked: mini.live.requestAccess()
                        }
                    }

                    Column {
                        objectName: "miniReady"
                        visible: mini.live !== null && mini.live.state === LiveData.Ready
                        width: parent.width
                        spacing: 4

                        // The header line: the headline (or what just failed),
                        // the browser's views and the actions.
                        Item {
                            width: parent.width
                            height: 20
                            Text {
                                objectName: "miniHeadline"
                                anchors.left: parent.left
                                anchors.right: tools.left
                                anchors.rightMargin: 4
                                anchors.verticalCenter: parent.verticalCenter
                                text: mini.live && mini.live.error !== "" ? mini.live.error
                                                                          : (mini.live ? mini.live.headline : "")
                                font: Typo.make(11.5, 600)
                                color: mini.live && mini.live.error !== "" ? Colors.coral : Colors.secondary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Row {
                                id: tools
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Repeater {
                                    model: mini.kind === MiniKind.Browser && mini.live
                                           ? (mini.live.pagesListed ? [qsTr("Tabs"), qsTr("History"), qsTr("Top")]
                                                                    : [qsTr("History"), qsTr("Top")])
                                           : []
                                    delegate: PressStyle {
                                        id: tab
                                        required property string modelData
                                        required property int index
                                        readonly property int mode: mini.live.pagesListed ? index : index + 1
                                        readonly property bool current: mini.live.browserMode === mode
                                            || !mini.live.pagesListed && mode === 1 && mini.live.browserMode === 0
                                        objectName: "browserMode" + mode
                                        pressScale: 0.95
                                        sound: "tap"
                                        height: 20
                                        onClicked: mini.live.chooseBrowserMode(mode)
                                        background: Rectangle {
                                            radius: 10
                                            color: tab.current ? "white" : "transparent"
                                        }
                                        contentItem: Text {
                                            leftPadding: 8
                                            rightPadding: 8
                                            verticalAlignment: Text.AlignVCenter
                                            text: tab.modelData
                                            font: Typo.make(10.5, 600)
                                            color: tab.current ? "black" : Colors.secondary
                                        }
                                    }
                                }
                                Repeater {
                                    model: mini.live ? mini.live.actions : null
                                    delegate: PressStyle {
                                        id: action
                                        required property string title
                                        required property string symbol
                                        required property int tint
                                        required property int index
                                        readonly property color fill: tint === LiveTone.Green ? Colors.green
                                            : tint === LiveTone.Purple ? Colors.purple
                                            : tint === LiveTone.Accent ? Colors.accent : Colors.fill3
                                        readonly property bool tinted: tint !== LiveTone.Plain
                                        objectName: "liveAction" + index
                                        pressScale: 0.95
                                        sound: "tap"
                                        height: 20
                                        Accessible.name: title
                                        onClicked: mini.live.runAction(index)
                                        background: Rectangle {
                                            radius: 10
                                            color: action.fill
                                        }
                                        contentItem: Row {
                                            leftPadding: 8
                                            rightPadding: 8
                                            spacing: 4
                                            SystemGlyph {
                                                anchors.verticalCenter: parent.verticalCenter
                                                name: action.symbol
                                                size: 9.5
                                                weight: 700
                                                color: action.tinted ? Colors.ink : Colors.label
                                            }
                                            // Beside the browser's three views only the symbols fit.
                                            Text {
                                                objectName: "actionTitle"
                                                visible: mini.kind !== MiniKind.Browser
                                                anchors.verticalCenter: parent.verticalCenter
                                                text: action.title
                                                font: Typo.make(10.5, 600)
                                                color: action.tinted ? Colors.ink : Colors.label
                                            }
                                        }
                                    }
                                }
                            }
                        }

                        Repeater {
                            model: mini.live ? mini.live.rows : null
                            delegate: PressStyle {
                                id: row
                                required property int index
                                required property string title
                                required property string detail
                                required property int tone
                                required property color color
                                required property string symbol
                                required property bool actionable
                                readonly property color ink: tone === LiveTone.Own ? color
                                    : tone === LiveTone.Green ? Colors.green
                                    : tone === LiveTone.Purple ? Colors.purple
                                    : tone === LiveTone.Accent ? Colors.accent : Colors.secondary
                                objectName: "liveRow" + index
                                // The card's 92 points hold the header and three rows whole.
                                visible: index < 3
                                enabled: actionable
                                pressScale: 0.98
                                sound: "tap"
                                width: content.width
                                height: 20
                                onClicked: mini.live.activateRow(index)
                                contentItem: LiveRowLabel {
                                    title: row.title
                                    detail: row.detail
                                    symbol: row.symbol
                                    ink: row.ink
                                    actionable: row.actionable
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
