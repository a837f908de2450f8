/*
 * Turns permissions into string ids and states into names, and provides two probes.
 * DemoPermissionProbe keeps states, installed and running apps, and queued automation answers in
 * memory, and records launches and terminations. LinuxPermissionProbe works out most states at
 * each read from files, /proc and the X connection. Location and Bluetooth are cached from
 * system-bus queries that the constructor starts; setBusState emits changed() only when a cached
 * value differs. Automation targets are bundle ids that linuxApps maps to desktop files and
 * process names.
 */
#include "Platform/PermissionProbe.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct PermissionName {
    AppPermission permission;
    const char* id;
};

// One table serves both directions. A permission with no entry yields an empty id, and an unknown
// id yields nullopt.
constexpr PermissionName permissionNames[] = {
    {AppPermission::calendar, "calendar"},
    {AppPermission::reminders, "reminders"},
    {AppPermission::location, "location"},
    {AppPermission::bluetooth, "bluetooth"},
    {AppPermission::microphone, "microphone"},
    {AppPermission::speech, "speech"},
    {AppPermission::automation, "automation"},
    {AppPermission::accessibility, "accessibility"},
    {AppPermission::screenRecording, "screenRecording"},
};

} // namespace

QString permissionId(AppPermission permission)
{
    for (const auto& entry : permissionNames)
        if (entry.permission == permission)
            return QString::fromLatin1(entry.id);
    return {};
}

std::optional<AppPermission> permissionFromId(QStringView id)
{
    // Exact, case-sensitive match: "screenrecording" gives nullopt.
    for (const auto& entry : permissionNames)
        if (id == QLatin1String(entry.id))
            return entry.permission;
    return std::nullopt;
}

QString permissionStateName(PermissionState state)
{
    switch (state) {
    case PermissionState::granted:
        return QStringLiteral("granted");
    case PermissionState::notAsked:
        return QStringLiteral("notAsked");
    case PermissionState::denied:
        return QStringLiteral("denied");
    }
    // Reached only for a value outside the enum.
    return {};
}

QString automationStateName(AutomationState state)
{
    switch (state) {
    case AutomationState::unknown:
        return QStringLiteral("unknown");
    case AutomationState::allowed:
        return QStringLiteral("allowed");
    case AutomationState::needsConsent:
        return QStringLiteral("needsConsent");
    case AutomationState::denied:
        return QStringLiteral("denied");
    case AutomationState::notRunning:
        return QStringLiteral("notRunning");
    }
    return {};
}

// ---------------------------------------------------------------------------

DemoPermissionProbe::DemoPermissionProbe(QObject* parent) : PermissionProbe(parent) {}

PermissionState DemoPermissionProbe::state(AppPermission permission) const
{
    // A permission never set reads as notAsked.
    return m_states.value(permission, PermissionState::notAsked);
}

QCoro::Task<> DemoPermissionProbe::request(AppPermission permission)
{
    m_requests.append(permission);
    // Every request is recorded. Only a notAsked permission becomes granted and emits changed(); a
    // denied one stays denied.
    if (state(permission) == PermissionState::notAsked) {
        m_states.insert(permission, PermissionState::granted);
        Q_EMIT changed();
    }
    co_return;
}

bool DemoPermissionProbe::openSettings(AppPermission)
{
    return m_hasSettings;
}

bool DemoPermissionProbe::isInstalled(const QString& bundle) const
{
    return m_installed.contains(bundle);
}

bool DemoPermissionProbe::isRunning(const QString& bundle) const
{
    return m_running.contains(bundle);
}

QCoro::Task<bool> DemoPermissionProbe::launchHidden(const QString& bundle)
{
    // When launching is switched off, nothing is recorded.
    if (!m_canLaunch)
        co_return false;
    m_launched.append(bundle);
    // Without m_runsAtOnce the launch is recorded, but isRunning stays false until setRunning is
    // called.
    if (m_runsAtOnce)
        m_running.insert(bundle);
    co_return true;
}

