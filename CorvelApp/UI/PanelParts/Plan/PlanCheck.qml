import Quelby.Kit
import QtQuick

// A task row's round check, 17 points, in the task's priority colour: filled
// while `checked`, swapping its glyph and bouncing at each change. A click
// reports clicked(); the page decides what it does.
Item {
    id: check
    property bool checked: false
    property bool done: false
    property color tint: Colors.gray
    property string title: ""
    signal clicked()

    implicitWidth: 17
    implicitHeight: 17
    Accessible.role: Accessible.CheckBox
    Accessible.name: qsTr("Complete %1").arg(title)
    Accessible.checked: checked
    HelpTip.visible: hit.containsMouse
    HelpTip.text: done ? qsTr("Mark as to do") : qsTr("Mark as done")

    TapCounter { id: changes }
    onCheckedChanged: changes.tap()

    SymbolReplace {
        id: glyph
        objectName: "checkGlyph"
        anchors.centerIn: parent
        name: check.checked ? "checkmark.circle.fill" : "circle"
        size: 17
        weight: 400
        color: check.tint
    }
    SymbolBounce { target: glyph; trigger: changes.count }

    MouseArea {
        id: hit
        objectName: "checkHit"
        anchors.fill: parent
        hoverEnabled: true
        containmentMask: QtObject {
            function contains(point: point): bool {
                const dx = point.x - check.width / 2
                const dy = point.y - check.height / 2
                return dx * dx + dy * dy <= check.width * check.width / 4
            }
        }
        onClicked: check.clicked()
    }
}
