import Quelby.Kit
import QtQuick

// An application icon (an icon identifier for the icon cache, or a URL) with
// an optional coding-agent status badge overhanging its bottom-right corner.
Item {
    id: root
    property string icon: ""
    property real size: 24
    property int badge: AgentStatus.None // an agent status

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    readonly property bool isUrl: /^[a-z]+:\/\//.test(icon) || icon.startsWith("qrc:") || icon.startsWith("file:")

    Image {
        objectName: "appIcon"
        anchors.fill: parent
        visible: root.icon !== ""
        source: root.icon === "" ? "" : (root.isUrl ? root.icon : Kit.iconSource(root.icon, root.size))
        sourceSize.width: Kit.iconPixelSize(root.size)
        sourceSize.height: Kit.iconPixelSize(root.size)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
    SystemGlyph {
        objectName: "appIconPlaceholder"
        visible: root.icon === ""
        x: root.size * 0.12
        y: root.size * 0.12
        width: root.size * 0.76
        height: root.size * 0.76
        name: "app.dashed"
        size: root.size * 0.76 / 1.2
        color: Colors.tertiary
    }
    StatusBadge {
        objectName: "appBadge"
        readonly property rect box: Kit.badgeRect(root.size)
        visible: Kit.showsBadge(root.badge)
        x: box.x
        y: box.y
        status: root.badge === AgentStatus.None ? AgentStatus.Idle : root.badge
        size: Kit.badgeDiameter(root.size)
    }
}
