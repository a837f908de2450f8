import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The charging moment's percentage, counting up to the percent; its colour
// is that of the real percent from the first frame.
Text {
    id: label
    property int percent: 100
    readonly property int shown: clock.finished ? percent : Math.round(clock.progress(0.55, 0.1) * percent)

    text: shown + "%"
    font: Typo.data
    color: SystemParts.levelIsHigh(percent) ? Colors.green : Qt.rgba(1, 69 / 255, 58 / 255, 1)
    maximumLineCount: 1
    wrapMode: Text.NoWrap
    Accessible.name: percent + qsTr(" percent")

    MomentClock { id: clock; objectName: "momentClock"; interval: 1 / 30 }
}
