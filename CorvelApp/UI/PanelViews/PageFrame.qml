import QtQuick
import Quelby.Kit
import Quelby.Modules
import Quelby.Panel
import Quelby.PanelParts
import Quelby.PanelViews

// One page in the open panel's page band, 204 high: it slides and fades in
// and out with the page transition. Pages of features that do not draw their
// own page yet show its empty state.
Item {
    id: frame
    property int page: 0
    property Features features: null
    property CorvelModel model: null
    readonly property bool drawsOwn: features !== null && (page === PanelPage.Media || page === PanelPage.System
                                                            || page === PanelPage.Agents || page === PanelPage.Shelf
                                                            || page === PanelPage.Apps || page === PanelPage.Timer
                                                            || page === PanelPage.Plan
                                                            || page === PanelPage.Dashboard || page === PanelPage.Notes)

    signal gone()

    function enter(dx, curve) {
        leaving.stop()
        offset = dx
        opacity = 0
        entering.curve = curve
        entering.restart()
    }
    function leave(dx, curve) {
        entering.stop()
        leaving.dx = dx
        leaving.curve = curve
        leaving.restart()
    }

    property real offset: 0
    transform: Translate { x: frame.offset }

    ParallelAnimation {
        id: entering
        property motionCurve curve: Motion.snappy
        NumberAnimation { target: frame; property: "offset"; to: 0; duration: entering.curve.duration; easing: entering.curve.easing }
        NumberAnimation { target: frame; property: "opacity"; to: 1; duration: entering.curve.duration; easing: entering.curve.easing }
    }
    ParallelAnimation {
        id: leaving
        property motionCurve curve: Motion.snappy
        property real dx: 0
        NumberAnimation { target: frame; property: "offset"; to: leaving.dx; duration: leaving.curve.duration; easing: leaving.curve.easing }
        NumberAnimation { target: frame; property: "opacity"; to: 0; duration: leaving.curve.duration; easing: leaving.curve.easing }
        onFinished: frame.gone()
    }

    AppsLibraryPage {
        objectName: "appsPage"
        visible: frame.drawsOwn && frame.page === PanelPage.Apps
        width: frame.width
        height: 204
        hub: frame.features ? frame.features.hub : null
        apps: frame.features ? frame.features.apps : null
        media: frame.features ? frame.features.media : null
        agents: frame.features ? frame.features.agents : null
        onShowAgents: if (frame.model) frame.model.go(PanelPage.Agents)
    }

    MediaPage {
        objectName: "mediaPage"
        visible: frame.drawsOwn && frame.page === PanelPage.Media
        width: frame.width
        height: 204
        media: frame.features ? frame.features.media : null
        system: frame.features ? frame.features.system : null
    }

    // Made only while it shows, so its figures and controls cost nothing elsewhere.
    Loader {
        id: systemPage
        objectName: "systemPageLoader"
        active: frame.features !== null && frame.page === PanelPage.System
        width: frame.width
        height: 204
        sourceComponent: SystemPage { objectName: "systemPage" }
    }
    Binding { target: systemPage.item; property: "stats"; value: frame.features ? frame.features.stats : null; when: systemPage.item !== null }
    Binding { target: systemPage.item; property: "system"; value: frame.features ? frame.features.system : null; when: systemPage.item !== null }
    Binding { target: systemPage.item; property: "width"; value: frame.width; when: systemPage.item !== null }
    AgentsPage {
        objectName: "agentsPage"
        visible: frame.features !== null && frame.page === PanelPage.Agents
        width: frame.width
        height: 204
        pageHeight: 204
        agents: frame.features ? frame.features.agents : null
    }
    TrayPage {
        objectName: "trayPage"
        visible: frame.drawsOwn && frame.page === PanelPage.Shelf
        width: frame.width
        height: 204
        model: frame.model
        shelf: frame.features ? frame.features.shelf : null
        clipboard: frame.features ? frame.features.clipboard : null
        aiClient: frame.features ? frame.features.ai : null
    }

    // Made only while it shows: its timeline ticks every second.
    Loader {
        id: focusPage
        objectName: "focusPageLoader"
        active: frame.features !== null && frame.page === PanelPage.Timer
        width: frame.width
        height: 204
        sourceComponent: FocusPage { objectName: "focusPage" }
    }
    Binding { target: focusPage.item; property: "session"; value: frame.features ? frame.features.focus : null; when: focusPage.item !== null }
    Binding { target: focusPage.item; property: "timer"; value: frame.features ? frame.features.timer : null; when: focusPage.item !== null }
    Binding { target: focusPage.item; property: "shield"; value: frame.features ? frame.features.shield : null; when: focusPage.item !== null }
    Binding { target: focusPage.item; property: "width"; value: frame.width; when: focusPage.item !== null }
    // The Deep pill asks for the main window's Focus section to look the lists over.
    Connections {
        target: focusPage.item ? (focusPage.item as FocusPage).parts : null
        function onFocusSectionWanted() {
            if (frame.model)
                frame.model.showMain("focus")
        }
    }

    // Made only while it shows; the header's add button starts a new task.
    Loader {
        id: planPage
        objectName: "planPageLoader"
        active: frame.features !== null && frame.page === PanelPage.Plan
        width: frame.width
        height: 204
        sourceComponent: PlanPage { objectName: "planPage" }
    }
    Binding { target: planPage.item; property: "planner"; value: frame.features ? frame.features.planner : null; when: planPage.item !== null }
    Binding { target: planPage.item; property: "mail"; value: frame.features ? frame.features.mail : null; when: planPage.item !== null }
    Connections {
        target: planPage.item ? (planPage.item as PlanPage) : null
        function onAccountWanted() {
            if (frame.model)
                frame.model.showMain("account")
        }
    }
    Connections {
        target: HubSignals
        enabled: planPage.item !== null
        function onAddRequested() { (planPage.item as PlanPage).startAdding() }
    }
    // The daily-planning ritual takes the dashboard's place while the plan is being made or reviewed.
    readonly property bool planning: frame.features !== null && frame.page === PanelPage.Dashboard
                                     && frame.features.plan.mode !== PlanModeKind.None
    Loader {
        id: planningPanel
        objectName: "planningPanelLoader"
        active: frame.planning
        width: frame.width
        height: 204
        sourceComponent: PlanningPanel { objectName: "planningPanel" }
    }
    Binding { target: planningPanel.item; property: "plan"; value: frame.features ? frame.features.plan : null; when: planningPanel.item !== null }
    Binding { target: planningPanel.item; property: "voice"; value: frame.features ? frame.features.planVoice : null; when: planningPanel.item !== null }
    Binding { target: planningPanel.item; property: "system"; value: frame.features ? frame.features.system : null; when: planningPanel.item !== null }
    Binding { target: planningPanel.item; property: "width"; value: frame.width; when: planningPanel.item !== null }
    // The today page while no planning runs (the planning views take its place then).
    Loader {
        id: todayPage
        objectName: "todayPageLoader"
        active: frame.features !== null && frame.page === PanelPage.Dashboard && !frame.planning
        width: frame.width
        height: 204
        sourceComponent: TodayPage { objectName: "todayPage" }
    }
    Binding { target: todayPage.item; property: "model"; value: frame.model; when: todayPage.item !== null }
    Binding { target: todayPage.item; property: "features"; value: frame.features; when: todayPage.item !== null }
    Binding { target: todayPage.item; property: "width"; value: frame.width; when: todayPage.item !== null }

    Loader {
        id: notesPage
        objectName: "notesPageLoader"
        active: frame.features !== null && frame.page === PanelPage.Notes
        width: frame.width
        height: 204
        sourceComponent: NotesPage { objectName: "notesPage" }
    }
    Binding { target: notesPage.item; property: "notes"; value: frame.features ? frame.features.notes : null; when: notesPage.item !== null }
    Binding { target: notesPage.item; property: "assistant"; value: frame.features ? frame.features.pembleSettings : null; when: notesPage.item !== null }
    Binding { target: notesPage.item; property: "width"; value: frame.width; when: notesPage.item !== null }
    Connections {
        target: notesPage.item ? HubSignals : null
        function onAddRequested() { (notesPage.item as NotesPage).startAdding() }
    }

    HubGroup {
        objectName: "pageEmpty"
        visible: !frame.drawsOwn && !frame.planning
        width: frame.width
        HubEmpty {
            width: parent.width
            symbol: PanelViews.pageSymbol(frame.page)
            title: PanelViews.pageName(frame.page)
            subtitle: PanelViews.tabHelp(frame.page) !== title ? PanelViews.tabHelp(frame.page) : ""
        }
    }
}
