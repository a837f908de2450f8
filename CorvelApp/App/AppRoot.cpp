#include "App/AppRoot.h"

#include "App/LaunchSteps.h"
#include "App/LaunchTrace.h"
#include "App/PanelRender.h"
#include "Base/DayClock.h"
#include "Base/Defaults.h"
#include "Base/Delays.h"
#include "Base/KeyNames.h"
#include "Base/Logging.h"
#include "Base/PowerGate.h"
#include "Base/SoundKit.h"
#include "Base/StoreFile.h"
#include "Modules/Features.h"
#include "Modules/Permissions/PermissionCenter.h"
#include "Modules/Garden/GardenHooks.h"
#include "Modules/System/BluetoothBattery.h"
#include "Modules/Usage/UsageTracker.h"
#include "Panel/ControllerRules.h"
#include "Panel/CorvelController.h"
#include "Panel/CorvelModel.h"
#include "Panel/CorvelPanel.h"
#include "Panel/GlowWindow.h"
#include "Panel/NotchGeometry.h"
#include "Base/DevArgs.h"
#include "Platform/AppLauncher.h"
#include "UI/PanelParts/Voice/VoiceLayout.h"
#include "Platform/LazySpeechOutput.h"
#include "Platform/QtSpeechOutput.h"
#include "Platform/SilentSpeechOutput.h"
#include "Platform/SilentSpeechRecognizer.h"
#include "Platform/SphinxSpeechRecognizer.h"
#include "Platform/ClockEvents.h"
#include "Platform/DisplayPower.h"
#include "Platform/IdleTime.h"
#include "Platform/LinuxCaptureDevices.h"
#include "Platform/KeyChords.h"
#include "Platform/LinuxEventStore.h"
#include "Platform/LoginItems.h"
#include "Platform/PasteKeys.h"
#include "Platform/Pasteboard.h"
#include "Platform/PermissionProbe.h"
#include "Platform/ScreenCapture.h"
#include "Modules/Computer/ComputerAgent.h"
#include "Platform/PowerProfile.h"
#include "Platform/QtSoundPlayer.h"
#include "Platform/SessionEvents.h"
#include "Platform/KeyTyper.h"
#include "Platform/ScreenLock.h"
#include "Platform/SoundOutput.h"
#include "Platform/X11GlobalInput.h"
#include "Platform/X11HotKeys.h"
#include "Platform/X11Workspace.h"
#include "UI/Kit/KitServices.h"
#include "UI/Kit/Tokens/Motion.h"
#include "UI/Main/Window/WindowCenter.h"
#include "UI/PanelParts/Tray/TrayParts.h"
#include "UI/PanelViews/CorvelBlackLayer.h"
#include "UI/PanelViews/CorvelShape.h"
#include "UI/PanelViews/PixelCover.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>

#include <QDBusConnection>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QThread>
#include <QQuickWindow>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Quelby_KitPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelViewsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ShieldPlugin)

namespace {

// How long the rest of the launch waits for the panel's first picture at most.
constexpr std::chrono::milliseconds firstFrameWait(500);

void traceMark(const char* label)
{
    LaunchTrace::mark(label);
}

// The body's outline and the round bubble at rest, pixel for pixel.
QRegion outlineRegion(const CorvelLayout& layout, const std::optional<QRectF>& bubble)
{
    const CorvelShape shape{layout.width, layout.height, layout.radius, layout.shoulder};
    const QRectF panel(0, 0, CorvelPanel::panelWidth, CorvelPanel::panelHeight);
    QRegion region = PixelCover::centresInside(shape.path(panel));
    if (bubble) {
        QPainterPath circle;
        circle.addEllipse(*bubble);
        region += PixelCover::centresInside(circle);
    }
    return region;
}

// Temporary files of writers killed mid-write would stay for good: each start
// removes those of our own folders whose writer is gone or that are far too
// old to be in the middle of a write.
void removeStaleTemporaries()
{
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const std::filesystem::path& folder :
         {corvel::CorvelPaths::supportDirectory(), SoundKit::standardFolder(), Defaults::standardPath().parent_path()}) {
        // Never through a link the folder rule does not follow.
        if (corvel::PrivateFiles::makeFolder(folder))
            continue;
        for (const std::filesystem::path& removed :
             corvel::AtomicFile::removeStaleTemporaries(folder, now, std::chrono::hours(1)))
            qCDebug(lcStorage, "removed a stale temporary file: %s", removed.c_str());
    }
}

// Which of the user's data and settings folders this launch cannot use, and
// the log's line about each.
struct RefusedFolders {
    bool data = false;
    bool settings = false;
    QStringList lines;
};

