pragma ComponentBehavior: Bound

import Quelby.Kit
import QtQuick

// What quick add has understood so far: a row of chips ({ symbol, text,
// color }) at its own size.
Row {
    id: chips
    property var items: []
    spacing: 4

    Repeater {
        model: chips.items
        delegate: MiniChip {
            required property var modelData
            required property int index
            objectName: "quickChip" + index
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            symbol: modelData.symbol
            text: modelData.text
            color: modelData.color
        }
    }
}
