/*
 * Drives the desktop's Do Not Disturb switch through DndSwitch in coroutines. It keeps the
 * displayed State with its message, whether the manual hint shows, and `owned`, which records
 * whether this helper turned the switch on. Each coroutine re-checks a QPointer to itself after
 * every await and ends quietly if the helper was destroyed while the switch or the pause was
 * pending. engage turns the switch on only when it is off or already owned, and release turns it
 * off only when owned. setUp opens the settings and probes repeatedly until a switch shows or the
 * wait runs out.
 */
#include "Modules/Shield/FocusModeHelper.h"

#include <QCoroTimer>
#include <QPointer>

#include <chrono>

namespace {

// Out here: this compiler cannot take a string literal into a coroutine's frame.
QString noSettings()
{
    return QStringLiteral("There are no notification settings to open here.");
}

} // namespace

FocusModeHelper::FocusModeHelper(DndSwitch& dnd, Pause pause, SetupWait wait, QObject* parent)
    : QObject(parent), m_dnd(dnd), m_pause(std::move(pause)), m_wait(wait)
{
    // With no pause given, the default sleeps on the event loop, and the seconds are cut down to
    // whole milliseconds.
    if (!m_pause)
        m_pause = [](double seconds) -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(qint64(seconds * 1000)));
        };
}

QString FocusModeHelper::onFailure(int code)
{
    return QStringLiteral("Do Not Disturb did not turn on (code %1). Only Quelby alerts are paused.").arg(code);
}

QString FocusModeHelper::offFailure(int code)
{
    return QStringLiteral("Do Not Disturb did not turn off (code %1). Turn Do Not Disturb off in your "
                          "notification settings.")
        .arg(code);
}

void FocusModeHelper::setState(State state, const QString& message)
{
    if (m_state == state && m_message == message)
        return;
    m_state = state;
    m_message = message;
    Q_EMIT stateChanged();
}

void FocusModeHelper::setShowManual(bool show)
{
    if (m_showManual == show)
        return;
    m_showManual = show;
    Q_EMIT showManualChanged();
}

void FocusModeHelper::setOwned(bool value)
{
    if (owned == value)
        return;
    owned = value;
    if (onOwnedChange)
        onOwnedChange(value);
}

QCoro::Task<> FocusModeHelper::refresh()
{
    QPointer<FocusModeHelper> self(this);
    setState(State::unknown);
    const DndSwitch::Status status = co_await m_dnd.probe();
    if (!self)
        co_return;
    setState(status.kind == DndSwitch::Kind::none ? State::missing : State::ready);
}

QCoro::Task<> FocusModeHelper::engage()
{
    QPointer<FocusModeHelper> self(this);
    const DndSwitch::Status status = co_await m_dnd.probe();
    if (!self)
        co_return;
    if (status.kind == DndSwitch::Kind::none) {
        setState(State::missing);
        co_return;
    }
    // A running set-up keeps its settingUp state; only setUp itself ends it.
    if (m_state != State::settingUp)
        setState(State::ready);
    // On already, and not by us: it is the user's, and stays theirs.
    if (status.on && !owned)
        co_return;
    // Stays true while turnOn is pending, so callers know Do Not Disturb may come on once it
    // answers.
    m_turningOn = true;
    const int code = co_await m_dnd.turnOn();
    if (!self)
        co_return;
    m_turningOn = false;
    if (code != 0) {
        setState(State::failed, onFailure(code));
        co_return;
    }
    setOwned(true);
}

QCoro::Task<> FocusModeHelper::release()
{
    // Without ownership there is nothing to undo, and a switch the user turned on is left alone.
    if (!owned)
        co_return;
    QPointer<FocusModeHelper> self(this);
    const int code = co_await m_dnd.turnOff();
    if (!self)
        co_return;
    if (code != 0) {
        setState(State::failed, offFailure(code));
        co_return;
    }
    setOwned(false);
}

void FocusModeHelper::turnedOff()
{
    if (m_state != State::settingUp)
        setState(State::off);
    setShowManual(false);
}

QCoro::Task<> FocusModeHelper::setUp()
{
    if (m_state == State::settingUp)
        co_return;
    QPointer<FocusModeHelper> self(this);
    setState(State::settingUp);
    setShowManual(false);
    if (!m_dnd.openSettings()) {
        setState(State::failed, noSettings());
        setShowManual(true);
        co_return;
    }
    // With the defaults every 2 and total 90, probes run at about 0, 2, ..., 90 s; after the pause
    // that follows the probe at 90 s, the state becomes missing, about 92 s in.
    for (double waited = 0;;) {
        const DndSwitch::Status status = co_await m_dnd.probe();
        if (!self)
            co_return;
        if (status.kind != DndSwitch::Kind::none) {
            setState(State::ready);
            co_return;
        }
        co_await m_pause(m_wait.every);
        if (!self)
            co_return;
        if (waited >= m_wait.total) {
            setState(State::missing);
            setShowManual(true);
            co_return;
        }
        waited += m_wait.every;
    }
}
