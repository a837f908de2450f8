#include "App/AppDelegate.h"

#include "App/AppRoot.h"
#include "App/LaunchTrace.h"
#include "App/SingleInstance.h"
#include "App/StatusIcon.h"
#include "Base/DayClock.h"
#include "Base/Defaults.h"
#include "Base/Logging.h"
#include "Base/QueuedWrites.h"
#include "Base/StoreFile.h"
#include "Modules/Agents/AgentsState.h"
#include "Modules/Features.h"
#include "Panel/CorvelController.h"
#include "Panel/CorvelModel.h"
#include "Platform/PermissionProbe.h"
#include "Platform/X11TraySelection.h"
#include "UI/Main/Window/LaunchPolicy.h"
#include "UI/Main/Window/MainPrefs.h"
#include "UI/Main/Window/MainWindowController.h"
#include "UI/Main/Window/WindowCenter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

namespace {

// The desktop's StatusNotifierItem host registry on the session bus.
const QString statusWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

// How long after launch the development options that open a window wait.
constexpr std::chrono::milliseconds developmentDelay(600);

// How long a quit waits for the last saves before it says why it is not gone
// yet: longer than a healthy disk takes, so a normal quit says nothing.
constexpr std::chrono::milliseconds slowQuitGrace(1000);

} // namespace

AppDelegate::AppDelegate(LaunchOptions options, QObject* parent) : QObject(parent), m_options(std::move(options)) {}

AppDelegate::~AppDelegate() = default;

CorvelControllerOptions AppDelegate::options(const std::vector<std::string>& arguments)
{
    return ControllerOptions::parse(arguments);
}

