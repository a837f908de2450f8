#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Sleep, lock and fast-user-switch changes of the desktop session. Each signal
// reports a transition; a source may repeat a state it already reported.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SessionEvents() override = default;

    // False when the source cannot report anything (no system bus, no session).
    virtual bool isAvailable() const = 0;

Q_SIGNALS:
    // true just before the machine sleeps, false once it has woken up.
    void sleepChanged(bool asleep);
    void lockedChanged(bool locked);
    // false while another session owns the seat.
    void activeChanged(bool active);
};

// Driven by hand: demonstration runs and tests.
class DemoSessionEvents final : public SessionEvents {
    Q_OBJECT
public:
    using SessionEvents::SessionEvents;

    bool isAvailable() const override { return true; }

    void setAsleep(bool asleep) { Q_EMIT sleepChanged(asleep); }
    void setLocked(bool locked) { Q_EMIT lockedChanged(locked); }
    void setActive(bool active) { Q_EMIT activeChanged(active); }
};

// logind on the system bus (PrepareForSleep; the session's Lock, Unlock,
// LockedHint and Active) and the screensaver on the session bus (ActiveChanged).
// Without a bus it stays silent.
class LinuxSessionEvents final : public SessionEvents {
    Q_OBJECT
public:
    explicit LinuxSessionEvents(QObject* parent = nullptr);

    bool isAvailable() const override { return m_available; }

private Q_SLOTS:
    void onPrepareForSleep(bool start);
    void onSessionLock();
    void onSessionUnlock();
    void onSessionProperties(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);
    void onScreenSaverActive(bool active);

private:
    void watchSession(const QDBusObjectPath& path);
    void applySessionProperties(const QVariantMap& properties);
    void setLogindLocked(bool locked);
    void publishLocked();

    bool m_available = false;
    bool m_logindLocked = false;
    bool m_screenSaverActive = false;
    bool m_locked = false;
    bool m_active = true;
};
