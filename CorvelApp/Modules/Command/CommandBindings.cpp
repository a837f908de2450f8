/*
 * Fills the command palette's hooks with closures over the Features object. snapshot gathers the
 * state the palette's rows read on each refresh, and each action forwards a row to the matching
 * feature. The closures hold f by reference, so Features must outlive every call to them.
 * Launcher-based actions are installed only when a launcher is given, and the cue only when a
 * sound kit is given; otherwise those hooks stay empty and the palette skips them.
 */
#include "Modules/Command/CommandBindings.h"

#include "Base/SoundKit.h"
#include "Modules/Apps/DesktopApps.h"
#include "Modules/Features.h"
#include "Platform/AppLauncher.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// The first listed application of these ids: the desktop's own tool for a job.
const corvel::DesktopEntry* firstOf(const AppIndex& index, std::initializer_list<const char*> ids)
{
    // Ids are tried in the order given, so an earlier id wins even when a later id's entry comes
    // first in the index.
    for (const char* id : ids) {
        for (const AppIndex::Entry& entry : index.entries()) {
            if (entry.entry && entry.entry->appID() == id)
                return entry.entry.get();
        }
    }
    return nullptr;
}

} // namespace

const corvel::DesktopEntry* screenshotTool(const AppIndex& index)
{
    return firstOf(index, {"org.gnome.Screenshot", "gnome-screenshot", "org.kde.spectacle", "xfce4-screenshooter",
                           "org.flameshot.Flameshot"});
}

