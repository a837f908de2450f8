/*
 * Builds every feature state of the app from one process environment, putting in-memory, silent or
 * empty substitutes wherever the environment leaves a service out. The anonymous helpers each turn
 * the environment into one state's setup; the constructor's initializer list calls them, and
 * several states share one Defaults and one network manager that are chosen, or made, on first
 * use. Once the members exist, the constructor body makes the window control and the blocking
 * engine and links the garden to focus, tasks, planner and agents. It then binds commands, voice,
 * plan voice and mini apps, and keeps the known-app lists in step with the installed-app catalog.
 */
#include "Modules/Features.h"

#include "Platform/AppScript.h"

#include "Platform/SessionEvents.h"
#include "Platform/SilentSpeechOutput.h"
#include "Platform/SilentSpeechRecognizer.h"
#include "Platform/SpeechRecognizer.h"

#include "Base/Defaults.h"
#include "Base/PowerGate.h"
#include "Modules/Command/CommandBindings.h"
#include "Modules/Focus/AmbientPlayer.h"
#include "Modules/Garden/GardenHooks.h"
#include "Modules/Shield/ShieldDemo.h"
#include "Modules/Voice/SpeechListener.h"
#include "Modules/Planner/PlanBook.h"
#include "Platform/AppLauncher.h"
#include "Platform/KeyTyper.h"
#include "Platform/LoginItems.h"
#include "Platform/PasteKeys.h"
#include "Platform/ScreenLock.h"
#include "Modules/Apps/DesktopApps.h"
#include "Platform/QtAudioOutput.h"

#include <CorvelCore/AgentRegistry.h>

#include <QDir>

#include <QCoreApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStandardPaths>

