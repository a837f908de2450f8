#pragma once

#include <QObject>
#include <QString>

// Whether the user's screen is locked now. Read without waiting: the answer
// is the last one the session reported, `unknown` until it has reported one
// or where nothing can tell.
class ScreenLock : public QObject {
    Q_OBJECT
public:
    enum class State { unknown, unlocked, locked };

    using QObject::QObject;
    ~ScreenLock() override = default;

    virtual State state() const = 0;
    // Only a reported lock counts: an unknown state reads as unlocked, as a
    // session that says nothing about its lock has none the app can see.
    bool isLocked() const { return state() == State::locked; }
    // Why the state is unknown, for the user; empty otherwise.
    virtual QString reason() const { return {}; }

Q_SIGNALS:
    void stateChanged();
};

// Set by hand: demonstration runs and tests.
class ManualScreenLock final : public ScreenLock {
    Q_OBJECT
public:
    using ScreenLock::ScreenLock;
    State state() const override { return m_state; }
    void setState(State state)
    {
        if (state == m_state)
            return;
        m_state = state;
        Q_EMIT stateChanged();
    }

private:
    State m_state = State::unknown;
};

// logind on the system bus: the session of XDG_SESSION_ID (else the caller's,
// "auto") and its LockedHint, read once and then followed through its
// property changes and its Lock and Unlock signals. Without a system bus or
// logind the state stays unknown and reason() says so.
class LogindScreenLock final : public ScreenLock {
    Q_OBJECT
public:
    explicit LogindScreenLock(QObject* parent = nullptr);

    State state() const override { return m_state; }
    QString reason() const override { return m_reason; }

private Q_SLOTS:
    void onLock();
    void onUnlock();
    void onProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void watch(const QString& path);
    void setState(State state);

    State m_state = State::unknown;
    QString m_reason;
};
