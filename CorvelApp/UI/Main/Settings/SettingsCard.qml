import Quelby.Main
import QtQuick

// A card of the Settings page: its caption over its rows, 12 apart.
Card {
    id: card
    property string caption: ""
    default property alias rows: column.data
    width: parent ? parent.width : 0

    Column {
        id: column
        width: parent.width
        spacing: 12
        CardLabel {
            objectName: "cardCaption"
            caption: card.caption
        }
    }
}