namespace {

// The plan book keeps a file only in runs that keep files.
std::unique_ptr<PlanStore> planStore(const Features::Environment& environment)
{
    if (!environment.keepsFiles)
        return nullptr;
    // The plan file lives directly in the support directory beside the planner, notes and garden
    // files.
    return std::make_unique<PlanStore>(environment.supportDirectory / "plans.json");
}

// The planner's file is always named; the persists flag alone decides whether it is written, so
// no-files runs still get a working planner in memory. The clock is passed through as given, empty
// or not.
PlannerStore::Setup plannerSetup(const Features::Environment& environment)
{
    PlannerStore::Setup setup;
    setup.file = environment.supportDirectory / "planner.json";
    setup.persists = environment.keepsFiles;
    setup.clock = environment.clock;
    return setup;
}

// Tasks read the desktop's event store, which may be null; the clock is passed through unchanged.
TasksState::Setup tasksSetup(const Features::Environment& environment)
{
    TasksState::Setup setup;
    setup.store = environment.events;
    setup.clock = environment.clock;
    return setup;
}

// Notes follow the planner's pattern: a fixed file in the support directory that is written only
// when the run keeps files, plus the pasteboard, which may be null.
NotesState::Setup notesSetup(const Features::Environment& environment)
{
    NotesState::Setup setup;
    setup.file = environment.supportDirectory / "notes.json";
    setup.persists = environment.keepsFiles;
    setup.pasteboard = environment.pasteboard;
    setup.clock = environment.clock;
    return setup;
}

// Focus sessions keep files, and play their sound, only in runs that keep files.
FocusSession::Environment focusEnvironment(const Features::Environment& environment)
{
    FocusSession::Environment focus;
    focus.defaults = environment.defaults;
    focus.sessionEvents = environment.session;
    // Otherwise the store and ambient player stay empty, while defaults and session events are
    // passed even when null.
    if (environment.keepsFiles) {
        focus.store = std::make_unique<FocusStore>(environment.supportDirectory);
        focus.ambient = std::make_unique<AmbientPlayer>(std::make_unique<QtAudioOutput>());
    }
    return focus;
}

// Gathers what the blocking engine needs and lets ShieldDemo::forThisRun choose the engine from
// the demo word and the keep-files flag. The engine shares ownership of the window control with
// the holder.
std::unique_ptr<ShieldEngine> shieldEngine(const Features::Environment& environment,
                                           std::shared_ptr<WorkspaceAppControl> control)
{
    ShieldDemo::Context context;
    context.control = std::move(control);
    context.supportDirectory = environment.supportDirectory;
    if (PowerGate* gate = environment.powerGate)
        context.awake = [gate = QPointer<PowerGate>(gate)] { return !gate || gate->awake(); };
    // The app's own desktop id is passed only when Qt has one; with an empty desktop file name,
    // own keeps its default.
    if (const QString own = QGuiApplication::desktopFileName(); !own.isEmpty())
        context.own = own;
    return ShieldDemo::forThisRun(environment.shieldDemo, environment.keepsFiles, std::move(context));
}

// Returns no store both in no-files runs and in garden demo runs, so the made-up demo ledger is
// never written over a real garden file.
std::unique_ptr<GardenStore> gardenStore(const Features::Environment& environment)
{
    if (!environment.keepsFiles || environment.gardenDemo)
        return nullptr;
    return std::make_unique<GardenStore>(environment.supportDirectory / "garden.json");
}

// Only demo runs get a seed ledger, built from the current wall-clock time and calendar.
std::optional<GardenLedger> gardenSeed(const Features::Environment& environment)
{
    if (!environment.gardenDemo)
        return std::nullopt;
    return GardenLedger::demo(std::chrono::system_clock::now(), corvel::Calendar::current());
}

// Returns the environment's Defaults when given; otherwise it makes one in-memory Defaults on the
// first call and returns that same object on every later call. The constructor calls this many
// times, so all states share one store. m_ownDefaults is declared before its users, so it already
// exists, empty, when the first call fills it.
Defaults& defaultsOf(const Features::Environment& environment, std::unique_ptr<Defaults>& own)
{
    if (environment.defaults)
        return *environment.defaults;
    if (!own)
        own.reset(Defaults::inMemory());
    return *own;
}

// Without a sound kit the timer gets no cue, so finishing plays nothing.
TimerState::Setup timerSetup(const Features::Environment& environment)
{
    TimerState::Setup setup;
    setup.session = environment.session;
    if (SoundKit* sounds = environment.sounds)
        setup.cue = [sounds] { sounds->play(SoundKit::Cue::success); };
    return setup;
}

// The shelf takes any cue, unlike the timer, which is fixed to the success cue.
ShelfState::Setup shelfSetup(const Features::Environment& environment, Defaults& defaults)
{
    ShelfState::Setup setup;
    setup.defaults = &defaults;
    setup.supportDirectory = environment.supportDirectory;
    if (SoundKit* sounds = environment.sounds)
        setup.cue = [sounds](SoundKit::Cue cue) { sounds->play(cue); };
    return setup;
}

// Every clipboard service is passed as given; a null pasteboard, paste keys or power gate is left
// for ClipboardState to handle.
ClipboardState::Setup clipboardSetup(const Features::Environment& environment, Defaults& defaults)
{
    ClipboardState::Setup setup;
    setup.defaults = &defaults;
    setup.pasteboard = environment.pasteboard;
    setup.keys = environment.pasteKeys;
    setup.powerGate = environment.powerGate;
    return setup;
}

// The browser opener and the success cue are set only when the launcher or the sound kit exists;
// otherwise they stay empty.
AccountState::Setup accountSetup(const Features::Environment& environment, const Defaults& defaults)
{
    AccountState::Setup setup;
    setup.mode = environment.accountMode;
    setup.supportDirectory = environment.supportDirectory;
    setup.keepsFiles = environment.keepsFiles;
    setup.defaults = &defaults;
    if (AppLauncher* launcher = environment.launcher)
        setup.openBrowser = [launcher](const QUrl& url) { launcher->openUrl(url); };
    if (SoundKit* sounds = environment.sounds)
        setup.successCue = [sounds] { sounds->play(SoundKit::Cue::success); };
    setup.traceMark = environment.traceMark;
    return setup;
}

// Same lazy pattern as defaultsOf: the environment's login items, or else one DemoLoginItems made
// on first use and kept in m_ownLoginItems.
LoginItems& loginItemsOf(const Features::Environment& environment, std::unique_ptr<LoginItems>& own)
{
    if (environment.loginItems)
        return *environment.loginItems;
    if (!own)
        own = std::make_unique<DemoLoginItems>();
    return *own;
}

// The connections file is copied only when the environment names one; otherwise the hub keeps its
// own default.
IntegrationsHub::Environment hubEnvironment(const Features::Environment& environment, const Defaults& defaults)
{
    IntegrationsHub::Environment hub;
    hub.supportDirectory = environment.supportDirectory;
    if (environment.connectionsFile)
        hub.connectionsFile = *environment.connectionsFile;
    hub.defaults = &defaults;
    if (AppLauncher* launcher = environment.launcher)
        hub.openBrowser = [launcher](const QUrl& url) { launcher->openUrl(url); };
    return hub;
}

WeatherState::Setup weatherSetup(const Features::Environment& environment, Defaults& defaults,
                                 QNetworkAccessManager& network)
{
    WeatherState::Setup setup;
    setup.defaults = &defaults;
    setup.network = &network;
    setup.location = environment.location;
    return setup;
}

// Returns the environment's network manager, or else one made once and owned through m_ownNetwork.
// Because m_ownNetwork is declared before m_network, it already exists when this runs during
// m_network's initialization.
QNetworkAccessManager* networkOf(const Features::Environment& environment,
                                 std::unique_ptr<QNetworkAccessManager>& own)
{
    if (environment.network)
        return environment.network;
    if (!own)
        own = std::make_unique<QNetworkAccessManager>();
    return own.get();
}

// The AI helper's key file, address and time limit are its own standard ones.
AIClient::Setup aiSetup(Defaults& defaults, QNetworkAccessManager& network)
{
    AIClient::Setup setup;
    setup.defaults = &defaults;
    setup.network = &network;
    return setup;
}

// The persona keeps its files only in runs that keep files.
PembleStore pembleStore(const Features::Environment& environment)
{
    // A default-constructed store is used when nothing may be written; otherwise the persona's
    // files sit under "pemble" in the support directory.
    if (!environment.keepsFiles)
        return PembleStore();
    return PembleStore(environment.supportDirectory / "pemble");
}

// Services are passed through as given, nulls included; the agent setup is added only for runs
// that start the assistant.
VoiceState::Services voiceServices(const Features::Environment& environment, Defaults& defaults,
                                   PembleSettings& settings)
{
    VoiceState::Services services;
    services.recognizer = environment.recognizer;
    services.output = environment.speechOutput;
    services.delays = environment.voiceDelays;
    services.defaults = &defaults;
    services.settings = &settings;
    services.sounds = environment.sounds;
    services.quiet = environment.quietReplies;
    services.logAnswers = environment.logAnswers;
    // The coding agent runs in the folder "assistant" of the support folder;
    // pinned and demonstration runs start none.
    if (environment.startsAssistant) {
        VoiceAgent::Setup agent;
        agent.workingFolder = environment.supportDirectory / "assistant";
        agent.home = QDir::homePath();
        // Home and PATH are read once, when the holder is built, so later changes to the
        // environment do not reach the agent.
        agent.path = qEnvironmentVariable("PATH");
        services.agent = agent;
    }
    return services;
}

} // namespace

