import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// The AI helper's last tip, wrapped over as many lines as it needs; nothing
// and no space while there is none.
Text {
    id: tip
    required property AIAssistant ai
    property real size: 12.5

    objectName: "aiTip"
    visible: ai.tip !== ""
    text: ai.tip
    textFormat: Text.PlainText
    font: Typo.make(size, 400)
    color: Ink.dim
    wrapMode: Text.WordWrap
}