void bindCommands(Features& f, AppLauncher* launcher, SoundKit* sounds)
{
    CommandState& command = f.command();
    // Runs on every refresh, so each snapshot reads the features' current values.
    command.snapshot = [&f] {
        CommandSnapshot s;
        const SystemState& system = f.system();
        s.wifiOn = system.wifiOn();
        s.bluetoothOn = system.bluetoothOn();
        s.darkMode = system.darkMode();
        s.keepAwake = system.keepAwake();
        s.isMuted = system.isMuted();
        s.timerActive = f.timer().isActive();
        s.mediaTitle = f.media().title();
        s.isPlaying = f.media().isPlaying();
        s.focusRunning = f.focus().phase() != FocusSession::Phase::idle;
        s.focusMinutes = f.focus().focusMinutes();
        s.wakeEnabled = f.voice().wakeEnabled();
        s.assistantName = f.pembleSettings().name();
        // The persona's routines.
        for (const Routine& routine : f.pemble().routines())
            if (routine.isValid())
                s.routines.push_back({routine.id, routine.name, routine.goal, routine.trigger});
        // The meeting starting soon, else one under way that has a link; only
        // one with a link gives a row.
        const auto now = std::chrono::system_clock::now();
        // soon supplies an upcoming meeting. Only when there is none does the loop fall back to
        // the first event in progress that has a link.
        std::optional<CalendarNext::Event> meeting = f.calendar().soon(now);
        if (!meeting) {
            for (const CalendarNext::Event& event : f.calendar().events()) {
                if (event.start <= now && event.end > now && event.link) {
                    meeting = event;
                    break;
                }
            }
        }
        // A meeting returned by soon that has no link gives no row, and the in-progress fallback
        // is not tried in that case.
        if (meeting && meeting->link)
            s.meeting = CommandSnapshot::Meeting{meeting->title, meeting->link};
        // Claude Code's hook as its settings file says; read once (a small
        // file), then kept current by connecting and by the agents page's scans.
        AgentsState& agents = f.agents();
        // Refreshes only while the state is still unknown, so snapshots stop reading the file once
        // a state is known. In demo mode the file is never read here.
        if (agents.connection().state == AgentConnection::State::unknown && !agents.isDemo())
            agents.refreshConnection();
        s.claudeConnected = agents.connection().state == AgentConnection::State::connected;
        return s;
    };

    CommandActions& a = command.actions;
    // The system's switches act on whatever their value is when the row runs;
    // a service the desktop lacks makes its row do nothing.
    a.toggleWifi = [&f] { f.system().toggleWifi(); };
    a.toggleBluetooth = [&f] { f.system().toggleBluetooth(); };
    a.toggleDarkMode = [&f] { f.system().toggleDarkMode(); };
    a.toggleKeepAwake = [&f] { f.system().toggleKeepAwake(); };
    a.toggleMute = [&f] { f.system().toggleMute(); };
    a.lockScreen = [&f] { f.system().lockScreen(); };
    a.sleepDisplay = [&f] { f.system().sleepDisplay(); };
    a.setVolume = [&f](double level) { f.system().setVolume(level); };
    a.setBrightness = [&f](double level) { f.system().setBrightness(level); };
    // Any phase other than idle counts as running, so this stops it; from idle it starts a focus
    // phase.
    a.toggleFocus = [&f] {
        FocusSession& focus = f.focus();
        if (focus.phase() != FocusSession::Phase::idle)
            focus.stop();
        else
            focus.startFocus();
    };
    a.connectClaude = [&f] { f.agents().connectClaudeCode(); };
    a.talk = [&f] { f.voice().talk(); };
    a.toggleWake = [&f] { f.voice().toggleWake(); };
    a.runRoutine = [&f](const QUuid& id) { f.pemble().runRoutine(id, PembleState::Source::routine); };
    a.startTimer = [&f](double seconds) { f.timer().start(seconds); };
    // Clears both the end date and the paused remainder, so neither a running nor a paused timer
    // is left.
    a.cancelTimer = [&f] {
        f.timer().setEndDate(std::nullopt);
        f.timer().setPausedRemaining(std::nullopt);
    };
    a.playPause = [&f] { f.media().playPause(); };
    a.nextTrack = [&f] { f.media().nextTrack(); };
    // Quick add: a task of the parsed line, or a note of the text.
    a.addTask = [&f](const corvel::QuickTask& parsed) {
        // A title that is blank after trimming makes no task.
        if (QString::fromStdString(parsed.title).trimmed().isEmpty())
            return;
        PlannerStore::Task task;
        task.title = QString::fromStdString(parsed.title);
        task.due = parsed.due;
        task.hasTime = parsed.hasTime;
        task.priority = parsed.priority;
        for (const std::string& tag : parsed.tags)
            task.tags.append(QString::fromStdString(tag));
        task.recurrence = parsed.recurrence;
        // The creation time comes from the planner's own clock.
        task.created = f.planner().now();
        f.planner().add(task);
    };
    a.addNote = [&f](const QString& text) { f.notes().add(text); };
    // The quick-add rows' cue as the task or note is made.
    if (sounds)
        a.playOnCue = [sounds] { sounds->play(SoundKit::Cue::on); };
    a.copyText = [](const QString& text) {
        // qGuiApp is null without a GUI application, and then nothing is copied.
        if (qGuiApp)
            QGuiApplication::clipboard()->setText(text);
    };
    if (launcher) {
        a.openUrl = [launcher](const QUrl& url) { launcher->openUrl(url); };
        a.runEntry = [launcher](const corvel::DesktopEntry& entry, const std::string& exec) {
            DesktopApps::start(*launcher, entry, exec);
        };
        // An application that is already running is activated instead of being started again.
        a.openApp = [&f, launcher](const corvel::DesktopEntry& entry) {
            if (const std::optional<RunningApp> running =
                    f.apps().runningApp(QString::fromStdString(entry.appID())))
                f.apps().activate(*running);
            else
                DesktopApps::start(*launcher, entry, entry.exec);
        };
        // Does nothing when no listed screenshot tool is installed.
        a.takeScreenshot = [&f, launcher] {
            if (const corvel::DesktopEntry* tool = screenshotTool(f.command().index()))
                DesktopApps::start(*launcher, *tool, tool->exec);
        };
        // Same preference rule as firstOf: the first id in this list that is installed is started.
        a.openSettings = [&f, launcher] {
            if (const corvel::DesktopEntry* tool = firstOf(
                    f.command().index(),
                    {"org.gnome.Settings", "gnome-control-center", "systemsettings", "org.kde.systemsettings",
                     "xfce-settings-manager", "mate-control-center", "lxqt-config"}))
                DesktopApps::start(*launcher, *tool, tool->exec);
        };
    }
}