// Members are initialized in their declaration order, not the order written here. The header
// declares each dependency first: m_ownDefaults, m_ownNetwork and m_ownLoginItems before the
// states that use them, m_apps before m_hub, m_pembleSettings before m_voice and m_pemble, and
// m_planner, m_tasks, m_focus and m_ai before m_plan.
Features::Features(const Environment& environment, QObject* parent)
    : QObject(parent), m_keepsFiles(environment.keepsFiles), m_supportDirectory(environment.supportDirectory),
      m_network(networkOf(environment, m_ownNetwork)),
      m_ai(aiSetup(defaultsOf(environment, m_ownDefaults), *m_network)),
      m_account(accountSetup(environment, defaultsOf(environment, m_ownDefaults))),
      m_loginItem(loginItemsOf(environment, m_ownLoginItems), defaultsOf(environment, m_ownDefaults)),
      m_integrations(hubEnvironment(environment, defaultsOf(environment, m_ownDefaults))),
      m_system(environment.system, nullptr), m_timer(timerSetup(environment)), m_hub(m_apps),
      m_shelf(shelfSetup(environment, defaultsOf(environment, m_ownDefaults))),
      m_clipboard(clipboardSetup(environment, defaultsOf(environment, m_ownDefaults))),
      m_privacy(environment.captureDevices), m_pembleSettings(defaultsOf(environment, m_ownDefaults)),
      m_voice(voiceServices(environment, defaultsOf(environment, m_ownDefaults), m_pembleSettings)),
      m_weather(weatherSetup(environment, defaultsOf(environment, m_ownDefaults), *m_network)),
      m_tasks(tasksSetup(environment)), m_notes(notesSetup(environment)),
      m_focus(focusEnvironment(environment)),
      m_garden(gardenStore(environment), corvel::Calendar::current(), {}, gardenSeed(environment)),
      m_planner(plannerSetup(environment)),
      m_pemble(m_pembleSettings, pembleStore(environment),
               PembleState::Setup{[this] { return assistantSignedIn(); }, {}, environment.startsAssistant}),
      m_plan(m_planner, m_tasks, m_focus, planStore(environment), environment.clock, {}, &m_ai)
{
    // A ManualWorkspace stands in when the app gives none. bindMiniApps and voiceDesktop repeat
    // this same choice, so it has to be made before they run.
    if (!environment.workspace)
        m_ownWorkspace = std::make_unique<ManualWorkspace>(QStringLiteral("No windows are followed."));
    // The window control is told this process's pid and desktop id so it can recognise the app's
    // own windows.
    m_appWatch = std::make_shared<WorkspaceAppControl>(
        environment.workspace ? *environment.workspace : *m_ownWorkspace, environment.launcher,
        WorkspaceAppControl::Self{qint32(QCoreApplication::applicationPid()), QGuiApplication::desktopFileName()});
    // The engine shares m_appWatch. bindMiniApps later reads the engine's scripting, so the engine
    // has to exist before that binding.
    m_shield = shieldEngine(environment, m_appWatch);

    // Configuring the hub fires this hook, which is how the integrations property announces its
    // new state.
    m_integrations.onConfigured = [this] { Q_EMIT integrationsChanged(); };
    // The streak is always shared; the daily counting is installed only when the garden has a
    // store, which excludes no-files runs and garden demos.
    GardenHooks::shareStreak(m_garden, m_focus);
    if (m_garden.store()) {
        DoneTodaySum& done = GardenHooks::install(m_garden, m_focus, m_tasks);
        // The planner's tasks finished today count too.
        connect(&m_planner, &PlannerStore::doneTodayChanged, &done,
                [&done, this] { done.setPlanner(m_planner.doneToday()); });
        // The signal fires only on later changes, so today's planner count is pushed once now.
        done.setPlanner(m_planner.doneToday());
        // Finished agent runs count toward the garden too.
        m_agents.onRunsFinished = GardenHooks::runsFinished(m_garden);
    }
    // Binding comes after the workspace, window control and engine exist, because the voice and
    // mini-app bindings capture or dereference them.
    bindCommands(*this, environment.launcher, environment.sounds);
    bindVoice(environment);
    bindPlanVoice(environment);
    m_hub.setLauncher(environment.launcher);
    bindMiniApps(environment);
    // Running windows are told apart by the installed applications they belong to.
    connect(&m_hub.catalog(), &AppCatalog::appsChanged, &m_apps, [this] {
        QList<RunningApps::KnownApp> known;
        for (const CatalogApp& app : m_hub.catalog().apps()) {
            // Only catalog apps that have both a bundle id and a desktop entry are listed; the
            // rest cannot be matched to windows.
            if (app.bundleID && app.entry)
                known.push_back({*app.bundleID, app.name, QString::fromStdString(app.entry->startupWMClass),
                                 QString::fromStdString(corvel::DesktopEntries::execProgram(app.entry->exec))});
        }
        m_apps.setKnownApps(known);
        m_appWatch->setKnownApps(known);
    });
}