RefusedFolders refusedAtLaunch()
{
    RefusedFolders unusable;
    const auto look = [&unusable](const std::filesystem::path& folder, bool& flag) {
        if (const std::error_code error = StoreFile::judgeFolder(folder)) {
            flag = true;
            unusable.lines.append(
                QString::fromStdString(corvel::PrivateFiles::describeRefused(folder, error)));
        }
    };
    look(corvel::CorvelPaths::supportDirectory(), unusable.data);
    look(Defaults::standardPath().parent_path(), unusable.settings);
    return unusable;
}

} // namespace

void AppRoot::openAppAtLaunch()
{
    AppsHub& hub = m_features->hub();
    const CorvelControllerOptions& o = m_options.controller;
    hub.live().setBrowserMode(std::clamp(o.browserMode, 0, 2));
    // Diagnostics: what the mini view shows each time its content settles.
    if (qEnvironmentVariableIsSet("CORVEL_DEBUG")) {
        LiveData& live = hub.live();
        const auto report = [&live] {
            if (live.state() == LiveData::State::Loading)
                return;
            QStringList rows;
            for (const LiveRow& row : live.rows().rows())
                rows << row.title + QLatin1Char('/') + row.detail;
            const QString line =
                QLatin1String("MINI state=") +
                QString::fromLatin1(QMetaEnum::fromType<LiveData::State>().valueToKey(int(live.state()))) +
                QLatin1String(" headline=") + live.headline() + QLatin1String(" rows=") +
                rows.join(QLatin1Char('|'));
            std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
            std::fflush(stdout);
        };
        connect(&live, &LiveData::stateChanged, this, report);
        connect(&live, &LiveData::headlineChanged, this, report);
        // Every new list, also one as long as the last.
        connect(&live.rows(), &QAbstractItemModel::modelReset, this, report);
    }
    if (!o.appBundle)
        return;
    // The application a launch option names opens once the catalog is read.
    const QString id = QString::fromStdString(*o.appBundle);
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&hub.catalog(), &AppCatalog::appsChanged, this, [&hub, id, once] {
        for (const CatalogApp& app : hub.catalog().apps()) {
            if (app.bundleID == id) {
                QObject::disconnect(*once);
                hub.open(app);
                return;
            }
        }
    });
}

