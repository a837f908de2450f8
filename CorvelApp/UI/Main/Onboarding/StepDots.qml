pragma ComponentBehavior: Bound

import Quelby.Kit
import QtQuick

// The onboarding's step markers: the current one a 22-wide accent capsule,
// the others 7-point dots, brighter before it than after it.
Row {
    id: dots
    property int current: 0
    property int count: 4
    spacing: 7

    Repeater {
        model: Math.max(0, dots.count)
        delegate: Rectangle {
            required property int index
            objectName: "stepDot_" + index
            height: 7
            width: index === dots.current ? 22 : 7
            radius: 3.5
            color: index === dots.current ? Colors.accent
                   : index < dots.current ? Qt.rgba(1, 1, 1, 0.4) : Qt.rgba(1, 1, 1, 0.16)
            antialiasing: true
            Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        }
    }
}