Features::~Features() = default;

void Features::bindMiniApps(const Environment& environment)
{
    // The same choice the constructor made: the app's workspace, or else the owned
    // ManualWorkspace.
    Workspace& workspace = environment.workspace ? *environment.workspace : *m_ownWorkspace;
    m_appScript = std::make_unique<AppScript>(QDBusConnection::sessionBus(), &workspace, environment.keyChords);
    m_hub.setWorkspace(&workspace);
    // Starts from the current defaults of LiveData's services and overrides only what the holder
    // provides.
    LiveData::Services live = LiveData::Services::current();
    live.events = environment.events;
    live.script = m_appScript.get();
    live.workspace = &workspace;
    live.apps = &m_apps;
    live.launcher = environment.launcher;
    live.mail = &m_mail;
    live.sounds = environment.sounds;
    live.clock = environment.clock;
    live.browsers = &m_shield->scripting();
    m_hub.live().setServices(std::move(live));
    // "Send to Notes" hands the note to Gnote, which answers later.
    m_notes.notesApp = [this](const QString&, const QString& text) {
        LiveData::sendToGnote(*m_appScript, text, &m_notes, [this](bool took) {
            if (!took)
                m_notes.notesAppFailed(QStringLiteral("Gnote did not take the note; is it running?"));
        });
        // Returning true means the note was handed off; a refusal arrives later through the
        // callback and is reported with notesAppFailed.
        return true;
    };
}