AppRoot::AppRoot(const LaunchOptions& options, QObject* parent) : QObject(parent), m_options(options)
{
    // The user's data and settings folders as this launch finds them, before
    // the stores read them: one that cannot be used (a link to a disk not
    // mounted yet) leaves its stores in memory for the run, and the user is
    // told. The stores made below reuse the verdict on each folder.
    const StoreFile::LaunchJudgements judgedOnce;
    const RefusedFolders unusable = m_options.keepsFiles ? refusedAtLaunch() : RefusedFolders{};

    // A run that keeps no files keeps its settings in memory too.
    m_defaults.reset(m_options.keepsFiles ? new Defaults(Defaults::standardPath()) : Defaults::inMemory());

    m_sounds = std::make_unique<SoundKit>(SoundKit::standardFolder(), std::make_unique<QtSoundPlayer>());
    KitServices::Setup kit;
    kit.slowMotion = m_options.slowMotion;
    kit.forceReduce = m_options.reduceMotion;
    kit.defaults = m_defaults.get();
    m_kit = std::make_unique<KitServices>(kit);
    m_kit->setCuePlayer([sounds = m_sounds.get()](const QString& cue) {
        if (const std::optional<SoundKit::Cue> known = SoundKit::cueFromRaw(cue.toStdString()))
            sounds->play(*known);
    });
    traceMark("settings and design kit made");

    // The desktop: sleep and lock, display power, the power profile, clock
    // changes; the power gate and the day clock follow them for the whole run.
    m_session = std::make_unique<LinuxSessionEvents>();
    m_display = std::make_unique<LinuxDisplayPower>();
    m_profile = std::make_unique<LinuxPowerProfile>();
    m_clockEvents = std::make_unique<LinuxClockEvents>();
    m_powerGate = std::make_unique<PowerGate>(DayClock::systemClock(), *m_session, *m_display, *m_profile);
    m_dayClock = std::make_unique<DayClock>(DayClock::systemClock(), DayClock::currentCalendar(),
                                            *m_clockEvents, *m_session);
    traceMark("desktop services made");

    // One sound-server connection for the process: the system state's volume
    // and the microphone watch's recordings.
    m_sound = std::make_unique<PulseSoundOutput>();
    LinuxCaptureDevices::Options capture;
    capture.sound = m_sound.get();
    m_devices = std::make_unique<LinuxCaptureDevices>(capture);
    traceMark("sound server and capture devices made");
    const CorvelControllerOptions& o = m_options.controller;
    Features::Environment states{*m_devices, corvel::CorvelPaths::supportDirectory()};
    states.keepsFiles = m_options.keepsFiles;
    states.gardenDemo = m_options.gardenDemo;
    states.startsAssistant = !o.pinned && !o.demo;
    if (o.account)
        states.accountMode = AccountState::Mode::demo(QString::fromStdString(*o.account));
    // The clipboard, the paste keystroke and the tools' settings, sleep, sounds and power gate.
    m_pasteboard = std::make_unique<QtPasteboard>();
    m_pasteKeys = std::make_unique<X11PasteKeys>();
    states.defaults = m_defaults.get();
    states.session = m_session.get();
    states.sounds = m_sounds.get();
    states.powerGate = m_powerGate.get();
    states.pasteboard = m_pasteboard.get();
    states.pasteKeys = m_pasteKeys.get();
    // Typing by voice through XTest, and logind's word on the screen lock.
    m_keyTyper = std::make_unique<X11KeyTyper>();
    states.keyTyper = m_keyTyper.get();
    // The mini apps' key chords to other applications' windows.
    m_keyChords = std::make_unique<X11KeyChords>();
    states.keyChords = m_keyChords.get();
    m_screenLock = std::make_unique<LogindScreenLock>();
    states.screenLock = m_screenLock.get();
    // The computer agent's eyes: the screen under the pointer, where an X
    // display lets the app read it (Wayland without XWayland does not).
    m_screenCapture = std::make_unique<QtScreenCapture>();
    states.screen = m_screenCapture.get();
    states.seesScreen = [] { return CorvelPanel::canShowOnScreen(); };
    m_launcher = std::make_unique<LinuxAppLauncher>();
    states.launcher = m_launcher.get();
    // The desktop's calendars and task lists; asking for access opens its calendar or to-do app.
    m_events = std::make_unique<LinuxEventStore>(
        LinuxEventStore::standardSources(),
        [launcher = m_launcher.get()](const QStringList& arguments) { return launcher->start(arguments); });
    states.events = m_events.get();
    // Opening at login: the desktop's autostart entry, which starts this
    // program with the argument that marks a start at login. A run that keeps
    // no files changes nothing of the desktop's.
    if (m_options.keepsFiles)
        m_loginItems = std::make_unique<XdgAutostart>(
            XdgAutostart::standardConfigHome(),
            QGuiApplication::desktopFileName().isEmpty() ? QStringLiteral("com.ferrolin.quelby")
                                                         : QGuiApplication::desktopFileName(),
            QStringList{QCoreApplication::applicationFilePath(), QLatin1String(LoginItem::launchArgument)});
    states.loginItems = m_loginItems.get();
    if (LaunchTrace::enabled())
        states.traceMark = [](const QString& label) { LaunchTrace::mark(label.toStdString()); };
    // The desktop's windows, which the running apps and app blocking follow.
    m_workspace = makeWorkspace();
    states.workspace = m_workspace.get();
    if (m_options.shieldDemo)
        states.shieldDemo = QString::fromStdString(*m_options.shieldDemo);
    // The assistant's ears and voice: pocketsphinx and the desktop's speech
    // where installed (a picture or a demonstration neither listens nor speaks).
    if (m_options.render || o.demo || o.voiceDemo) {
        m_recognizer = std::make_unique<SilentSpeechRecognizer>(QStringLiteral("No microphone in a demonstration."));
        m_speechOutput = std::make_unique<SilentSpeechOutput>();
    } else {
        m_recognizer = SphinxSpeechRecognizer::make();
        // The engine is started when the assistant first speaks: starting it
        // may spawn the speech daemon and load voices, for a good part of a second.
        m_speechOutput = std::make_unique<LazySpeechOutput>([]() -> std::unique_ptr<SpeechOutput> {
            return QtSpeechOutput::make();
        });
    }
    states.recognizer = m_recognizer.get();
    states.speechOutput = m_speechOutput.get();
    states.quietReplies = m_options.quiet;
    states.logAnswers = DevArgs::hasPrefix(DevArgs::list(), "--say");
    m_features = std::make_unique<Features>(states);
    m_features->system().shareSoundOutput(m_sound.get());
    // The first sign-in turns opening at login on, unless the user chose already.
    connect(&m_features->account(), &AccountState::signedInByUser, &m_features->loginItem(),
            &LoginItem::applyDefaultAfterFirstSignIn);
    traceMark("features made");

    m_bluetoothBattery = std::make_unique<BluetoothBattery>();
    m_input = makeGlobalInput();
    m_delays = std::make_unique<TimerDelays>();
    m_engine = std::make_unique<QQmlEngine>();
    m_kit->install(*m_engine);
    traceMark("view engine made");

    CorvelController::Services services{*m_features, *m_defaults, *m_input, *m_delays};
    services.sounds = m_sounds.get();
    services.powerGate = m_powerGate.get();
    services.dayClock = m_dayClock.get();
    if (LaunchTrace::enabled())
        services.launchMark = [](const QString& label) { LaunchTrace::mark(label.toStdString()); };
    services.hostView = [this](CorvelPanel& panel, CorvelModel& model) { hostView(panel, model); };
    services.batteryLevel = [battery = m_bluetoothBattery.get()](
                                const QString& name, std::function<void(std::optional<int>)> answer) {
        battery->level(name, std::move(answer));
    };
    services.idleSeconds = [this]() -> std::optional<double> {
        return m_idle ? m_idle->idleSeconds() : std::nullopt;
    };
    services.chooseFolder = &TrayParts::pickFolder;
    // Planning offers typing or talking only while the AI helper is on and has a key.
    services.assistantReady = [ai = &m_features->ai()] { return ai->ready(); };
    services.debugLine = [](const QString& line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    m_controller = std::make_unique<CorvelController>(m_options, std::move(services));
    m_controller->tellUnusableFolders(unusable.data, unusable.settings, unusable.lines);
    // A store that finds another file or folder where its own was keeps its
    // changes in memory from then on; told from the writer's thread.
    StoreFile::setHeldReport([controller = QPointer<CorvelController>(m_controller.get()),
                              settings = Defaults::standardPath().parent_path()](
                                 const std::filesystem::path& file, std::error_code why) {
        if (!controller)
            return;
        const bool inSettings = file.parent_path() == settings;
        const QString path = QString::fromStdString(file.string());
        const QString reason = QString::fromStdString(why.message());
        QMetaObject::invokeMethod(
            controller.data(),
            [controller, inSettings, path, reason] {
                if (controller)
                    controller->tellHeldFile(inSettings, path, reason);
            },
            Qt::QueuedConnection);
    });
    m_controller->model().setVoiceHeight([](const VoiceState& voice, QSizeF notch, double width) {
        return VoiceLayout::height(voice, notch, width);
    });
    // The palette's page rows show their page.
    m_features->command().actions.showPage = [this](CorvelPage page) { m_controller->model().go(page); };
    m_features->command().actions.customize = [this] {
        m_controller->model().showMain(QStringLiteral("corvel"));
    };

    // What the closed panel does not need follows once it is on screen.
    m_steps = std::make_unique<LaunchSteps>(
        LaunchTrace::enabled() ? LaunchSteps::Mark([](const QString& label) { LaunchTrace::mark(label.toStdString()); })
                               : LaunchSteps::Mark());
    addLaunchSteps();
    connect(m_steps.get(), &LaunchSteps::done, this, [this] {
        LaunchTrace::mark("launch steps done");
        Q_EMIT launchFinished();
    });
    if (m_options.render) {
        // A picture shows the whole app at once.
        m_steps->runAll();
        m_render = std::make_unique<PanelRender>(m_root, *m_options.render);
        connect(m_render.get(), &PanelRender::finished, this, &AppRoot::renderFinished);
        m_render->start(m_kit->motion());
        return;
    }
    // After the panel's first picture; where it draws none (no screen), at once.
    CorvelPanel* shown = m_controller->panel();
    if (shown && canShow()) {
        connect(shown, &QQuickWindow::frameSwapped, m_steps.get(), &LaunchSteps::start,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        QTimer::singleShot(firstFrameWait, m_steps.get(), &LaunchSteps::start);
    } else {
        m_steps->start();
    }
}

void AppRoot::addLaunchSteps()
{
    const CorvelControllerOptions& o = m_options.controller;
    LaunchSteps& steps = *m_steps;
    if (m_options.keepsFiles)
        steps.add(QStringLiteral("stale temporaries"), [] { removeStaleTemporaries(); });
    steps.add(QStringLiteral("login item"), [this] { m_features->loginItem().refresh(); });
    // The connected services of a real account (a demonstration or a picture has none).
    if (m_options.keepsFiles && !o.demo && !m_options.render && !m_features->account().mode().isFake())
        steps.add(QStringLiteral("integrations"), [this] { m_features->configureIntegrations(); });
    // Coding agents' hook events, live (a demonstration or a picture shows its own).
    if (!o.demo && !m_options.render)
        steps.add(QStringLiteral("agents receiver"),
                  [this] { m_features->agents().startReceiver(corvel::CorvelPaths::socketPath()); });
    steps.add(QStringLiteral("calendars"), [this, o] {
        followCalendarFiles();
        // Today's reminders and meetings, kept current (a demonstration or a picture shows its own).
        if (!o.demo && !m_options.render) {
            m_features->tasks().setActive(true);
            m_features->calendar().watch(*m_events);
        }
    });
    // The installed applications (read off the GUI thread), the running ones
    // on the desktop, and the palette's shortcuts.
    steps.add(QStringLiteral("apps"), [this] { m_features->apps().start(*m_workspace, &m_features->icons()); });
    steps.add(QStringLiteral("mini apps"), [this, o] {
        openAppAtLaunch();
        m_features->hub().catalog().load();
        // The launcher badges applications announce on the session bus.
        if (!o.demo && !m_options.render)
            m_features->hub().badges().start(QDBusConnection::sessionBus());
    });
    steps.add(QStringLiteral("palette index"), [this] {
        m_features->command().index().load();
        m_features->command().loadShortcuts();
    });
    steps.add(QStringLiteral("hot keys"), [this] { installHotKeys(); });
    steps.add(QStringLiteral("assistant"), [this, o] {
        m_features->pemble().begin();
        // Wake listening starts unless the panel is pinned or shows a demonstration.
        if (!o.pinned && !o.voiceDemo)
            m_features->voice().start();
    });
    steps.add(QStringLiteral("usage"), [this] {
        connect(m_session.get(), &SessionEvents::lockedChanged, m_controller.get(), [this](bool locked) {
            if (!locked)
                m_controller->showUnlock();
        });
        // The garden follows the days and the focus sessions.
        GardenHooks::followDays(*m_dayClock, m_features->garden(), m_features->focus());
        startUsage();
        // The morning prompt, the welcome back and the planned-day notice.
        m_controller->installPlanTriggers(m_usage.get(), m_dayClock.get());
    });
    steps.add(QStringLiteral("windows"), [this] { installWindows(); });
    steps.add(QStringLiteral("glow"), [this] {
        installGlow();
        // X11 cannot leave windows out of a screenshot: the panel and the glow
        // step aside for the computer agent's grab and come back after it.
        m_screenCapture->hideOwn = [this, hidden = std::make_shared<QList<QPointer<QWindow>>>()](bool hide) {
            if (!hide) {
                for (const QPointer<QWindow>& window : std::exchange(*hidden, {}))
                    if (window)
                        window->show();
                return;
            }
            for (QWindow* window :
                 {static_cast<QWindow*>(m_controller->panel()), static_cast<QWindow*>(m_glowWindow.get())})
                if (window && window->isVisible()) {
                    hidden->push_back(window);
                    window->hide();
                }
        };
    });
}

void AppRoot::installHotKeys()
{
    // The palette key opens and closes the palette anywhere.
    m_hotKeys = makeHotKeys();
    if (m_hotKeys->unavailableReason().isEmpty())
        m_paletteKey = m_hotKeys->add(1, KeyNames::paletteKey, [this] {
            if (m_controller->model().commandOpen())
                m_controller->closeCommand(false);
            else
                m_controller->openCommand();
        });
    // The talk key reaches the assistant from anywhere.
    if (m_hotKeys->unavailableReason().isEmpty())
        m_voiceKey = m_hotKeys->add(2, KeyNames::talkKey, [this] { m_features->voice().talk(); });
    // Routine hot keys go through the same layer (ids from 100); the persona
    // starts here whether or not it would have started by itself.
    m_features->pemble().hotkeyMaker = PembleState::hotKeysMaker(*m_hotKeys);
    // Escape and Shift+Alt+Escape stop the computer agent while it runs.
    m_stopKeys = std::make_unique<StopKeys>(
        m_hotKeys.get(), [agent = QPointer<ComputerAgent>(&m_features->computer())] {
            if (agent)
                agent->stop();
        },
        [] { return false; });
    m_features->computer().onActive = [keys = m_stopKeys.get()](bool on) { keys->setActive(on); };
}

bool AppRoot::launched() const
{
    return m_steps->finished();
}

void AppRoot::finishLaunchingNow()
{
    m_steps->runAll();
}

AppRoot::~AppRoot()
{
    StoreFile::setHeldReport({});
    // The windows go before the panel's model: its requests for them end first.
    if (m_controller) {
        m_controller->model().mainSections = nullptr;
        m_controller->model().onboarding = nullptr;
    }
}

void AppRoot::startUsage()
{
    // Time at the machine and with the panel open, day by day. A demonstration
    // account shows made-up days; only a run that keeps files writes them.
    const corvel::SysTime now = std::chrono::system_clock::now();
    const corvel::Calendar calendar = corvel::Calendar::current();
    const bool demoAccount = m_features->account().mode().isFake();
    std::optional<UsageStore> store;
    if (m_options.keepsFiles && !demoAccount)
        store.emplace(corvel::CorvelPaths::supportDirectory() / "usage.json");
    std::optional<UsageLedger> seed;
    if (demoAccount)
        seed = UsageLedger::demo(now, calendar);
    m_usage = std::make_unique<UsageTracker>(std::move(store), calendar, std::move(seed), now);
    if (m_usage->loadStatus() == UsageStore::Status::damaged)
        qCWarning(lcStorage)
            << "usage.json could not be read whole; it was set aside and the days it held are kept";

    m_usage->corvelOpen = [controller = QPointer<CorvelController>(m_controller.get())] {
        if (!controller)
            return false;
        return ControllerRules::countsAsPanelTime(controller->model().presentation().kind());
    };
    if (m_features->garden().store())
        m_usage->onActive = GardenHooks::activeTime(m_features->garden());
    m_usageSync = std::make_unique<UsageSync>(
        demoAccount, [account = &m_features->account()] { return account->signedIn(); }, *m_usage,
        UsageSync::Api::standard());
    // Idle time asks the X server and logind: only for a tracker that runs.
    if (m_options.keepsFiles && !m_options.render) {
        m_idle = std::make_unique<LinuxIdleTime>();
        m_usage->idleSeconds = [idle = m_idle.get()] { return idle->idleSeconds(); };
        m_usage->start(m_session.get());
    }
}

void AppRoot::followCalendarFiles()
{
    // Other calendar files the user added by path (settings key "calendar.files").
    const auto apply = [this] {
        std::vector<std::filesystem::path> files;
        for (const QString& path : m_defaults->stringList(QStringLiteral("calendar.files")).value_or(QStringList()))
            if (!path.trimmed().isEmpty())
                files.emplace_back(path.trimmed().toStdString());
        static_cast<LinuxEventStore&>(*m_events).setExtraFiles(files);
    };
    apply();
    connect(m_defaults.get(), &Defaults::changed, this, [apply](const QString& key) {
        if (key == QLatin1String("calendar.files"))
            apply();
    });
}

void AppRoot::installWindows()
{
    const CorvelControllerOptions& o = m_options.controller;
    // What the session allows, for the permissions prompt after the first
    // sign-in, which onboarding shows; a run that keeps nothing asks nothing.
    if (m_options.keepsFiles && !m_options.render && !WindowCenter::shippedOnboardingView().isEmpty())
        m_permissions = std::make_unique<LinuxPermissionProbe>();
    if (m_permissions) {
        // A scheduled routine needs what the computer agent needs: the screen
        // (an X server) and synthetic input (XTest), as the session allows them.
        const QPointer<PermissionProbe> probe(m_permissions.get());
        const auto granted = [probe](AppPermission permission) {
            return probe && probe->state(permission) == PermissionState::granted;
        };
        PembleState& persona = m_features->pemble();
        persona.permissionGranted = granted;
        persona.missingPermissions = [granted] {
            QList<AppPermission> missing;
            for (AppPermission permission : {AppPermission::screenRecording, AppPermission::accessibility})
                if (!granted(permission))
                    missing.push_back(permission);
            return missing;
        };
    }
    // The permissions lists read the session; a demonstration shows made-up answers.
    PermissionProbe* listed = m_permissions.get();
    if (!listed && !m_options.render) {
        m_demoPermissions = std::make_unique<DemoPermissionProbe>();
        listed = m_demoPermissions.get();
    }
    if (listed)
        m_permissionCenter = std::make_unique<PermissionCenter>(*listed, *m_defaults);
    const bool debugging = qEnvironmentVariableIsSet("CORVEL_DEBUG");
    const auto print = [](const QString& line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    WindowCenter::Setup setup{.account = m_features->account(),
                              .tracker = *m_usage,
                              .sync = *m_usageSync,
                              .loginItem = m_features->loginItem(),
                              .garden = m_features->garden(),
                              .defaults = *m_defaults,
                              .engine = *m_engine,
                              .delays = *m_delays,
                              .permissions = m_permissions.get(),
                              .permissionCenter = m_permissionCenter.get(),
                              .hotKeys = &m_hotKeys->report()};
    setup.print = print;
    if (debugging)
        setup.debugLine = print;
    m_windows = std::make_unique<WindowCenter>(std::move(setup));
    WindowCenter& windows = *m_windows;
    const QPointer<CorvelController> controller(m_controller.get());
    windows.openCorvel = [controller] {
        if (controller)
            controller->model().requestExpand();
    };
    windows.playMoment = [controller](const QString& name) {
        if (controller)
            controller->playMoment(name);
    };
    windows.model = &m_controller->model();
    // A demonstration, a fixture account or a picture keeps no window state.
    windows.remembersMainWindow =
        !m_features->account().mode().isFake() && !o.pinned && !o.demo && !m_options.render;
    // Requests for a section by name from the panel (its menu, switcher and palette).
    m_controller->model().mainSections = [&windows](const QString& section) {
        windows.showMain(MainSection::fromFlag(section));
    };
    // Diagnostics: the panel's layout each time it changes, as the panel
    // itself now reads it (the Corvel section edits it live).
    if (debugging) {
        CorvelModel& model = m_controller->model();
        const auto layout = [&model, print] {
            const CorvelConfig& config = model.config();
            QStringList tabs;
            for (CorvelPage page : config.tabs)
                tabs << QString::fromLatin1(corvelPageKey(page).data(), qsizetype(corvelPageKey(page).size()));
            print(QLatin1String("LAYOUT tabs=") + tabs.join(QLatin1Char(',')) + QLatin1String(" left=") +
                  QString::fromStdString(config.compact.left.raw()) + QLatin1String(" right=") +
                  QString::fromStdString(config.compact.right.raw()));
        };
        layout();
        connect(&model, &CorvelModel::configChanged, this, layout);
    }
    // The panel's sign-in view: onboarding at its sign-in step.
    m_controller->model().onboarding = [&windows](int step) { windows.showOnboarding(step); };

    // The menu bar's requests.
    AppMenuActions& menu = windows.menuActions();
    menu.mainWindow = [&windows] { windows.showMain(std::nullopt); };
    menu.settings = [&windows] { windows.showMain(MainSection::Settings); };
    menu.account = [&windows] { windows.showMain(MainSection::Account); };
    menu.corvelSection = [&windows] { windows.showMain(MainSection::Corvel); };
    const QUrl base = m_features->account().apiBase();
    menu.websitePage = [base] { QDesktopServices::openUrl(AppMenuActions::website(base)); };
    menu.privacyPage = [base] { QDesktopServices::openUrl(AppMenuActions::privacy(base)); };
    menu.supportMail = [] {
        // The maker's support mailbox, a value of the deployment.
        const QString mailbox = qEnvironmentVariableIsEmpty("QUELBY_SUPPORT_MAIL")
                                    ? QStringLiteral("support@quelby.invalid")
                                    : qEnvironmentVariable("QUELBY_SUPPORT_MAIL");
        QDesktopServices::openUrl(AppMenuActions::support(mailbox));
    };
    menu.raiseAll = [&windows] { windows.raiseAll(); };
    menu.quitApp = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
}

void AppRoot::installGlow()
{
    // The ring needs a screen to cover: without an X server (or for a
    // picture) the glow keeps its looks and draws nothing.
    if (!CorvelPanel::canShowOnScreen() || m_options.render)
        return;
    auto window = std::make_unique<GlowWindow>();
    GlowController& glow = m_controller->glow();
    QQmlComponent component(m_engine.get());
    component.setData("import Quelby.PanelParts\nGlowView {}\n",
                      QUrl(QStringLiteral("qrc:/quelby/Glow.qml")));
    QObject* object =
        component.isReady()
            ? component.createWithInitialProperties({{QStringLiteral("glow"), QVariant::fromValue(&glow)}})
            : nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        delete object;
        qCWarning(lcViews, "the glow could not be made: %s", qPrintable(component.errorString()));
        return;
    }
    item->setParent(window.get());
    item->setParentItem(window->contentItem());
    connect(window.get(), &QWindow::widthChanged, item, [item](int width) { item->setWidth(width); });
    connect(window.get(), &QWindow::heightChanged, item, [item](int height) { item->setHeight(height); });
    GlowWindow* shown = window.get();
    glow.surface.place = [this, shown](QScreen* screen) {
        // Without a compositing manager the ring's transparent middle would
        // cover the whole screen in black: no glow then.
        if (!CorvelPanel::compositing()) {
            qCDebug(lcPanel, "no glow: the desktop does not composite windows");
            return false;
        }
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return false;
        shown->cover(*screen);
        // The panel stays above the ring around it.
        if (CorvelPanel* panel = m_controller->panel())
            panel->raise();
        return true;
    };
    glow.surface.remove = [shown] { shown->hide(); };
    // The window may go before the controller: the glow then draws nowhere.
    connect(shown, &QObject::destroyed, &glow, [&glow] { glow.surface = {}; });
    m_glowWindow = std::move(window);
}

void AppRoot::showAccount()
{
    finishLaunchingNow();
    m_windows->showMain(MainSection::Account);
}

void AppRoot::sampleUsage()
{
    if (m_usage && m_usage->started())
        m_usage->finalSample(std::chrono::system_clock::now());
}

CorvelModel& AppRoot::model()
{
    return m_controller->model();
}

CorvelPanel* AppRoot::panel() const
{
    return m_controller->panel();
}

void AppRoot::hostView(CorvelPanel& panel, CorvelModel& model)
{
    m_viewPanel = &panel;
    m_viewModel = &model;
    QQmlComponent component(m_engine.get());
    component.setData("import Quelby.PanelViews\nCorvelRootView {}\n",
                      QUrl(QStringLiteral("qrc:/quelby/Panel.qml")));
    // A component in error must not be instantiated (this Qt crashes on it).
    QObject* object =
        component.isReady()
            ? component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}})
            : nullptr;
    m_root = qobject_cast<QQuickItem*>(object);
    if (!m_root) {
        delete object;
        m_viewError = component.isError() ? component.errorString() : QStringLiteral("not a visual item");
        qCWarning(lcViews, "the panel view could not be made: %s", qPrintable(m_viewError));
    } else {
        m_root->setParentItem(panel.contentItem());
        m_blackLayer = m_root->findChild<CorvelBlackLayer*>(QStringLiteral("blackLayer"));
        // The window's shape holds the launch badge while it plays.
        m_launchBadge = m_root->findChild<QQuickItem*>(QStringLiteral("launchBadge"));
        if (m_launchBadge) {
            const QMetaObject* badge = m_launchBadge->metaObject();
            const QMetaProperty playing = badge->property(badge->indexOfProperty("playing"));
            if (playing.hasNotifySignal())
                connect(m_launchBadge, playing.notifySignal(), this,
                        metaObject()->method(metaObject()->indexOfSlot("updateShape()")));
        }
    }

    // Each frame's outline becomes the window's shape before its picture is sent.
    connect(&panel, &QQuickWindow::afterRendering, this, &AppRoot::followDrawnOutline, Qt::DirectConnection);
    m_shapeSettle.setSingleShot(true);
    // The controller makes its window once, so this runs once.
    connect(&m_shapeSettle, &QTimer::timeout, this, [this] {
        m_shape = {};
        updateShape();
    });
    connect(&model, &CorvelModel::layoutChanged, this, &AppRoot::updateShape, Qt::UniqueConnection);
    connect(&model, &CorvelModel::bubbleChanged, this, &AppRoot::updateShape, Qt::UniqueConnection);
    updateShape();

    if (!canShow())
        qCWarning(lcPanel, "the panel cannot show on a screen. %s",
                  qPrintable(CorvelPanel::unavailableReason()));
}

