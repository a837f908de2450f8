/*
 * Turns do-not-disturb on and off through whichever way the notification server allows: the
 * freedesktop Inhibit and UnInhibit calls when it lists the "inhibitions" capability, the GNOME
 * show-banners key through gsettings, or the Xfce notifyd do-not-disturb property through
 * xfconf-query. probe asks the server over D-Bus which kind applies, reads the current state and
 * stores the kind in m_kind; turnOn and turnOff reuse that kind, probing only while none is
 * stored. An inhibition cookie held in m_cookie marks the inhibition as this object's own.
 * turnOffNow does the same as turnOff, but blocking and bounded by quitLimit.
 */
#include "Platform/LinuxDndSwitch.h"

#include "Platform/BoundedProcess.h"
#include "Platform/BusValues.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString gsettings = QStringLiteral("gsettings");
const QString xfconf = QStringLiteral("xfconf-query");
const QStringList gnomeKey{QStringLiteral("org.gnome.desktop.notifications"), QStringLiteral("show-banners")};
const QStringList xfceKey{QStringLiteral("-c"), QStringLiteral("xfce4-notifyd"), QStringLiteral("-p"),
                          QStringLiteral("/do-not-disturb")};

// True when the program is found on PATH; this gates the gsettings and xfconf kinds and the
// settings pages.
bool onPath(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// Banners shown means do-not-disturb is off, so turning it on passes false: gnomeSet(false) gives
// "set org.gnome.desktop.notifications show-banners false".
QStringList gnomeSet(bool banners)
{
    return QStringList{QStringLiteral("set")} + gnomeKey + QStringList{banners ? QStringLiteral("true") : QStringLiteral("false")};
}

QStringList xfceSet(bool quiet)
{
    // -n creates the property the first time; its type must then be given.
    return xfceKey + QStringList{QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("bool"), QStringLiteral("-s"),
                                 quiet ? QStringLiteral("true") : QStringLiteral("false")};
}

QDBusMessage call(const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return message;
}

// The messages and texts the coroutines below use are made out here: this
// compiler cannot take a string literal into a coroutine's frame.
QDBusMessage serverInformation()
{
    return call(QStringLiteral("GetServerInformation"));
}

QDBusMessage capabilities()
{
    return call(QStringLiteral("GetCapabilities"));
}

QDBusMessage inhibited()
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << QStringLiteral("Inhibited");
    return get;
}

QDBusMessage inhibit(const QString& appID)
{
    // The arguments are the app id, a reason for the server to show and an empty hints map; the
    // reply's first argument is the cookie.
    return call(QStringLiteral("Inhibit"), {appID, QStringLiteral("A focus session runs"), QVariantMap()});
}

QDBusMessage unInhibit(uint cookie)
{
    return call(QStringLiteral("UnInhibit"), {cookie});
}

QStringList gnomeGet()
{
    return QStringList{QStringLiteral("get")} + gnomeKey;
}

// Drops the newline the tools print before comparing; anything but exactly "true" counts as false.
bool saysTrue(const QByteArray& output)
{
    return output.trimmed() == "true";
}

} // namespace

LinuxDndSwitch::LinuxDndSwitch(QString appID, std::optional<QDBusConnection> bus, QObject* parent)
    : DndSwitch(parent), m_appID(std::move(appID)), m_bus(std::move(bus))
{}

// The order gives priority: a server that advertises inhibitions uses them even on GNOME or Xfce,
// while the other two need both the matching name (or Xfce vendor) and their tool on PATH. For
// example, gnome-shell without gsettings on PATH yields none.
DndSwitch::Kind LinuxDndSwitch::kindFor(const QString& name, const QString& vendor, const QStringList& capabilities,
                                        bool hasGsettings, bool hasXfconf)
{
    if (capabilities.contains(QLatin1String("inhibitions")))
        return Kind::inhibitions;
    if (name == QLatin1String("gnome-shell") && hasGsettings)
        return Kind::gnome;
    if ((name == QLatin1String("Xfce Notify Daemon") || vendor == QLatin1String("Xfce")) && hasXfconf)
        return Kind::xfce;
    return Kind::none;
}

