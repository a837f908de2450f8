import QtQuick
import Quelby.Kit
import Quelby.Panel
import Quelby.PanelViews

// The symbol of a panel page at a point size, in `color`. The agents page
// shows the agents' application icon (size + 4 square, in its own colours)
// when that application is installed, else its symbol.
Item {
    id: icon
    property int page: 0
    property real size: 12
    property color color: Colors.label

    readonly property string appIcon: page === PanelPage.Agents ? PanelViews.agentsAppIcon() : ""
    readonly property bool showsApp: appIcon !== ""

    implicitWidth: showsApp ? size + 4 : symbol.implicitWidth
    implicitHeight: showsApp ? size + 4 : symbol.implicitHeight

    SystemGlyph {
        id: symbol
        objectName: "pageSymbol"
        anchors.centerIn: parent
        visible: !icon.showsApp
        name: PanelViews.pageSymbol(icon.page)
        size: icon.size
        weight: 600
        color: icon.color
    }
    Image {
        objectName: "pageAppIcon"
        anchors.centerIn: parent
        visible: icon.showsApp
        width: icon.size + 4
        height: icon.size + 4
        source: icon.showsApp ? Kit.iconSource(icon.appIcon, icon.size + 4) : ""
        sourceSize.width: Kit.iconPixelSize(icon.size + 4)
        sourceSize.height: Kit.iconPixelSize(icon.size + 4)
        smooth: true
        mipmap: true
    }
}