void Features::bindVoice(const Environment& environment)
{
    // Without session events m_locked never changes and stays false.
    if (environment.session)
        connect(environment.session, &SessionEvents::lockedChanged, this,
                [this](bool locked) { m_locked = locked; });
    m_voice.signedIn = [this] { return assistantSignedIn(); };
    // Either the session's lock events or logind's lock flag saying locked is
    // a lock; where neither can tell, the screen counts as unlocked.
    m_voice.isLocked = [this, lock = QPointer<ScreenLock>(environment.screenLock)] {
        // For example, the session reports unlocked but logind reports locked: the result is true.
        // A null or destroyed ScreenLock counts as not locked.
        return m_locked || (lock && lock->isLocked());
    };
    // The persona uses the very same lock test, so voice and persona never disagree about the
    // lock.
    m_pemble.isLocked = m_voice.isLocked;
    // Both account signals re-run the persona's accountChanged, whichever of the two changes.
    connect(&m_account, &AccountState::signedInChanged, &m_pemble, &PembleState::accountChanged);
    connect(&m_account, &AccountState::needsSignInChanged, &m_pemble, &PembleState::accountChanged);
    SpeechRecognizer* recognizer = environment.recognizer;
    // What the session really allows: the model is installed and a capture device is there.
    m_voice.authorized = [recognizer] {
        return recognizer && recognizer->available() && recognizer->hasMicrophone();
    };
    m_voice.routineFor = [this](const QString& text) { return m_pemble.routineFor(text); };
    m_voice.attachPemble(m_pemble);
    VoiceState::Targets targets;
    targets.system = &m_system;
    targets.timer = &m_timer;
    targets.notes = &m_notes;
    targets.focus = &m_focus;
    targets.media = &m_media;
    targets.planner = &m_planner;
    targets.launcher = environment.launcher;
    targets.calendar = &m_calendar;
    targets.tasks = &m_tasks;
    targets.weather = &m_weather;
    targets.mail = &m_mail;
    m_voice.setTargets(targets);
    // The desktop is built once, and its frontApp is also handed to the computer agent below.
    const VoiceDesktop desktop = voiceDesktop(environment);
    m_voice.setDesktop(desktop);

    // The computer agent sees the screen where the session lets it and sends
    // input where XTest answers; it goes ahead without them, saying so.
    m_computerPermissions = std::make_unique<SessionPermissions>(
        environment.seesScreen, [typer = environment.keyTyper] { return typer && typer->available(); });
    m_computerDelays = std::make_unique<TimerDelays>();
    ComputerAgent::Dependencies d;
    d.signedIn = [this] { return assistantSignedIn(); };
    d.screen = environment.screen;
    d.permissions = m_computerPermissions.get();
    d.delays = m_computerDelays.get();
    // Gives an empty name when the desktop has no frontApp function or nothing is in front.
    d.frontApp = [front = desktop.frontApp] {
        const auto app = front ? front() : std::nullopt;
        return app ? app->name : QString();
    };
    m_computer = std::make_unique<ComputerAgent>(d);
    // The agent is set to answer even when the session grants neither screen nor input.
    m_computer->answersWithoutPermissions = true;
    m_voice.attachComputer(*m_computer);
}