void AppDelegate::applicationDidFinishLaunching()
{
    LaunchTrace::mark("applicationDidFinishLaunching begin");

    // Maintenance options; the first two end the process.
    if (m_options.connectClaude) {
        AgentsState agents;
        agents.connectClaudeCode();
        const AgentConnection connection = agents.connection();
        std::fputs(qPrintable(QLatin1String("CONNECT ") + connection.text() + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
        QCoreApplication::exit(connection.state == AgentConnection::State::connected ? 0 : 1);
        return;
    }
    if (m_options.checkPermissions) {
        LinuxPermissionProbe probe;
        std::fputs(qPrintable(permissionLine(probe) + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
        return;
    }
    // "--repair-permissions" has nothing to reset here: the desktop keeps no
    // consent entries for screen capture or synthetic input.

    m_activation = new ActivationListener(this);
    connect(m_activation, &ActivationListener::activationRequested, this, &AppDelegate::activationRequested);
    // The running copy confirms an activation on standard output when diagnosing.
    if (qEnvironmentVariableIsSet("CORVEL_DEBUG")) {
        connect(this, &AppDelegate::activationRequested, this, [] {
            std::fputs("ACTIVATE\n", stdout);
            std::fflush(stdout);
        });
    }
    if (!m_activation->listen(QString::fromStdString(SingleInstance::activationPath())))
        qCDebug(lcApp, "activation socket unavailable for now; a second launch cannot raise this one until it listens");

    m_root = std::make_unique<AppRoot>(m_options);
    LaunchTrace::mark("controller init done");
    connect(this, &AppDelegate::activationRequested, m_root.get(), &AppRoot::bringToFront);
    // "--render=" writes one picture of the panel and ends the run.
    connect(m_root.get(), &AppRoot::renderFinished, qApp,
            [](bool ok) { QCoreApplication::exit(ok ? 0 : 1); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    qApp->installEventFilter(this);
    // The panel's right-click "Account…": the main window's account section.
    CorvelController& controller = m_root->controller();
    connect(&controller, &CorvelController::accountWindowRequested, m_root.get(), &AppRoot::showAccount);

    installDayClock();
    LaunchTrace::mark("applicationDidFinishLaunching end");
    // The status item and the windows a launch opens come with the rest of the app.
    if (m_root->launched())
        launchFinished();
    else
        connect(m_root.get(), &AppRoot::launchFinished, this, &AppDelegate::launchFinished);
}

void AppDelegate::launchFinished()
{
    installStatusItem();
    openWindowsAtLaunch();
    std::fputs(qPrintable(geometryLine(m_root->model().geometry()) + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Quitting closes every window first: the main window records that it
    // was open before its close would count as the user's.
    if (event->type() == QEvent::Quit && watched == qApp && m_root && m_root->launched()) {
        if (MainWindowController* main = m_root->windows().mainController())
            main->willQuit();
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::openWindowsAtLaunch()
{
    WindowCenter& windows = m_root->windows();
    AccountState& account = m_root->features().account();
    const bool atLogin = m_options.loginLaunch;
    const std::optional<MainSection::Value> asked =
        m_options.openMain ? MainSection::fromFlag(QString::fromStdString(*m_options.openMain))
                           : std::nullopt;
    if (windows.remembersMainWindow) {
        windows.watchAccount(atLogin);
        const MainPrefs prefs(m_root->defaults());
        const bool launchedBefore = prefs.launchedBefore();
        const bool settingsRead = !m_root->defaults().heldReadOnly();
        if (!atLogin)
            prefs.setLaunchedBefore();
        // A restored account decides with what it restored.
        account.whenRestored([this, asked, atLogin, launchedBefore, settingsRead] {
            if (!m_root)
                return;
            const AccountState& settled = m_root->features().account();
            LaunchPolicy::LaunchState state;
            state.asked = asked;
            state.atLogin = atLogin;
            state.needsSignIn = settled.needsSignIn();
            state.launchedBefore = launchedBefore;
            state.settingsRead = settingsRead;
            state.signedIn = settled.signedIn();
            state.openAtQuit = MainPrefs(m_root->defaults()).openAtQuit();
            state.signInAvailable = settled.signInAvailable();
            if (LaunchPolicy::opensOnboarding(state))
                m_root->windows().showOnboarding(0);
            if (LaunchPolicy::opensMainWindow(state))
                m_root->windows().showMain(asked);
        });
    } else if (asked) {
        QTimer::singleShot(developmentDelay, this, [this, asked] { m_root->windows().showMain(asked); });
    }
    if (const std::optional<int> step = m_options.onboardingStep)
        QTimer::singleShot(developmentDelay, this, [this, step] { m_root->windows().showOnboarding(step); });
    if (m_options.accountWindow)
        QTimer::singleShot(developmentDelay, this,
                           [this] { m_root->windows().showMain(MainSection::Account); });
}

void AppDelegate::applicationWillTerminate()
{
    // Nothing is dropped at quit, however slow the disk: the user is told once what holds it up.
    QueuedWrites::sayWhenWaitsPast(slowQuitGrace, [](int left) {
        const std::optional<std::filesystem::path> now = StoreFile::writingNow();
        const std::string what = now ? now->string() + (left > 1 ? " and " + std::to_string(left - 1) + " more" : "")
                                     : std::to_string(left) + (left == 1 ? " save" : " saves");
        std::fprintf(stderr, "Quelby is waiting for %s to reach the disk before it quits (the disk is slow)\n",
                     what.c_str());
        std::fflush(stderr);
    });
    // The main window first: whether it was open, and where.
    if (m_root && m_root->launched()) {
        if (MainWindowController* main = m_root->windows().mainController())
            main->willQuit();
    }
    // A last usage sample, then the running focus session is written at once,
    // and Do Not Disturb the blocking engine turned on is turned off.
    if (m_root) {
        m_root->sampleUsage();
        m_root->features().focus().persistNow();
        m_root->features().shield().willQuit();
        // The planner's last change is on disk before the app goes, and so
        // is what an open note editor still holds.
        m_root->features().planner().flush();
        m_root->features().notes().flushEdits();
    }
    // Every store's saves are made off the GUI thread: the app goes once they
    // are on disk. A save that failed and that no change since made again
    // (the disk away for a moment) is tried once more first.
    QueuedWrites::retryFailed();
    QueuedWrites::waitForAll();
}

QString AppDelegate::permissionLine(const PermissionProbe& probe)
{
    const auto flag = [&](AppPermission permission) {
        return QLatin1String(probe.state(permission) == PermissionState::granted ? "true" : "false");
    };
    // The platform's status numbers: microphone 0 not asked, 2 denied, 3 allowed;
    // speech 0 not asked, 1 denied, 3 allowed.
    const auto status = [&](AppPermission permission, int denied) {
        switch (probe.state(permission)) {
        case PermissionState::granted:
            return 3;
        case PermissionState::denied:
            return denied;
        case PermissionState::notAsked:
            return 0;
        }
        return 0;
    };
    return QLatin1String("PERM screen=") + flag(AppPermission::screenRecording) +
           QLatin1String(" accessibility=") + flag(AppPermission::accessibility) + QLatin1String(" mic=") +
           QString::number(status(AppPermission::microphone, 2)) + QLatin1String(" speech=") +
           QString::number(status(AppPermission::speech, 1));
}

QString AppDelegate::geometryLine(const NotchGeometry& geometry)
{
    return QLatin1String("CORVEL cx=") + DiagnosticText::number(geometry.centerX) + QLatin1String(" top=") +
           DiagnosticText::number(geometry.topY) + QLatin1String(" w=") +
           DiagnosticText::number(geometry.notchSize.width()) + QLatin1String(" h=") +
           DiagnosticText::number(geometry.notchSize.height()) + QLatin1String(" notch=") +
           QLatin1String(geometry.hasNotch ? "true" : "false");
}

void AppDelegate::installDayClock()
{
    DayClock& clock = m_root->dayClock();
    connect(&clock, &DayClock::dayChanged, this, [this](const QString& day) {
        // Today's counts start again; the reminders, the planner's views and
        // the meetings are read for the new day.
        Features& features = m_root->features();
        features.focus().recount();
        features.tasks().dayChanged();
        features.planner().republish();
        features.calendar().refresh();
        std::fputs(qPrintable(QLatin1String("DAYCLOCK day=") + day + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    }, Qt::QueuedConnection);
    // A day shift for trying the day change out.
    if (const std::optional<int> days = m_options.dayOffset) {
        QTimer::singleShot(std::chrono::seconds(3), &clock, [&clock, n = *days] { clock.simulate(n); });
    }
}

void AppDelegate::installStatusItem()
{
    m_menu = std::make_unique<QMenu>();
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { fillMenu(*m_menu); });
    fillMenu(*m_menu);

    // Qt decides once per run, at its first status icon, whether icons go on
    // the bus as StatusNotifierItems (a watcher is registered at that moment)
    // or into the X11 (XEmbed) tray. So the icon is made only once either kind
    // of tray is there; from then on Qt follows that kind starting and stopping.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* watcher =
            new QDBusServiceWatcher(statusWatcherName, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { trayAppeared("watcher"); });
        auto* call = new QDBusPendingCallWatcher(
            bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), statusWatcherName), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<bool> reply = *finished;
            if (reply.isValid() && reply.value())
                trayAppeared("watcher");
            finished->deleteLater();
        });
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_xembedTray = new X11TraySelection(qgetenv("DISPLAY"), this);
        connect(m_xembedTray, &X11TraySelection::presentChanged, this, [this](bool present) {
            if (present)
                trayAppeared("X11 tray");
        });
        if (m_xembedTray->present())
            trayAppeared("X11 tray");
    }
    // Without either (no X server, no watcher) the app runs on without a status item.
}

void AppDelegate::trayAppeared(const char* kind)
{
    if (m_statusItem)
        return;
    qCDebug(lcApp, "a system tray is there (%s): the status item is shown", kind);
    m_statusItem = new QSystemTrayIcon(StatusIcon::make(), this);
    m_statusItem->setToolTip(QStringLiteral("Quelby"));
    m_statusItem->setContextMenu(m_menu.get());
    m_statusItem->show();
}

void AppDelegate::fillMenu(QMenu& menu)
{
    // Each of the first four opens the main window: on the section it showed
    // last, on Settings, on the Corvel's customization, on Account.
    menu.clear();
    const auto open = [this](std::optional<MainSection::Value> section) {
        return [this, section] {
            if (m_root)
                m_root->windows().showMain(section);
        };
    };
    connect(menu.addAction(tr("Open Quelby")), &QAction::triggered, this, open(std::nullopt));
    connect(menu.addAction(tr("Settings\u2026")), &QAction::triggered, this, open(MainSection::Settings));
    connect(
        menu.addAction(QIcon::fromTheme(QStringLiteral("preferences-system")), tr("Customize Corvel\u2026")),
        &QAction::triggered, this, open(MainSection::Corvel));
    menu.addSeparator();
    connect(menu.addAction(tr("Account\u2026")), &QAction::triggered, this, open(MainSection::Account));
    if (m_root && m_root->features().account().signedIn()) {
        connect(menu.addAction(tr("Sign out")), &QAction::triggered, this, [this] {
            if (m_root)
                m_root->features().account().signOut();
        });
    }
    menu.addSeparator();
    QAction* quit = menu.addAction(tr("Quit Quelby"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