void DemoPermissionProbe::terminate(const QString& bundle)
{
    m_terminated.append(bundle);
    m_running.remove(bundle);
}

AutomationState DemoPermissionProbe::determine(const QString& bundle) const
{
    // An explicit setAutomation value wins; otherwise a running bundle is allowed.
    if (auto it = m_automation.find(bundle); it != m_automation.end())
        return *it;
    return isRunning(bundle) ? AutomationState::allowed : AutomationState::notRunning;
}

QCoro::Task<AutomationState> DemoPermissionProbe::ask(const QString& bundle)
{
    ++m_askCount;
    // Queued answers are used one per ask, in order. With {denied, allowed} queued, the first ask
    // gives denied, the second allowed, and the third falls back to determine().
    if (auto it = m_answers.find(bundle); it != m_answers.end() && !it->isEmpty())
        co_return it->takeFirst();
    AutomationState answer = determine(bundle);
    // Consent is granted and stored, so later determine() calls return allowed without asking
    // again.
    if (answer == AutomationState::needsConsent) {
        answer = AutomationState::allowed;
        m_automation.insert(bundle, answer);
    }
    co_return answer;
}

void DemoPermissionProbe::setState(AppPermission permission, PermissionState state)
{
    m_states.insert(permission, state);
    // Emits even when the state is unchanged.
    Q_EMIT changed();
}

void DemoPermissionProbe::setInstalled(const QString& bundle, bool installed)
{
    if (installed)
        m_installed.insert(bundle);
    else
        m_installed.remove(bundle);
}

void DemoPermissionProbe::setRunning(const QString& bundle, bool running)
{
    if (running)
        m_running.insert(bundle);
    else
        m_running.remove(bundle);
}

void DemoPermissionProbe::setAutomation(const QString& bundle, AutomationState state)
{
    m_automation.insert(bundle, state);
}

void DemoPermissionProbe::queueAnswers(const QString& bundle, QList<AutomationState> answers)
{
    // Replaces any answers still queued for the bundle.
    m_answers.insert(bundle, std::move(answers));
}

// ---------------------------------------------------------------------------

namespace {

// Always counts as installed, and as running whenever the X connection is live.
const QString xServerBundle = QStringLiteral("org.x.Xorg");

// Where the automation targets live on a Linux desktop: the desktop entries a
// distribution package or a Flatpak installs, and the process names they run as.
struct LinuxApp {
    const char* bundle;
    // Unused slots are nullptr. The desktop files are tried in the order listed.
    std::array<const char*, 3> desktopFiles;
    std::array<const char*, 3> processNames;
};

// Process names are compared against /proc/<pid>/comm.
constexpr LinuxApp linuxApps[] = {
    {"org.gnome.Rhythmbox3",
     {"org.gnome.Rhythmbox3.desktop", "rhythmbox.desktop", nullptr},
     {"rhythmbox", nullptr, nullptr}},
    {"com.spotify.Client",
     {"com.spotify.Client.desktop", "spotify.desktop", nullptr},
     {"spotify", nullptr, nullptr}},
    {"org.gnome.Notes",
     {"org.gnome.Notes.desktop", "bijiben.desktop", nullptr},
     {"gnome-notes", "bijiben", nullptr}},
    {"org.mozilla.Thunderbird",
     {"org.mozilla.Thunderbird.desktop", "thunderbird.desktop", nullptr},
     {"thunderbird", nullptr, nullptr}},
    {"org.mozilla.firefox",
     {"org.mozilla.firefox.desktop", "firefox-esr.desktop", "firefox.desktop"},
     {"firefox-esr", "firefox", nullptr}},
    {"com.google.Chrome",
     {"com.google.Chrome.desktop", "google-chrome.desktop", nullptr},
     {"chrome", nullptr, nullptr}},
    {"com.brave.Browser",
     {"com.brave.Browser.desktop", "brave-browser.desktop", nullptr},
     {"brave", nullptr, nullptr}},
    {"com.microsoft.Edge",
     {"com.microsoft.Edge.desktop", "microsoft-edge.desktop", nullptr},
     {"msedge", nullptr, nullptr}},
};

// nullptr for a bundle not in the table. Callers then fall back to bundle + ".desktop" and to the
// last dotted part of the bundle.
const LinuxApp* linuxApp(const QString& bundle)
{
    for (const auto& app : linuxApps)
        if (bundle == QLatin1String(app.bundle))
            return &app;
    return nullptr;
}

struct SettingsPage {
    AppPermission permission;
    const char* gnomePanel;
    const char* kdeModule;
};

// A permission with no row (calendar, reminders, speech, automation, screenRecording) has no
// settings page. A nullptr module means that desktop has no page for it.
constexpr SettingsPage settingsPages[] = {
    {AppPermission::location, "location", nullptr},
    {AppPermission::bluetooth, "bluetooth", "kcm_bluetooth"},
    {AppPermission::microphone, "sound", "kcm_pulseaudio"},
    {AppPermission::accessibility, "universal-access", "kcm_access"},
};

QString dataHome()
{
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    // Follows the XDG base-directory default when the variable is unset or empty.
    return env.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : env;
}

} // namespace

