import Quelby.Kit
import QtQuick

// The fixed sample the closed preview shows for a source: the leading wing's
// symbol or the trailing wing's value (five level bars for music).
Item {
    id: sample
    property string source: ""
    property bool trailing: false

    readonly property var lead: ({
        battery: { symbol: "battery.100percent.bolt", color: Colors.green, size: 15, weight: 600 },
        event: { symbol: "video.fill", color: Colors.accent, size: 14, weight: 600 },
        agents: { symbol: "sparkle", color: Colors.sun, size: 15, weight: 700 },
        focus: { symbol: "scope", color: Colors.plum, size: 15, weight: 600 },
        timer: { symbol: "timer", color: Colors.orange, size: 15, weight: 600 },
        music: { symbol: "music.note", color: Colors.pink, size: 14, weight: 600 },
        app: { symbol: "app.dashed", color: "white", size: 15, weight: 600 }
    })
    readonly property var trail: ({
        battery: { text: "82%", color: Colors.green },
        event: { text: "12m", color: Colors.accent },
        agents: { text: "2:14", color: "white" },
        focus: { text: "24:10", color: Colors.plum },
        timer: { text: "4:59", color: Colors.orange },
        app: { text: "Terminal", color: "white" }
    })
    readonly property bool known: lead[source] !== undefined
    readonly property bool bars: trailing && source === "music"

    implicitWidth: !known ? 0 : !trailing ? glyph.implicitWidth : bars ? barRow.implicitWidth : value.implicitWidth
    implicitHeight: !known ? 0 : !trailing ? glyph.implicitHeight : bars ? 14 : value.implicitHeight

    SystemGlyph {
        id: glyph
        objectName: "sampleSymbol"
        visible: sample.known && !sample.trailing
        anchors.centerIn: parent
        name: sample.known ? sample.lead[sample.source].symbol : ""
        size: sample.known ? sample.lead[sample.source].size : 15
        weight: sample.known ? sample.lead[sample.source].weight : 600
        color: sample.known ? sample.lead[sample.source].color : "white"
    }
    Text {
        id: value
        objectName: "sampleValue"
        visible: sample.known && sample.trailing && !sample.bars
        anchors.centerIn: parent
        text: visible ? sample.trail[sample.source].text : ""
        font: sample.source === "app" ? Typo.make(12.5, 600) : Typo.data
        color: visible ? sample.trail[sample.source].color : "white"
        maximumLineCount: 1
    }
    Row {
        id: barRow
        objectName: "sampleBars"
        visible: sample.bars
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: [6, 12, 9, 14, 7]
            delegate: Rectangle {
                required property int modelData
                anchors.verticalCenter: parent.verticalCenter
                width: 2.5
                height: modelData
                radius: 1.25
                color: Colors.pink
            }
        }
    }
}