QCoro::Task<DndSwitch::Kind> LinuxDndSwitch::askServer()
{
    QDBusConnection bus = this->bus();
    if (!bus.isConnected())
        co_return Kind::none;
    QPointer<LinuxDndSwitch> self(this);
    const QDBusMessage info = co_await bus.asyncCall(serverInformation(), int(limit.count()));
    const QDBusMessage caps = co_await bus.asyncCall(capabilities(), int(limit.count()));
    // The second call is sent even when the first failed, and self is checked once both are back;
    // of the reply only the server's name and vendor are read, so fewer than two arguments give
    // none.
    if (!self || info.type() != QDBusMessage::ReplyMessage || info.arguments().size() < 2)
        co_return Kind::none;
    // A failed capabilities call reads as no capabilities, which still leaves the gnome and xfce
    // checks.
    const QStringList capabilities = caps.type() == QDBusMessage::ReplyMessage && !caps.arguments().isEmpty()
                                         ? caps.arguments().constFirst().toStringList()
                                         : QStringList();
    co_return kindFor(info.arguments().at(0).toString(), info.arguments().at(1).toString(), capabilities,
                      onPath(gsettings), onPath(xfconf));
}

QCoro::Task<std::optional<bool>> LinuxDndSwitch::readOn(Kind kind)
{
    switch (kind) {
    case Kind::none:
        co_return std::nullopt;
    case Kind::inhibitions: {
        QDBusConnection bus = this->bus();
        const QDBusMessage reply = co_await bus.asyncCall(inhibited(), int(limit.count()));
        // A server without the property: nobody else's inhibition is known.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            co_return false;
        // The Get reply wraps the value in a variant, which is unwrapped before reading it as a
        // bool.
        co_return BusValues::unwrap(reply.arguments().constFirst()).toBool();
    }
    case Kind::gnome: {
        const BoundedProcess::Outcome read =
            co_await BoundedProcess::run(gsettings, gnomeGet(), limit);
        if (read.code != 0)
            co_return std::nullopt;
        // Banners shown means do-not-disturb is off, so the reading is inverted.
        const bool banners = saysTrue(read.out);
        co_return !banners;
    }
    case Kind::xfce: {
        const BoundedProcess::Outcome read = co_await BoundedProcess::run(xfconf, xfceKey, limit);
        // A property never set is off; any other failure says nothing.
        if (read.code != 0) {
            // Only a run that started and ended in time with a nonzero exit is taken as the unset
            // property; a missing tool or a timeout gives none.
            const std::optional<bool> unset = read.started && !read.timedOut ? std::optional(false) : std::nullopt;
            co_return unset;
        }
        const bool quiet = saysTrue(read.out);
        co_return quiet;
    }
    }
    co_return std::nullopt;
}

// On is the setting read or an inhibition cookie this object holds; once the object is gone a
// default Status comes back without touching members.
QCoro::Task<DndSwitch::Status> LinuxDndSwitch::probe()
{
    QPointer<LinuxDndSwitch> self(this);
    Kind kind = co_await askServer();
    if (!self)
        co_return Status{};
    std::optional<bool> on = co_await readOn(kind);
    if (!self)
        co_return Status{};
    // A setting that cannot be read cannot be trusted to switch either.
    if (!on)
        kind = Kind::none;
    // Stored even as none, so later calls of knownKind do not probe again after an unreadable
    // setting.
    m_kind = kind;
    co_return Status{kind, on.value_or(false) || m_cookie.has_value()};
}

QCoro::Task<DndSwitch::Kind> LinuxDndSwitch::knownKind()
{
    if (m_kind)
        co_return *m_kind;
    const Status status = co_await probe();
    co_return status.kind;
}

