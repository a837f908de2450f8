import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Controls.Basic

// The main window's menu bar: the app's menu, Edit, Window and Help. The
// Edit items act on the text field that has the keyboard focus. Each item
// shows its key, as this desktop names it, at its right.
MenuBar {
    id: bar
    required property AppMenuActions actions
    required property ApplicationWindow window
    signal aboutRequested()

    function edit(command: string) {
        const item = bar.window.activeFocusItem
        if (item && typeof item[command] === "function")
            item[command]()
    }

    // A menu item's title at the left and its key, if it has one, at the right.
    component KeyedContent: Item {
        id: content
        property string title
        property string keys
        property font font
        property color color
        implicitWidth: titleText.implicitWidth + (content.keys !== "" ? 32 + keyText.implicitWidth : 0)
        implicitHeight: titleText.implicitHeight
        Text {
            id: titleText
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: content.title
            font: content.font
            color: content.color
        }
        Text {
            id: keyText
            objectName: "menuItemKeys"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: content.keys
            font: content.font
            color: content.color
            opacity: 0.55
        }
    }

    // A menu item that shows its action's key.
    component KeyedItem: MenuItem {
        id: item
        readonly property string keys: item.action && item.action.shortcut ? Kit.keyText(String(item.action.shortcut)) : ""
        contentItem: KeyedContent {
            title: item.text
            keys: item.keys
            font: item.font
            color: item.palette.windowText
        }
    }

    Menu {
        title: "Quelby"
        delegate: KeyedItem {}
        Action { text: "About Quelby"; onTriggered: bar.aboutRequested() }
        MenuSeparator {}
        Action { text: "Settings…"; shortcut: Kit.settingsKeys; onTriggered: bar.actions.openSettings() }
        Action { text: "Account…"; onTriggered: bar.actions.showAccount() }
        Action { text: "Customize Corvel…"; onTriggered: bar.actions.openCorvelSection() }
        MenuSeparator {}
        Action { text: "Quit Quelby"; shortcut: Kit.quitKeys; onTriggered: bar.actions.quit() }
    }
    Menu {
        title: "Edit"
        delegate: KeyedItem {}
        Action { text: "Undo"; shortcut: bar.actions.undoKeys; onTriggered: bar.edit("undo") }
        Action { text: "Redo"; shortcut: bar.actions.redoKeys; onTriggered: bar.edit("redo") }
        MenuSeparator {}
        Action { text: "Cut"; shortcut: bar.actions.cutKeys; onTriggered: bar.edit("cut") }
        Action { text: "Copy"; shortcut: bar.actions.copyKeys; onTriggered: bar.edit("copy") }
        Action { text: "Paste"; shortcut: bar.actions.pasteKeys; onTriggered: bar.edit("paste") }
        Action { text: "Select All"; shortcut: bar.actions.selectAllKeys; onTriggered: bar.edit("selectAll") }
    }
    Menu {
        title: "Window"
        delegate: KeyedItem {}
        Action { text: "Minimize"; shortcut: Kit.minimizeKeys; onTriggered: bar.window.showMinimized() }
        Action {
            text: "Zoom"
            onTriggered: {
                if (bar.window.visibility === Window.Maximized)
                    bar.window.showNormal()
                else
                    bar.window.showMaximized()
            }
        }
        MenuSeparator {}
        Action { text: "Quelby"; shortcut: Kit.mainWindowKeys; onTriggered: bar.actions.openMainWindow() }
        MenuSeparator {}
        Action { text: "Bring All to Front"; onTriggered: bar.actions.bringAllToFront() }
    }
    Menu {
        title: "Help"
        delegate: KeyedItem {}
        Action { text: "Quelby Website"; onTriggered: bar.actions.openWebsite() }
        Action { text: "Privacy Policy"; onTriggered: bar.actions.openPrivacy() }
        Action { text: "Contact Support"; onTriggered: bar.actions.openSupport() }
    }
}
