pragma ComponentBehavior: Bound

import QtQuick
import Quelby.Kit
import Quelby.Panel
import Quelby.PanelViews

// The row of page tabs under the open page, one per configured tab in the
// user's order and centred, with the customize button at the trailing end.
Item {
    id: switcher
    required property CorvelModel model

    readonly property switcherGeometry geometry: PanelViews.switcher(model.notch, model.tabs.length)

    implicitWidth: geometry.width
    implicitHeight: 30

    Row {
        id: tabs
        objectName: "switcherTabs"
        x: switcher.geometry.tabsX
        width: switcher.geometry.tabsWidth
        height: 30
        spacing: 0
        Repeater {
            model: switcher.model.tabs
            HubTab {
                required property int modelData
                objectName: "tab" + modelData
                page: modelData
                selected: switcher.model.page === modelData
                onChosen: page => switcher.model.go(page)
            }
        }
    }

    PressStyle {
        id: customize
        objectName: "customizeButton"
        x: switcher.geometry.customizeX
        width: 28
        height: 30
        pressScale: 1
        sound: "tap"
        Accessible.name: "Customize corvel"
        HelpTip.visible: hovered
        HelpTip.text: "Customize the corvel"
        contentItem: Item {
            SystemGlyph {
                anchors.centerIn: parent
                name: "slider.horizontal.3"
                size: 12
                weight: 600
                color: Colors.tertiary
            }
        }
        // The main window's customization section opens and the pages close
        // while it does; without a main window the page stays as it is.
        onClicked: {
            if (switcher.model.showMain("corvel"))
                switcher.model.requestCollapse()
        }
    }
}