// Returns 0 on success, -1 when there is no way or the D-Bus call failed, and for the gsettings
// and xfconf kinds the tool's exit code.
QCoro::Task<int> LinuxDndSwitch::turnOn()
{
    QPointer<LinuxDndSwitch> self(this);
    const Kind kind = co_await knownKind();
    if (!self)
        co_return -1;
    switch (kind) {
    case Kind::none:
        co_return -1;
    case Kind::inhibitions: {
        if (m_cookie)
            co_return 0;
        QDBusConnection bus = this->bus();
        const QDBusMessage reply = co_await bus.asyncCall(inhibit(m_appID), int(limit.count()));
        if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            co_return -1;
        // Kept so that turnOff, turnOffNow and probe can tell the inhibition is this object's own.
        m_cookie = reply.arguments().constFirst().toUInt();
        co_return 0;
    }
    case Kind::gnome:
        co_return (co_await BoundedProcess::run(gsettings, gnomeSet(false), limit)).code;
    case Kind::xfce:
        co_return (co_await BoundedProcess::run(xfconf, xfceSet(true), limit)).code;
    }
    co_return -1;
}

QCoro::Task<int> LinuxDndSwitch::turnOff()
{
    QPointer<LinuxDndSwitch> self(this);
    const Kind kind = co_await knownKind();
    if (!self)
        co_return -1;
    switch (kind) {
    case Kind::none:
        co_return -1;
    case Kind::inhibitions: {
        // Without an inhibition of ours (one of an earlier run ended with it) nothing is left to lift.
        if (!m_cookie)
            co_return 0;
        const uint cookie = *m_cookie;
        QDBusConnection bus = this->bus();
        const QDBusMessage reply =
            co_await bus.asyncCall(unInhibit(cookie), int(limit.count()));
        if (!self || reply.type() != QDBusMessage::ReplyMessage)
            co_return -1;
        // Reset only once the server has confirmed, so after a failed UnInhibit the cookie is
        // still there for a later try.
        m_cookie.reset();
        co_return 0;
    }
    case Kind::gnome:
        co_return (co_await BoundedProcess::run(gsettings, gnomeSet(true), limit)).code;
    case Kind::xfce:
        co_return (co_await BoundedProcess::run(xfconf, xfceSet(false), limit)).code;
    }
    co_return -1;
}

// Each call blocks, bounded by quitLimit, and nothing is probed: only the m_kind stored by an
// earlier probe is used.
int LinuxDndSwitch::turnOffNow()
{
    // Without an answer of the server in this run there is nothing to go by;
    // the ownership stays recorded and the next start turns it off.
    switch (m_kind.value_or(Kind::none)) {
    case Kind::none:
        return -1;
    case Kind::inhibitions: {
        if (!m_cookie)
            return 0;
        const QDBusMessage reply =
            bus().call(unInhibit(*m_cookie), QDBus::Block, int(quitLimit.count()));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return -1;
        m_cookie.reset();
        return 0;
    }
    case Kind::gnome:
        return BoundedProcess::runNow(gsettings, gnomeSet(true), quitLimit).code;
    case Kind::xfce:
        return BoundedProcess::runNow(xfconf, xfceSet(false), quitLimit).code;
    }
    return -1;
}

bool LinuxDndSwitch::openSettings()
{
    // The settings page of the desktop that owns the server, else the first there is.
    struct Page {
        Kind kind;
        QString program;
        QStringList arguments;
    };
    const Page pages[] = {
        {Kind::gnome, QStringLiteral("gnome-control-center"), {QStringLiteral("notifications")}},
        {Kind::inhibitions, QStringLiteral("systemsettings"), {QStringLiteral("kcm_notifications")}},
        {Kind::xfce, QStringLiteral("xfce4-notifyd-config"), {}},
    };
    const Kind kind = m_kind.value_or(Kind::none);
    // Two passes: the first tries only the page of the stored kind, the second the other pages in
    // table order; with kind none the first pass matches nothing. For example, kind xfce tries
    // xfce4-notifyd-config, then gnome-control-center, then systemsettings.
    for (const bool ownDesktop : {true, false}) {
        for (const Page& page : pages) {
            if (ownDesktop != (page.kind == kind))
                continue;
            // A page counts only if its program is on PATH and starts detached; otherwise the next
            // one is tried.
            if (onPath(page.program) && QProcess::startDetached(page.program, page.arguments))
                return true;
        }
    }
    return false;
}
