/*
 * Measures the user's idle time on Linux from two sources: a private XCB connection that asks the
 * screensaver extension for milliseconds since input, and logind's session properties over the
 * system D-Bus. The constructor asks logind's manager, without blocking, for the session object of
 * $XDG_SESSION_ID. watchSession then subscribes to that object's PropertiesChanged signal and
 * fetches all of its properties once, and apply caches IdleHint and IdleSinceHint as they arrive.
 * idleSeconds asks the X server on every call and falls back to the cached logind values, which
 * stay unknown until logind has replied.
 */
#include "Platform/IdleTime.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Names of logind's service, its manager path and session interface, and the standard properties
// interface, shared by the method calls and the signal subscription below.
const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

// A connection of our own: the query works whatever platform Qt runs on.
struct LinuxIdleTime::X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    // Set once opening has failed, so later queries return at once instead of trying to reconnect
    // on every call.
    bool failed = false;

    ~X11()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    bool open()
    {
        // Opens at most once: an open connection reports success, and an earlier failure reports
        // failure without another attempt.
        if (connection || failed)
            return connection != nullptr;
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            failed = true;
            return false;
        }
        int screenNumber = 0;
        // screenNumber receives the screen that DISPLAY names, for example 1 for ":0.1".
        xcb_connection_t* c = xcb_connect(display, &screenNumber);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            failed = true;
            return false;
        }
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_screensaver_id);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Steps the roots iterator to that screen; if the setup lists fewer screens, rem reaches 0
        // and the check below gives up.
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!extension || !extension->present || !screens.rem) {
            xcb_disconnect(c);
            failed = true;
            return false;
        }
        connection = c;
        root = screens.data->root;
        return true;
    }

    std::optional<double> query()
    {
        if (!open())
            return std::nullopt;
        xcb_screensaver_query_info_reply_t* reply = xcb_screensaver_query_info_reply(
            connection, xcb_screensaver_query_info(connection, root), nullptr);
        // A null reply on a healthy connection is a one-off miss: nothing is returned this time,
        // but the connection is kept for the next query.
        if (!reply) {
            // The server went away: stop asking it.
            if (xcb_connection_has_error(connection)) {
                xcb_disconnect(connection);
                connection = nullptr;
                failed = true;
            }
            return std::nullopt;
        }
        // For example, 1500 ms since the last input gives 1.5 seconds.
        const double seconds = reply->ms_since_user_input / 1000.0;
        // xcb allocates the reply, and the caller must free it.
        std::free(reply);
        return seconds;
    }
};

// A missing clock falls back to the system clock; an injected clock sets the "now" that
// logindSeconds subtracts from.
LinuxIdleTime::LinuxIdleTime(QObject* parent, WallClock clock)
    : IdleTime(parent), m_clock(clock ? std::move(clock) : [] { return std::chrono::system_clock::now(); }),
      m_x11(std::make_unique<X11>())
{
    QDBusConnection system = QDBusConnection::systemBus();
    // Without a system bus only the X source is left, and the logind values stay unset.
    if (!system.isConnected())
        return;
    QString id = qEnvironmentVariable("XDG_SESSION_ID");
    // "auto" asks logind for the session of the calling process.
    if (id.isEmpty())
        id = QStringLiteral("auto");
    QDBusMessage call = QDBusMessage::createMethodCall(
        login1, login1Path, QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSession"));
    call << id;
    // The watcher is parented to this object, so it goes with it if no reply ever comes; after a
    // reply, deleteLater frees it.
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (!reply.isError())
            watchSession(reply.value().path());
        w->deleteLater();
    });
}

LinuxIdleTime::~LinuxIdleTime() = default;

void LinuxIdleTime::watchSession(const QString& path)
{
    QDBusConnection system = QDBusConnection::systemBus();
    // The subscription comes before the one-off GetAll, so changes after the snapshot keep the
    // cached values current.
    system.connect(login1, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                   SLOT(onSessionProperties(QString, QVariantMap, QStringList)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(login1, path, propertiesInterface, QStringLiteral("GetAll"));
    call << sessionInterface;
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QVariantMap> reply = *w;
        if (!reply.isError())
            apply(reply.value());
        w->deleteLater();
    });
}

void LinuxIdleTime::onSessionProperties(const QString& interface, const QVariantMap& changed,
                                        const QStringList&)
{
    // PropertiesChanged fires for every interface of the session object, and only the session
    // interface carries the idle hints. Invalidated names are ignored, so a cached value stays
    // until it is replaced.
    if (interface == sessionInterface)
        apply(changed);
}

void LinuxIdleTime::apply(const QVariantMap& properties)
{
    // Only the properties present are updated; a change map holding one of them leaves the other
    // cached value as it was.
    if (auto it = properties.find(QStringLiteral("IdleHint")); it != properties.end())
        m_idleHint = it->toBool();
    if (auto it = properties.find(QStringLiteral("IdleSinceHint")); it != properties.end())
        m_idleSinceMicros = it->toULongLong();
}

std::optional<double> LinuxIdleTime::screensaverSeconds()
{
    return m_x11->query();
}

std::optional<double> LinuxIdleTime::logindSeconds() const
{
    if (!m_idleHint)
        return std::nullopt;
    // Not idle, or no usable start time, counts as zero seconds idle rather than unknown.
    if (!*m_idleHint || !m_idleSinceMicros || *m_idleSinceMicros == 0)
        return 0.0;
    // IdleSinceHint is in microseconds since the Unix epoch: with now at 1000.0 s and a hint of
    // 940000000 µs, the result is 60 seconds. max keeps a hint ahead of the clock from giving a
    // negative result.
    const double now = std::chrono::duration<double>(m_clock().time_since_epoch()).count();
    return std::max(0.0, now - double(*m_idleSinceMicros) / 1e6);
}

std::optional<double> LinuxIdleTime::idleSeconds()
{
    // Any X answer wins, including 0.
    if (const std::optional<double> x = screensaverSeconds())
        return x;
    return logindSeconds();
}
