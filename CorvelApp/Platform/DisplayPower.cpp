/*
 * Reports display power from one of two sources. LinuxDisplayPower first subscribes to Mutter's
 * PropertiesChanged and asks for PowerSaveMode asynchronously; with no session bus, or when the
 * Get fails, it builds a DpmsDisplayPower and forwards that object's stateChanged.
 * DpmsDisplayPower keeps at most one DPMSInfo request in flight, identified by its sequence
 * number. It reads the reply when the xcb socket becomes readable and asks again on a timer or
 * through refresh(). Both classes emit stateChanged only when the state actually differs, and
 * lose() moves DPMS to unknown for good.
 */
#include "Platform/DisplayPower.h"

#include "Platform/X11Display.h"
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <xcb/dpms.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> // xcb_poll_for_reply

#include <cstdlib>

namespace {

// The service name is also the interface name passed to Properties.Get.
const QString mutter = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString mutterPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString powerSaveMode = QStringLiteral("PowerSaveMode");

} // namespace

DpmsDisplayPower::DpmsDisplayPower(const QByteArray& display, QObject* parent) : DisplayPower(parent)
{
    const X11Display x11 = X11Display::open(display);
    m_connection = x11.connection;
    // With no connection, m_connection stays null, so available() is false from then on.
    if (!m_connection) {
        lose(x11.reason);
        return;
    }
    const xcb_query_extension_reply_t* dpms = xcb_get_extension_data(m_connection, &xcb_dpms_id);
    if (!dpms || !dpms->present) {
        lose(QStringLiteral("The X server has no DPMS extension."));
        return;
    }
    // Replies are read only when the xcb socket becomes readable, so nothing here blocks.
    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DpmsDisplayPower::readAnswers);
    m_poll.setTimerType(Qt::VeryCoarseTimer);
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &DpmsDisplayPower::refresh);
    m_poll.start();
    // The first question goes out at once rather than after the first 30-second tick.
    refresh();
}

DpmsDisplayPower::~DpmsDisplayPower()
{
    // The notifier goes first, so it never watches a descriptor that xcb_disconnect has closed.
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void DpmsDisplayPower::refresh()
{
    if (!available())
        return;
    if (m_asked) {
        // The answer in flight may predate what the caller knows of.
        m_askAgain = true;
        return;
    }
    // Only the sequence is kept; readAnswers matches the reply by it.
    m_asked = xcb_dpms_info(m_connection).sequence;
    // Without a flush, the request could sit in xcb's buffer, and no answer would wake the
    // notifier.
    xcb_flush(m_connection);
}

void DpmsDisplayPower::readAnswers()
{
    if (!available())
        return;
    // Nothing is selected; what comes as an event is an error to drop.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
        std::free(event);
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // A zero result means the reply is still pending; m_asked is kept, and the next readable
    // wake-up tries again.
    if (m_asked && xcb_poll_for_reply(m_connection, *m_asked, &reply, &error)) {
        m_asked.reset();
        if (const auto* info = static_cast<const xcb_dpms_info_reply_t*>(reply)) {
            // state is DPMS enabled: enabled at standby gives off, while disabled gives on
            // whatever power_level says.
            const bool sleeping = info->state && info->power_level != XCB_DPMS_DPMS_MODE_ON;
            apply(sleeping ? State::off : State::on);
        }
        std::free(reply);
        // An X error leaves the state as it was; the question is simply cleared.
        std::free(error);
        // A refresh that came while the question was in flight is honoured now, as a fresh
        // question.
        if (m_askAgain) {
            m_askAgain = false;
            refresh();
        }
    }
    // Checked last, so a reply that arrived before the connection broke is still applied.
    if (xcb_connection_has_error(m_connection))
        lose(QStringLiteral("The connection to the X server was lost."));
}

void DpmsDisplayPower::lose(const QString& reason)
{
    // A non-empty reason makes available() false, so refresh and readAnswers become no-ops.
    m_reason = reason;
    m_poll.stop();
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_asked.reset();
    apply(State::unknown);
}

void DpmsDisplayPower::apply(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

LinuxDisplayPower::LinuxDisplayPower(QObject* parent) : LinuxDisplayPower(qgetenv("DISPLAY"), parent) {}

LinuxDisplayPower::LinuxDisplayPower(const QByteArray& x11Display, QObject* parent)
    : DisplayPower(parent), m_x11Display(x11Display)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        useDpms();
        return;
    }
    // The subscription comes before Get, so a change made while Get is pending is not missed.
    bus.connect(mutter, mutterPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                SLOT(onProperties(QString, QVariantMap, QStringList)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(mutter, mutterPath, propertiesInterface, QStringLiteral("Get"));
    call << mutter << powerSaveMode;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QDBusVariant> reply = *w;
        // A Get error falls back to DPMS; after that, onProperties ignores Mutter altogether.
        if (reply.isError())
            useDpms(); // no Mutter on this bus
        else
            applyMode(reply.value().variant().toInt());
        w->deleteLater();
    });
}

void LinuxDisplayPower::useDpms()
{
    auto* dpms = new DpmsDisplayPower(m_x11Display, this);
    // An unusable DPMS is deleted, and the state stays unknown with no signal.
    if (!dpms->available()) {
        delete dpms;
        return;
    }
    m_dpms = dpms;
    connect(m_dpms, &DisplayPower::stateChanged, this, &LinuxDisplayPower::apply);
    // The DPMS object has only just sent its first question, so this adopts whatever it holds,
    // often unknown.
    apply(m_dpms->state());
}

void LinuxDisplayPower::onProperties(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    // Once DPMS stands in it alone speaks: two sources would contradict each other.
    if (interface != mutter || m_dpms)
        return;
    // A change of other properties lacks the key and leaves the state alone.
    if (auto it = changed.find(powerSaveMode); it != changed.end())
        applyMode(it->toInt());
}

// 0 is on; 1 to 3 are standby, suspend and off; anything else is unknown.
void LinuxDisplayPower::applyMode(int mode)
{
    State state = State::unknown;
    // For example, mode 2 gives off, mode 0 gives on, and mode 4 or -1 gives unknown.
    if (mode == 0)
        state = State::on;
    else if (mode >= 1 && mode <= 3)
        state = State::off;
    apply(state);
}

void LinuxDisplayPower::apply(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}