void AppRoot::updateShape()
{
    // Only the drawn area belongs to the window: nothing else is painted or
    // takes clicks. With a compositor, the shape holds the old and the new
    // picture with room for the effects while a change animates, and shrinks
    // to the new one once it has settled. Without one every pixel of the
    // shape shows, a transparent one black: the shape is then what is drawn,
    // frame by frame (followDrawnOutline), and before the first frame the
    // outline the model asks for.
    constexpr double effectMargin = 8;
    // The panel and model the view was made for (the controller may still be in construction).
    CorvelPanel* panel = m_viewPanel;
    if (!panel || !m_viewModel)
        return;
    const CorvelModel& model = *m_viewModel;
    const CorvelLayout layout = model.currentLayout();
    const QRectF bubbleRect = model.bubble();
    const std::optional<QRectF> bubble = bubbleRect.isEmpty() ? std::nullopt : std::optional(bubbleRect);
    // Asked of the server here, not per frame: a compositor that starts or
    // stops is seen at the next change of the panel.
    m_compositing = CorvelPanel::compositing();
    if (!m_compositing) {
        m_shapeSettle.stop();
        // While the window shows, the next frame takes its outline with its
        // picture: set now, the outline would show with the last picture.
        if (panel->isExposed() && m_blackLayer) {
            panel->update();
            return;
        }
        QRegion drawn = outlineRegion(layout, bubble);
        if (launchBadgePlays())
            drawn += PanelLayout::launchBadgeBounds(layout, CorvelPanel::panelWidth, 0);
        if (drawn != m_shape || panel->mask() != drawn) {
            m_shape = drawn;
            panel->setShape(m_shape);
        }
        return;
    }
    QRegion box = PanelLayout::drawnRegion(layout, bubble, CorvelPanel::panelWidth, effectMargin);
    if (launchBadgePlays())
        box += PanelLayout::launchBadgeBounds(layout, CorvelPanel::panelWidth, effectMargin);
    if (m_shape.isEmpty()) {
        m_shape = box;
    } else {
        m_shape = m_shape.united(box);
        m_shapeSettle.start(m_kit->motion().ms(PanelRender::settleSeconds));
    }
    panel->setShape(m_shape);
}

