import Quelby.Kit
import QtQuick

// A grouped card on a panel page: its children stacked with `spacing`, on a
// rounded fill3 card that takes the full width offered. No padding of its own.
Item {
    id: root
    property real spacing: 0
    default property alias content: stack.data

    implicitWidth: stack.implicitWidth
    implicitHeight: stack.implicitHeight

    Rectangle {
        objectName: "groupCard"
        anchors.fill: parent
        radius: 14
        color: Colors.fill3
        antialiasing: true
    }
    Column {
        id: stack
        objectName: "groupStack"
        width: root.width
        spacing: root.spacing
    }
}