VoiceDesktop Features::voiceDesktop(const Environment& environment)
{
    VoiceDesktop d;
    // Finds the best match through the command palette's index. The returned id is the entry's
    // path, which openApp later matches against.
    d.findApp = [this](const QString& name) -> std::optional<VoiceDesktop::App> {
        const std::optional<AppIndex::Entry> entry = m_command.bestApp(name);
        if (!entry)
            return std::nullopt;
        return VoiceDesktop::App{entry->name, m_command.index().icon(*entry), entry->path};
    };
    d.runningApps = [this] {
        QList<VoiceDesktop::Running> running;
        for (const RunningApp& app : m_apps.apps())
            running.push_back({app.name, app.bundleID, app.id, true});
        return running;
    };
    const QString own = QGuiApplication::desktopFileName();
    if (!own.isEmpty())
        d.ownBundleID = own;
    Workspace* workspace = environment.workspace ? environment.workspace : m_ownWorkspace.get();
    // Apps with a non-empty bundle id are ended through the window control. Any other app can only
    // have its windows closed, matched by pid.
    d.quitApp = [this, workspace = QPointer<Workspace>(workspace)](const VoiceDesktop::Running& app) {
        if (app.bundleID && !app.bundleID->isEmpty()) {
            m_appWatch->terminate(ShieldApp{app.pid, *app.bundleID, app.name, app.regular, 0});
            return;
        }
        // An app no installed entry names: its process's windows are asked to close.
        if (!workspace || app.pid == 0)
            return;
        for (const Workspace::Window& window : workspace->windows())
            if (window.pid == app.pid)
                workspace->close(window.id);
    };
    // The running app in front with its installed entry's icon, else the
    // front window's class as the paste keys read it.
    d.frontApp = [this,
                  keys = QPointer<PasteKeys>(environment.pasteKeys)]() -> std::optional<VoiceDesktop::Front> {
        if (const std::optional<RunningApp> front = m_apps.frontmost()) {
            QString icon;
            // The icon comes from the first index entry whose app id equals the front app's bundle
            // id; with no match the icon stays empty.
            for (const AppIndex::Entry& entry : m_command.index().entries())
                if (entry.entry && front->bundleID &&
                    QString::fromStdString(entry.entry->appID()) == *front->bundleID) {
                    icon = m_command.index().icon(entry);
                    break;
                }
            return VoiceDesktop::Front{front->name, icon};
        }
        // With no running app in front, the paste keys' view of the front window gives only a
        // name, never an icon.
        if (!keys)
            return std::nullopt;
        const std::optional<QString> name = keys->frontApplication();
        if (!name)
            return std::nullopt;
        return VoiceDesktop::Front{*name, {}};
    };
    d.typer = environment.keyTyper;
    d.copyText = [](const QString& text) {
        // Without a QGuiApplication there is no clipboard, so nothing is copied.
        if (qGuiApp)
            QGuiApplication::clipboard()->setText(text);
    };
    d.showPage = [this](CorvelPage page) { Q_EMIT m_voice.pageRequested(page); };
    // Every action below needs a launcher; without one they stay unset.
    if (AppLauncher* launcher = environment.launcher) {
        // Matches the app by entry path, the id that findApp returned; for example, an app found
        // as some path reopens the entry with that same path. It returns false when no entry
        // matches.
        d.openApp = [this, launcher](const VoiceDesktop::App& app) {
            for (const AppIndex::Entry& entry : m_command.index().entries()) {
                if (entry.path != app.id || !entry.entry)
                    continue;
                // One that runs already comes to the front, as the palette's does.
                if (const std::optional<RunningApp> running =
                        m_apps.runningApp(QString::fromStdString(entry.entry->appID()))) {
                    m_apps.activate(*running);
                    return true;
                }
                // For an app that is not running, the result is whatever DesktopApps::start
                // reports.
                return DesktopApps::start(*launcher, *entry.entry, entry.entry->exec);
            }
            return false;
        };
        d.openUrl = [launcher](const QUrl& url) { return launcher->openUrl(url); };
        d.openFolder = [launcher](const QString& path) {
            return launcher->openUrl(QUrl::fromLocalFile(path));
        };
        d.run = [launcher](const QString& program, const QStringList& arguments) {
            return launcher->start(QStringList{program} + arguments);
        };
        // Both screenshot actions look up the tool in the index on every call, so a tool installed
        // later is found.
        d.canTakeScreenshot = [this] { return screenshotTool(m_command.index()) != nullptr; };
        d.takeScreenshot = [this, launcher] {
            if (const corvel::DesktopEntry* tool = screenshotTool(m_command.index()))
                DesktopApps::start(*launcher, *tool, tool->exec);
        };
        d.openCalendar = [this, launcher] {
            // The ids are tried in the order listed, and the first one that has an installed entry
            // is started.
            for (const char* id : {"org.gnome.Calendar", "org.kde.korganizer", "org.gnome.Evolution",
                                   "evolution", "thunderbird"}) {
                for (const AppIndex::Entry& entry : m_command.index().entries()) {
                    if (entry.entry && entry.entry->appID() == id) {
                        DesktopApps::start(*launcher, *entry.entry, entry.entry->exec);
                        return true;
                    }
                }
            }
            return false;
        };
        d.openPermissionSettings = [this, launcher](const QString& permission) {
            // The desktop's page for the permission where it has one, else its settings.
            if (const auto known = ComputerPermissions::fromRaw(permission)) {
                const QStringList command =
                    ComputerPermissions::settingsCommand(*known, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
                // The desktop command runs only when its program is found on PATH. Otherwise, or
                // if starting fails, the general settings are opened, and the result is true
                // either way.
                if (!command.isEmpty() && !QStandardPaths::findExecutable(command.front()).isEmpty() &&
                    launcher->start(command))
                    return true;
            }
            m_system.openSettings();
            return true;
        };
    }
    return d;
}

void Features::bindPlanVoice(const Environment& environment)
{
    SpeechRecognizer* recognizer = environment.recognizer;
    // Silent substitutes let the plan session exist without audio devices; the holder owns them.
    if (!recognizer) {
        m_ownPlanRecognizer = std::make_unique<SilentSpeechRecognizer>(QStringLiteral("No microphone"));
        recognizer = m_ownPlanRecognizer.get();
    }
    SpeechOutput* output = environment.speechOutput;
    if (!output) {
        m_ownPlanOutput = std::make_unique<SilentSpeechOutput>();
        output = m_ownPlanOutput.get();
    }
    m_planDelays = std::make_unique<TimerDelays>();
    m_planAssistant = std::make_unique<PlanAssistantPlanner>(m_plan);
    m_planVoice = std::make_unique<VoicePlanSession>(VoicePlanSession::Services{
        *recognizer, *output, *m_planDelays, *m_planAssistant, &defaultsOf(environment, m_ownDefaults)});
    // The desktop has no dialog to grant a microphone: it is there and the model installed, or not.
    m_planVoice->allowed = [recognizer] { return recognizer->available() && recognizer->hasMicrophone(); };
    // One microphone: the assistant's wake search pauses while the plan listens, and resumes after.
    m_planVoice->holdsMicrophone = [this, paused = false](bool holds) mutable {
        if (holds) {
            paused = m_voice.phase() == VoiceState::Phase::off &&
                     m_voice.listener().mode() == SpeechListener::Mode::wake;
            if (paused)
                m_voice.listener().stop();
        } else if (paused) {
            paused = false;
            m_voice.start();
        }
    };
    // Links the daily plan to the voice session, which has been fully set up by this point.
    VoicePlanLink::bind(m_plan, *m_planVoice);
}

IntegrationsState& Features::configureIntegrations()
{
    return m_integrations.configure(); // a new state is announced by the hub's hook
}
