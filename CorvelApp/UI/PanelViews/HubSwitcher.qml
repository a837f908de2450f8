import Quelby.Kit
import QtQuick
import QtQuick.Controls
import Quelby.Panel

// The row of page tabs under the open page, one per configured tab in the
// user's order and centred, with the customize button at the trailing end.
Item {
    id: switcher
    // The CorvelViewState of the panel.
    property QtObject view: null

    implicitWidth: view ? view.pageWidth : 0
    implicitHeight: 30

    Row {
        id: tabs
        objectName: "switcherTabs"
        x: switcher.view ? switcher.view.tabsX : 0
        width: switcher.view ? switcher.view.tabsWidth : 0
        height: 30
        spacing: 0
        Repeater {
            model: switcher.view ? switcher.view.tabs : []
            HubTab {
                objectName: "tab" + modelData
                page: modelData
                selected: switcher.view !== null && switcher.view.page === modelData
                onChosen: page => switcher.view.go(page)
            }
        }
    }

    PressStyle {
        id: customize
        objectName: "customizeButton"
        x: switcher.view ? switcher.view.customizeX : 0
        width: 28
        height: 30
        pressScale: 1
        sound: "tap"
        Accessible.name: "Customize corvel"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: "Customize the corvel"
        contentItem: Item {
            SystemGlyph {
                anchors.centerIn: parent
                name: "slider.horizontal.3"
                size: 12
                weight: 600
                color: Palette.tertiary
            }
        }
        // The main window's customization section opens once the main window
        // exists; the pages close either way.
        onClicked: if (switcher.view) switcher.view.collapse()
    }
}