LinuxPermissionProbe::Paths LinuxPermissionProbe::standardPaths()
{
    // Aggregate order is calendar file, tasks file, speech model, sound cards, process root. Tests
    // can construct the probe with other paths instead.
    return Paths{
        dataHome() + QStringLiteral("/evolution/calendar/system/calendar.ics"),
        dataHome() + QStringLiteral("/evolution/tasks/system/tasks.ics"),
        QStringLiteral("/usr/share/pocketsphinx/model/en-us"),
        QStringLiteral("/proc/asound/pcm"),
        QStringLiteral("/proc"),
    };
}

LinuxPermissionProbe::LinuxPermissionProbe(Paths paths, QObject* parent)
    : PermissionProbe(parent), m_paths(std::move(paths))
{
    // The bus answers arrive later; until then both read as not asked.
    askLocation();
    // The returned tasks are not awaited. Each one guards itself with a QPointer, so deleting the
    // probe before its reply arrives is harmless.
    askBluetooth();
}

PermissionState LinuxPermissionProbe::state(AppPermission permission) const
{
    // Apart from location and Bluetooth, nothing is cached; each call reads the system afresh.
    switch (permission) {
    case AppPermission::calendar:
        return fileState(m_paths.calendarFile);
    case AppPermission::reminders:
        return fileState(m_paths.tasksFile);
    case AppPermission::location:
        return m_location;
    case AppPermission::bluetooth:
        return m_bluetooth;
    case AppPermission::microphone:
        // Without a capture device the result is notAsked, never denied.
        return hasCaptureDevice() ? PermissionState::granted : PermissionState::notAsked;
    case AppPermission::speech:
        return QFileInfo(m_paths.speechModel).isDir() ? PermissionState::granted : PermissionState::notAsked;
    case AppPermission::automation:
        // Automation is judged per application through determine(), not here.
        return PermissionState::notAsked;
    case AppPermission::accessibility:
        return hasXTest() ? PermissionState::granted : PermissionState::notAsked;
    case AppPermission::screenRecording:
        return hasXServer() ? PermissionState::granted : PermissionState::notAsked;
    }
    return PermissionState::notAsked;
}

// Only the bus services can be asked: a call starts them on demand. Everything
// else is read afresh by the next status read.
QCoro::Task<> LinuxPermissionProbe::request(AppPermission permission)
{
    // Any other permission returns at once.
    if (permission == AppPermission::location)
        co_await askLocation();
    else if (permission == AppPermission::bluetooth)
        co_await askBluetooth();
}

