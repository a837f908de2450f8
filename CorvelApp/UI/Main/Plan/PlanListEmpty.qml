import Quelby.Kit
import Quelby.Main
import QtQuick

// An empty list's title and line.
Column {
    property string title: ""
    property string subtitle: ""
    objectName: "listEmpty"
    topPadding: 10
    bottomPadding: 10
    spacing: 3
    Text {
        objectName: "listEmptyTitle"
        text: parent.title
        textFormat: Text.PlainText
        font: Typo.make(14, 600)
        color: Ink.text
    }
    Text {
        objectName: "listEmptySubtitle"
        text: parent.subtitle
        textFormat: Text.PlainText
        font: Typo.make(12.5, 400)
        color: Ink.dim
    }
}
