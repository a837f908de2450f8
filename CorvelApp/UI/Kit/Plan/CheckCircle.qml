import Quelby.Kit
import QtQuick

// A round check mark, 20 points square: filled in `tint` when `on`, an empty
// circle otherwise. Each change swaps the symbol and bounces it once. No
// action of its own: its user puts it in a button.
Item {
    id: root
    property bool on: false
    property color tint: Colors.accent

    implicitWidth: 20
    implicitHeight: 20
    containmentMask: QtObject {
        function contains(point: point): bool {
            const dx = point.x - root.width / 2
            const dy = point.y - root.height / 2
            return dx * dx + dy * dy <= root.width * root.width / 4
        }
    }

    TapCounter { id: changes }
    onOnChanged: changes.tap()

    SymbolReplace {
        id: glyph
        objectName: "checkGlyph"
        anchors.centerIn: parent
        name: root.on ? "checkmark.circle.fill" : "circle"
        size: 19
        weight: 400
        color: root.on ? root.tint : Qt.rgba(1, 1, 1, 0.4)
    }
    SymbolBounce { target: glyph; trigger: changes.count }
}