bool LinuxPermissionProbe::openSettings(AppPermission permission)
{
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // The first row for the permission decides; there is at most one per permission.
    for (const auto& page : settingsPages) {
        if (page.permission != permission)
            continue;
        QString program;
        QString argument;
        // GNOME is checked before KDE. XDG_CURRENT_DESKTOP is a colon-separated list, so
        // "ubuntu:GNOME" matches. On KDE, microphone runs "systemsettings kcm_pulseaudio", while
        // location has no KDE module and returns false.
        if (desktop.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive) && page.gnomePanel) {
            program = QStringLiteral("gnome-control-center");
            argument = QString::fromLatin1(page.gnomePanel);
        } else if (desktop.contains(QStringLiteral("KDE"), Qt::CaseInsensitive) && page.kdeModule) {
            program = QStringLiteral("systemsettings");
            argument = QString::fromLatin1(page.kdeModule);
        }
        // A missing tool gives false without trying the other desktop's tool.
        if (program.isEmpty() || QStandardPaths::findExecutable(program).isEmpty())
            return false;
        return QProcess::startDetached(program, {argument});
    }
    return false;
}

bool LinuxPermissionProbe::isInstalled(const QString& bundle) const
{
    if (bundle == xServerBundle)
        return true;
    // The bundle's own desktop file is tried first, then the table's. For org.mozilla.firefox that
    // is org.mozilla.firefox.desktop, firefox-esr.desktop, then firefox.desktop.
    QStringList files{bundle + QStringLiteral(".desktop")};
    if (const LinuxApp* app = linuxApp(bundle))
        for (const char* file : app->desktopFiles)
            if (file)
                files << QString::fromLatin1(file);
    for (const QString& file : files)
        if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, file).isEmpty())
            return true;
    return false;
}

bool LinuxPermissionProbe::isRunning(const QString& bundle) const
{
    if (bundle == xServerBundle)
        return hasXServer();
    return !processesOf(bundle).isEmpty();
}

// A Linux desktop cannot start an application without showing it, and a
// window appearing only to be closed again is worse than not asking.
QCoro::Task<bool> LinuxPermissionProbe::launchHidden(const QString&)
{
    co_return false;
}

void LinuxPermissionProbe::terminate(const QString& bundle)
{
    // Sends SIGTERM to every matching process of this user and does not wait for them to exit.
    for (int pid : processesOf(bundle))
        ::kill(pid, SIGTERM);
}

// Nothing stands between two programs of the same user: a running target can
// be driven (over D-Bus or the X server), one that is not running cannot.
AutomationState LinuxPermissionProbe::determine(const QString& bundle) const
{
    return isRunning(bundle) ? AutomationState::allowed : AutomationState::notRunning;
}

QCoro::Task<AutomationState> LinuxPermissionProbe::ask(const QString& bundle)
{
    // Nothing is shown to the user; the answer is the same as determine().
    co_return determine(bundle);
}

QCoro::Task<> LinuxPermissionProbe::askLocation()
{
    // GeoClue and BlueZ live on the system bus, not the session bus.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        co_return;
    const QString service = QStringLiteral("org.freedesktop.GeoClue2");
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/GeoClue2/Manager"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Properties.Get takes the interface name and then the property name.
    call << QStringLiteral("org.freedesktop.GeoClue2.Manager") << QStringLiteral("AvailableAccuracyLevel");
    // Guards against the probe being destroyed while the call is awaited.
    QPointer<LinuxPermissionProbe> self(this);
    const QDBusMessage reply = co_await bus.asyncCall(call);
    if (!self)
        co_return;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // The property arrives wrapped in a QDBusVariant and must be unwrapped before toInt().
        const int level = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toInt();
        // Level 0 is what the desktop's location switch being off looks like.
        setBusState(AppPermission::location, level > 0 ? PermissionState::granted : PermissionState::denied);
    } else if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")) {
        setBusState(AppPermission::location, PermissionState::denied);
    } else {
        setBusState(AppPermission::location, PermissionState::notAsked);
    }
}