void AppRoot::followDrawnOutline()
{
    // A render loop of its own thread draws while the GUI thread waits
    // elsewhere: the items are read, and the window changed, on the GUI thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &AppRoot::followDrawnOutline, Qt::QueuedConnection);
        return;
    }
    if (m_compositing || !m_blackLayer || !m_viewPanel)
        return;
    const QRegion drawn = m_blackLayer->coveredPixels() + launchBadgeCover();
    if (drawn == m_shape)
        return;
    m_shape = drawn;
    // The frame's picture is sent right after this: both reach the server together.
    m_viewPanel->setShape(m_shape, false);
}

bool AppRoot::launchBadgePlays() const
{
    return m_launchBadge && m_launchBadge->property("playing").toBool();
}

QRegion AppRoot::launchBadgeCover() const
{
    // Without a compositor every pixel of the shape shows: the badge's disc
    // as it is drawn now (its shadow would only darken the black around it).
    const QQuickItem* disc =
        m_launchBadge ? m_launchBadge->findChild<QQuickItem*>(QStringLiteral("badgeContent")) : nullptr;
    if (!disc || !launchBadgePlays() || disc->opacity() <= 0)
        return {};
    QPainterPath path;
    path.addEllipse(disc->mapRectToScene(QRectF(0, 0, disc->width(), disc->height())));
    return PixelCover::centresInside(path);
}

bool AppRoot::canShow() const
{
    return CorvelPanel::canShowOnScreen();
}

void AppRoot::bringToFront()
{
    // Opening the app again opens its window, on the section it showed last.
    finishLaunchingNow();
    m_windows->showMain(std::nullopt);
}
