import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The audio moment's device glyph, popping in.
Item {
    id: root
    property string name: ""
    readonly property real shown: clock.progress(0.35, 0.05)

    implicitWidth: glyph.implicitWidth
    implicitHeight: glyph.implicitHeight
    Accessible.role: Accessible.Graphic
    Accessible.name: name

    MomentClock { id: clock; objectName: "momentClock"; interval: 1 / 60 }

    SystemGlyph {
        id: glyph
        objectName: "audioSymbol"
        anchors.centerIn: parent
        name: SystemParts.audioSymbol(root.name)
        size: 17
        weight: 400
        color: "white"
        scale: 0.6 + 0.4 * root.shown
        opacity: root.shown
    }
}
