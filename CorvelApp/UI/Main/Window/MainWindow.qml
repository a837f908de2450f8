import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Controls.Basic

// The main window: a normal decorated window with the desktop's title bar,
// the app's menu bar, and the sidebar with the selected section's page.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    required property MainContext context
    required property AppMenuActions actions

    title: "Quelby"
    color: Ink.bg
    minimumWidth: 980
    minimumHeight: 640 + (menuBar ? menuBar.implicitHeight : 0)

    // Dark menus and popups to match the window.
    palette.window: Ink.bg
    palette.windowText: Ink.text
    palette.base: "#15201a"
    palette.text: Ink.text
    palette.button: "#15201a"
    palette.buttonText: Ink.text
    palette.highlight: Colors.accent
    palette.highlightedText: Colors.ink
    palette.light: "#1f2a23"
    palette.mid: "#2a352e"
    palette.dark: "#0b130e"
    palette.midlight: "#1a251e"

    menuBar: AppMenu {
        actions: window.actions
        window: window
        onAboutRequested: about.open()
    }
    AboutBox {
        id: about
    }

    MainWindowView {
        anchors.fill: parent
        context: window.context
    }
}
