import Quelby.Kit
import QtQuick

// A media transport button: the glyph at `size`, which changes with the
// replace effect and bounces on every tap; 44 x 32, the whole box takes the tap.
PressStyle {
    id: button
    property string symbol: ""
    property real size: 19
    property string label: ""
    signal activated()

    pressScale: 0.85
    sound: "tap"
    hoverEnabled: true
    implicitWidth: 44
    implicitHeight: 32
    Accessible.name: label
    HelpTip.visible: hovered && label !== ""
    HelpTip.text: label

    TapCounter { id: taps }
    onClicked: {
        taps.tap()
        button.activated()
    }

    contentItem: SymbolReplace {
        objectName: "transportGlyph"
        name: button.symbol
        size: button.size
        weight: 600
        color: Colors.label
    }
    resources: [
        SymbolBounce { target: button.contentItem; trigger: taps.count }
    ]
}
