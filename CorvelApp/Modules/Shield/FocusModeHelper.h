#pragma once

#include "Platform/DndSwitch.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// How long a set-up waits for a switch to appear: a check every `every`
// seconds, `total` seconds at most.
struct DndSetupWait {
    double every = 2;
    double total = 90;
};

// Do Not Disturb for focus sessions, through the desktop's own switch
// (DndSwitch): checks that there is one, turns it on and off, and remembers
// whether this app turned it on, so that it only turns off what it turned on.
// Do Not Disturb the user turned on themselves stays theirs: it is neither
// taken over nor turned off. Where the server offers no switch, set-up opens
// the desktop's notification settings and waits a while for one to appear.
// GUI thread.
class FocusModeHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The blocking engine makes its helper.")
    Q_PROPERTY(State state READ state NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool showManual READ showManual WRITE setShowManual NOTIFY showManualChanged FINAL)
public:
    // failed: the last operation failed (message() says how); off: nothing
    // checked yet, or silencing was turned off; unknown: a check runs; ready:
    // the desktop has a switch; missing: it has none (or the set-up's wait
    // ran out); settingUp: the set-up runs.
    enum class State { failed, off, unknown, ready, missing, settingUp };
    Q_ENUM(State)

    // Waits the given seconds; a sleep of the event loop by default.
    using Pause = std::function<QCoro::Task<>(double seconds)>;
    using SetupWait = DndSetupWait;

    explicit FocusModeHelper(DndSwitch& dnd, Pause pause = {}, SetupWait wait = {}, QObject* parent = nullptr);

    State state() const { return m_state; }
    // The failure's sentence; empty unless failed.
    QString message() const { return m_message; }
    bool showManual() const { return m_showManual; }
    void setShowManual(bool show);

    // The names of the settings the book keeps for the switch's two directions.
    QString onName = QStringLiteral("Quelby Focus On");
    QString offName = QStringLiteral("Quelby Focus Off");
    // Do Not Disturb is on because this helper turned it on.
    bool owned = false;
    // Told each change of `owned`.
    std::function<void(bool)> onOwnedChange;

    DndSwitch& dnd() { return m_dnd; }
    // A turn-on is under way: Do Not Disturb may be on once it ends.
    bool turningOn() const { return m_turningOn; }

    // Checks whether the desktop has a switch.
    QCoro::Task<> refresh();
    // Turns Do Not Disturb on and owns it, unless it is on already (the user's).
    QCoro::Task<> engage();
    // Turns it off when this helper turned it on.
    QCoro::Task<> release();
    // Silencing was turned off: back to the resting display.
    void turnedOff();
    // Opens the desktop's notification settings and waits for a switch.
    QCoro::Task<> setUp();

    static QString onFailure(int code);
    static QString offFailure(int code);

Q_SIGNALS:
    void stateChanged();
    void showManualChanged();

private:
    void setState(State state, const QString& message = {});
    void setOwned(bool owned);

    DndSwitch& m_dnd;
    Pause m_pause;
    SetupWait m_wait;
    State m_state = State::off;
    QString m_message;
    bool m_showManual = false;
    bool m_turningOn = false;
};
