import Quelby.Main
import QtQuick
import QtQuick.Controls.Basic

// The main window's menu bar: the app's menu, Edit, Window and Help. The
// Edit items act on the text field that has the keyboard focus.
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

    Menu {
        title: "Quelby"
        Action { text: "About Quelby"; onTriggered: bar.aboutRequested() }
        MenuSeparator {}
        Action { text: "Settings…"; shortcut: "Ctrl+,"; onTriggered: bar.actions.openSettings() }
        Action { text: "Account…"; onTriggered: bar.actions.showAccount() }
        Action { text: "Customize Corvel…"; onTriggered: bar.actions.openCorvelSection() }
        MenuSeparator {}
        Action { text: "Quit Quelby"; shortcut: "Ctrl+Q"; onTriggered: bar.actions.quit() }
    }
    Menu {
        title: "Edit"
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
        Action { text: "Minimize"; shortcut: "Ctrl+M"; onTriggered: bar.window.showMinimized() }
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
        Action { text: "Quelby"; shortcut: "Ctrl+0"; onTriggered: bar.actions.openMainWindow() }
        MenuSeparator {}
        Action { text: "Bring All to Front"; onTriggered: bar.actions.bringAllToFront() }
    }
    Menu {
        title: "Help"
        Action { text: "Quelby Website"; onTriggered: bar.actions.openWebsite() }
        Action { text: "Privacy Policy"; onTriggered: bar.actions.openPrivacy() }
        Action { text: "Contact Support"; onTriggered: bar.actions.openSupport() }
    }
}
