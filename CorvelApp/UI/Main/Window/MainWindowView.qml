import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Controls.Basic

// The main window's content: the sidebar, a one-point rule, and the page of
// the selected section, which fades in when the user changes section.
Rectangle {
    id: view
    objectName: "mainWindowView"
    required property MainContext context

    implicitWidth: 980
    implicitHeight: 640
    color: Ink.bg

    Sidebar {
        id: sidebar
        width: 208
        height: parent.height
        context: view.context
    }
    Rectangle {
        id: rule
        x: sidebar.width
        width: 1
        height: parent.height
        color: Ink.line
    }
    StackView {
        id: pane
        objectName: "detailPane"
        x: rule.x + 1
        width: parent.width - x
        height: parent.height
        readonly property int shown: view.context.section

        replaceEnter: Transition {
            MotionAnimation { property: "opacity"; from: 0; to: 1; curve: Motion.snappy }
        }
        replaceExit: Transition {
            MotionAnimation { property: "opacity"; from: 1; to: 0; curve: Motion.snappy }
        }
        function page(section: int): Component {
            switch (section) {
            case MainSection.Plan: return planPage
            case MainSection.Focus: return focusPage
            case MainSection.Corvel: return corvelPage
            case MainSection.Account: return accountPage
            case MainSection.Settings: return settingsPage
            default: return homePage
            }
        }
        function show(animated: bool) {
            const properties = { context: view.context }
            if (depth === 0)
                push(page(shown), properties, StackView.Immediate)
            else
                replace(page(shown), properties, animated ? StackView.Transition : StackView.Immediate)
        }
        Component.onCompleted: show(false)
        Connections {
            target: view.context
            function onSectionChanged() { pane.show(view.context.animatingSection) }
        }
    }

    Component { id: homePage; HomeSection {} }
    Component { id: planPage; PlanSection {} }
    Component { id: focusPage; FocusSection {} }
    Component { id: corvelPage; CorvelSection {} }
    Component { id: accountPage; AccountSection {} }
    Component { id: settingsPage; SettingsSection {} }
}
