pragma ComponentBehavior: Bound

import Quelby.Kit
import QtQuick

// A row of app icons, 20 points each, and "+N" for those left out; nothing
// without apps.
Row {
    id: strip
    property var icons: []
    property int more: 0

    visible: icons.length > 0
    spacing: 5
    Repeater {
        model: strip.icons
        delegate: AppIconView {
            required property string modelData
            objectName: "stripIcon"
            icon: modelData
            size: 20
        }
    }
    Text {
        objectName: "stripMore"
        visible: strip.more > 0
        anchors.verticalCenter: parent.verticalCenter
        text: "+" + strip.more
        font: Typo.make(11, 600)
        color: Colors.secondary
    }
}