QCoro::Task<> LinuxPermissionProbe::askBluetooth()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        co_return;
    // Introspecting /org/bluez returns XML that lists its child nodes.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/org/bluez"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    QPointer<LinuxPermissionProbe> self(this);
    const QDBusMessage reply = co_await bus.asyncCall(call);
    if (!self)
        co_return;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // Adapters are the children named "hci0", "hci1" ...
        const bool adapter =
            reply.arguments().constFirst().toString().contains(QStringLiteral("<node name=\"hci"));
        // A running BlueZ with no adapter reads as notAsked, not denied.
        setBusState(AppPermission::bluetooth, adapter ? PermissionState::granted : PermissionState::notAsked);
    } else if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")) {
        setBusState(AppPermission::bluetooth, PermissionState::denied);
    } else {
        setBusState(AppPermission::bluetooth, PermissionState::notAsked);
    }
}

void LinuxPermissionProbe::setBusState(AppPermission permission, PermissionState state)
{
    PermissionState& slot = permission == AppPermission::location ? m_location : m_bluetooth;
    // Repeating the same answer emits nothing.
    if (slot == state)
        return;
    slot = state;
    Q_EMIT changed();
}

PermissionState LinuxPermissionProbe::fileState(const QString& file) const
{
    // A missing file reads as notAsked; a file that exists but cannot be read reads as denied.
    const QFileInfo info(file);
    if (!info.exists())
        return PermissionState::notAsked;
    return info.isReadable() ? PermissionState::granted : PermissionState::denied;
}

bool LinuxPermissionProbe::hasCaptureDevice() const
{
    QFile cards(m_paths.soundCards);
    // With no readable device list (no ALSA), the answer is no.
    if (!cards.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // One line per PCM device, e.g. "00-00: ALC3246 Analog : ALC3246 Analog : playback 1 : capture 1".
    return cards.readAll().contains(": capture ");
}

bool LinuxPermissionProbe::hasXServer() const
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // qobject_cast yields null without a QGuiApplication, and nativeInterface yields null on
    // platforms other than xcb, such as Wayland.
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && x11->connection() && !xcb_connection_has_error(x11->connection());
}

// Asked once: the X server's extensions do not change while it runs.
bool LinuxPermissionProbe::hasXTest() const
{
    // Only a found server's answer is cached. Without an X server the method returns false without
    // storing anything.
    if (m_xtest)
        return *m_xtest;
    if (!hasXServer())
        return false;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    xcb_connection_t* connection = app->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const char name[] = "XTEST";
    // sizeof name - 1 leaves out the terminating NUL. A null reply, which an error produces,
    // counts as absent.
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr);
    m_xtest = reply && reply->present;
    // xcb allocates replies with malloc, so they are released with free.
    std::free(reply);
    return *m_xtest;
}

QList<int> LinuxPermissionProbe::processesOf(const QString& bundle) const
{
    QStringList names;
    if (const LinuxApp* app = linuxApp(bundle)) {
        for (const char* name : app->processNames)
            if (name)
                names << QString::fromLatin1(name);
    } else {
        // An unknown bundle is matched by its last dotted part, lowercased: "org.gnome.Calculator"
        // gives "calculator".
        names << bundle.section(QLatin1Char('.'), -1).toLower();
    }
    QList<int> pids;
    const uid_t uid = ::getuid();
    const QDir proc(m_paths.processes);
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        // Only numeric directories under /proc are processes.
        if (!numeric)
            continue;
        const QFileInfo info(proc.filePath(entry));
        // Only this user's processes match, so terminate() never signals another user's process.
        if (info.ownerId() != uid)
            continue;
        QFile comm(proc.filePath(entry) + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        // The kernel keeps 15 characters of the name.
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        for (const QString& wanted : names)
            if (name == wanted.left(15))
                pids << pid;
    }
    return pids;
}
