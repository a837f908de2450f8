pragma ComponentBehavior: Bound
import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// "Your numbers": the garden's records over 7, 30 or 90 days (30 when the
// page is made): six tiles, the active minutes per day, and cards for the
// activity calendar, the best weekday, the peak hours, the agents and the
// apps they ran in, and the streak history; one explanatory card when the
// last 90 days hold nothing. Reads the garden only.
Column {
    id: page
    objectName: "analyticsView"
    required property GardenState garden
    readonly property AnalyticsModel model: numbers

    spacing: 14

    AnalyticsModel {
        id: numbers
        garden: page.garden
    }

    component Panel: GardenPanel {
        wash: false
        padding: 18
    }
    component CardTitle: Text {
        font: Typo.make(14, 700)
        color: Ink.text
    }
    component Callout: Row {
        property string title: ""
        property string detail: ""
        spacing: 8
        Text {
            id: calloutTitle
            text: parent.title
            font: Typo.make(22, 900, true)
            color: GardenTones.pemble
        }
        Text {
            anchors.baseline: calloutTitle.baseline
            text: parent.detail
            font: Typo.make(12.5, 400)
            color: Ink.dim
        }
    }
    component LegendDot: Row {
        property color tone
        property string label: ""
        spacing: 5
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7; height: 7; radius: 3.5
            color: parent.tone
        }
        Text {
            text: parent.label
            font: Typo.make(11.5, 500)
            color: Ink.dim
        }
    }
    component Note: Text {
        width: parent ? parent.width : 0
        wrapMode: Text.WordWrap
        font: Typo.make(12.5, 400)
        color: Ink.dim
    }
    component ShareBar: Rectangle {
        property real fraction: 0
        property color tone
        width: parent ? parent.width : 0
        height: 6
        radius: 3
        color: Qt.rgba(1, 1, 1, 0.08)
        Rectangle {
            height: 6
            radius: 3
            width: Math.max(6, parent.width * parent.fraction)
            color: parent.tone
        }
    }
    component Breakdown: Column {
        id: breakdown
        property string title: ""
        property string emptyText: ""
        property CardRows items
        spacing: 12
        CardTitle { text: breakdown.title }
        Note {
            visible: breakdown.items.count === 0
            text: breakdown.emptyText
        }
        Repeater {
            model: breakdown.items
            Row {
                id: shareRow
                required property string name
                required property string icon
                required property string countText
                required property real fraction
                required property bool first
                objectName: "shareRow"
                width: breakdown.width
                spacing: 10
                AppTile {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 30
                    height: 30
                    icon: shareRow.icon
                    name: shareRow.name
                }
                Column {
                    width: parent.width - 40
                    spacing: 5
                    Item {
                        width: parent.width
                        height: shareName.height
                        Text {
                            id: shareName
                            width: Math.min(implicitWidth, parent.width - shareCount.width - 6)
                            elide: Text.ElideRight
                            text: shareRow.name
                            font: Typo.make(13, 600)
                            color: Ink.text
                        }
                        Text {
                            id: shareCount
                            objectName: "shareCount"
                            anchors.right: parent.right
                            anchors.verticalCenter: shareName.verticalCenter
                            text: shareRow.countText
                            font: Typo.make(12, 500, true)
                            color: Ink.dim
                        }
                    }
                    ShareBar {
                        fraction: shareRow.fraction
                        tone: shareRow.first ? GardenTones.pemble : GardenTones.leaf
                    }
                }
            }
        }
    }

    // The header: the caption and the count, the range switch on the right.
    Item {
        width: page.width
        height: Math.max(heading.height, range.height)
        Column {
            id: heading
            spacing: 3
            CardLabel { caption: "Your numbers" }
            Text {
                objectName: "analyticsSubtitle"
                text: numbers.subtitle
                font: Typo.make(17, 700)
                color: Ink.text
            }
        }
        RangeSwitch {
            id: range
            objectName: "rangeSwitch"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            selection: numbers.range
            onPicked: days => numbers.range = days
        }
    }

    Panel {
        objectName: "analyticsEmpty"
        visible: !numbers.hasData
        width: page.width
        Row {
            width: parent.width
            spacing: 22
            MiniBars {
                anchors.verticalCenter: parent.verticalCenter
                width: 150
                height: 80
                values: [3, 5, 4, 8, 6, 9, 7, 10, 6, 8]
                colors: Array(10).fill(Qt.rgba(1, 1, 1, 0.07))
                gap: 3
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 172
                spacing: 6
                Text {
                    text: "Your numbers start with your first day"
                    font: Typo.make(15, 700)
                    color: Ink.text
                }
                Note {
                    text: "Active time, your best weekday and hours, the agents you use most and your streaks all show up here as you use Quelby. Nothing leaves your computer."
                }
            }
        }
    }

    Flow {
        id: tiles
        objectName: "statTiles"
        visible: numbers.hasData
        readonly property int columns: Math.max(1, Math.floor((width + 12) / (160 + 12)))
        readonly property real tile: (width - (columns - 1) * 12) / columns
        width: page.width
        spacing: 12
        Repeater {
            model: numbers.stats
            StatCard {
                required label
                required value
                required detail
                required tint
                objectName: "statCard"
                width: tiles.tile
            }
        }
    }

    Panel {
        objectName: "activityCard"
        visible: numbers.hasData
        width: page.width
        Column {
            width: parent.width
            spacing: 12
            Item {
                width: parent.width
                height: activityTitle.height
                CardTitle { id: activityTitle; text: "Active minutes per day" }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    LegendDot { tone: GardenTones.pemble; label: "Tree planted" }
                    LegendDot { tone: GardenTones.faded(GardenTones.leaf, 0.6); label: "Other days" }
                }
            }
            MiniBars {
                objectName: "dayBars"
                width: parent.width
                height: 150
                values: numbers.dayValues
                colors: numbers.dayColors
                tips: numbers.dayTips
                gap: 3
                average: numbers.dayAverage
            }
            Item {
                width: parent.width
                height: firstDay.height
                Text {
                    id: firstDay
                    text: numbers.firstDay
                    font: Typo.make(11, 500)
                    color: Ink.faint
                }
                Text {
                    anchors.right: parent.right
                    text: "Today"
                    font: Typo.make(11, 500)
                    color: Ink.faint
                }
            }
        }
    }

    Flow {
        id: cards
        objectName: "analyticsCards"
        visible: numbers.hasData
        readonly property int columns: Math.max(1, Math.floor((width + 14) / (360 + 14)))
        readonly property real card: (width - (columns - 1) * 14) / columns
        width: page.width
        spacing: 14

        Panel {
            objectName: "heatmapCard"
            width: cards.card
            Column {
                width: parent.width
                spacing: 12
                CardTitle { text: "Activity calendar" }
                Heatmap {
                    objectName: "heatmap"
                    width: parent.width
                    height: 142
                    garden: page.garden
                    side: 15
                    gap: 3
                }
                Row {
                    spacing: 5
                    Text { text: "Less"; font: Typo.make(10.5, 400); color: Ink.faint }
                    Repeater {
                        model: 5
                        Rectangle {
                            required property int index
                            anchors.verticalCenter: parent.verticalCenter
                            width: 11; height: 11; radius: 3
                            color: GardenTones.heat(index)
                        }
                    }
                    Text { text: "More"; font: Typo.make(10.5, 400); color: Ink.faint }
                }
            }
        }
        Panel {
            objectName: "weekdayCard"
            width: cards.card
            Column {
                width: parent.width
                spacing: 12
                CardTitle { text: "Most active weekday" }
                Callout {
                    visible: numbers.weekdayTitle !== ""
                    title: numbers.weekdayTitle
                    detail: numbers.weekdayDetail
                }
                Note {
                    visible: numbers.weekdayTitle === ""
                    text: "Use Quelby for a few days and your best weekday shows here."
                }
                MiniBars {
                    width: parent.width
                    height: 96
                    values: numbers.weekdayValues
                    colors: numbers.weekdayColors
                    tips: numbers.weekdayTips
                    gap: 8
                }
                Row {
                    id: weekdayRow
                    width: parent.width
                    readonly property real slot: (width - 6 * 8) / 7
                    spacing: 8
                    Repeater {
                        model: numbers.weekdayLabels
                        Text {
                            required property string label
                            required property bool best
                            width: weekdayRow.slot
                            horizontalAlignment: Text.AlignHCenter
                            text: label
                            font: Typo.make(11, best ? 700 : 500)
                            color: best ? GardenTones.pemble : Ink.faint
                        }
                    }
                }
            }
        }
        Panel {
            objectName: "hoursCard"
            width: cards.card
            Column {
                width: parent.width
                spacing: 12
                CardTitle { text: "Peak hours" }
                Callout {
                    visible: numbers.hourTitle !== ""
                    title: numbers.hourTitle
                    detail: numbers.hourDetail
                }
                Note {
                    visible: numbers.hourTitle === ""
                    text: "Your busiest hours show here after a day of use."
                }
                MiniBars {
                    width: parent.width
                    height: 96
                    values: numbers.hourValues
                    colors: numbers.hourColors
                    tips: numbers.hourTips
                    gap: 2
                }
                Row {
                    id: axis
                    width: parent.width
                    readonly property var marks: ["12a", "6a", "12p", "6p", "11p"]
                    Repeater {
                        model: axis.marks
                        Text {
                            required property int index
                            required property string modelData
                            width: axis.width / 5
                            horizontalAlignment: index === 0 ? Text.AlignLeft : index === 4 ? Text.AlignRight : Text.AlignHCenter
                            text: modelData
                            font: Typo.make(11, 500)
                            color: Ink.faint
                        }
                    }
                }
            }
        }
        Panel {
            objectName: "topAgentsCard"
            width: cards.card
            Breakdown {
                width: parent.width
                title: "Agents you use most"
                emptyText: "Finish a run with Claude Code, Codex or Cursor and it shows here."
                items: numbers.agents
            }
        }
        Panel {
            objectName: "appsCard"
            width: cards.card
            Breakdown {
                width: parent.width
                title: "Apps your agents run in"
                emptyText: "Terminal, VS Code, Cursor: the apps you run agents in show here."
                items: numbers.apps
            }
        }
        Panel {
            objectName: "historyCard"
            width: cards.card
            Column {
                id: historyColumn
                width: parent.width
                spacing: 12
                CardTitle { text: "Streak history" }
                Note {
                    visible: numbers.history.count === 0
                    text: "Your streaks are listed here, newest first."
                }
                Repeater {
                    model: numbers.history
                    Row {
                        id: runRow
                        required property string span
                        required property bool best
                        required property string lengthText
                        required property bool ongoing
                        required property real fraction
                        objectName: "historyRow"
                        width: historyColumn.width
                        spacing: 10
                        FlameMark {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            lit: runRow.ongoing
                        }
                        Column {
                            width: parent.width - 30
                            spacing: 5
                            Item {
                                width: parent.width
                                height: spanText.height
                                Row {
                                    spacing: 6
                                    Text {
                                        id: spanText
                                        text: runRow.span
                                        font: Typo.make(12.5, 600)
                                        color: Ink.text
                                    }
                                    Rectangle {
                                        objectName: "bestBadge"
                                        visible: runRow.best
                                        anchors.verticalCenter: spanText.verticalCenter
                                        width: bestText.implicitWidth + 12
                                        height: 16
                                        radius: 8
                                        color: GardenTones.sun
                                        Text {
                                            id: bestText
                                            anchors.centerIn: parent
                                            text: "BEST"
                                            font: Typo.make(9.5, 700)
                                            Component.onCompleted: font.letterSpacing = 0.6
                                            color: Colors.ink
                                        }
                                    }
                                }
                                Text {
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: runRow.lengthText
                                    font: Typo.make(12, 600, true)
                                    color: runRow.ongoing ? GardenTones.sun : Ink.dim
                                }
                            }
                            ShareBar {
                                fraction: runRow.fraction
                                tone: runRow.ongoing ? GardenTones.sun : GardenTones.leaf
                            }
                        }
                    }
                }
            }
        }
    }
}
