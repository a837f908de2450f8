import Quelby.Kit
import QtQuick
import QtQuick.Templates as T
import Quelby.PanelViews

// One round page tab of the switcher (32 x 30): the page icon over a lime
// circle while selected. Hovering an unselected tab fades in a faint circle
// (raising the brightness of the white icon and fill changes nothing more);
// a press plays the tap cue; a click goes to the page.
T.AbstractButton {
    id: tab
    property int page: 0
    property bool selected: false
    signal chosen(int page)

    implicitWidth: 32
    implicitHeight: 30
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    checkable: false
    Accessible.role: Accessible.PageTab
    Accessible.name: PanelViews.tabHelp(page)
    Accessible.selected: selected

    HelpTip.visible: hovered
    HelpTip.text: PanelViews.tabHelp(page)

    readonly property bool lit: hovered && !selected

    onPressedChanged: if (pressed) Kit.playCue("tap")
    onClicked: chosen(page)

    background: Item {
        Rectangle {
            objectName: "hoverCircle"
            anchors.centerIn: parent
            width: 24
            height: 24
            radius: 12
            color: Colors.fill3
            opacity: tab.lit ? 1 : 0
            Behavior on opacity { MotionAnimation { curve: Motion.hover } }
        }
    }
    contentItem: Item {
        Rectangle {
            objectName: "selectionCircle"
            anchors.centerIn: parent
            width: 24
            height: 24
            radius: 12
            color: Colors.lime
            opacity: tab.selected ? 1 : 0
            Behavior on opacity { MotionAnimation { curve: Motion.selection } }
        }
        PageIcon {
            objectName: "tabIcon"
            anchors.centerIn: parent
            page: tab.page
            size: 12
            color: tab.selected ? Colors.ink : Colors.secondary
            Behavior on color { MotionColorAnimation { curve: Motion.selection } }
        }
    }
}
