#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

// Whether the displays are powered down (blanked by power saving).
class DisplayPower : public QObject {
    Q_OBJECT
public:
    enum class State { unknown, on, off };

    using QObject::QObject;
    ~DisplayPower() override = default;

    virtual State state() const = 0;

Q_SIGNALS:
    void stateChanged(DisplayPower::State state);
};

// Driven by hand: demonstration runs and tests.
class DemoDisplayPower final : public DisplayPower {
    Q_OBJECT
public:
    using DisplayPower::DisplayPower;

    State state() const override { return m_state; }
    void setState(State state)
    {
        m_state = state;
        Q_EMIT stateChanged(state);
    }

private:
    State m_state = State::unknown;
};

// DPMS of an X server, on a connection of its own. DPMS sends no events, so
// the level is asked for on start and then every pollInterval on a very coarse
// timer (its wake-ups fold into others'; the timer dies with the object), and
// whenever refresh() is called. The question is answered on the connection's
// socket: nothing waits. On is on, standby, suspend and off are off, and DPMS
// switched off counts as on (the displays never sleep).
class DpmsDisplayPower final : public DisplayPower {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds pollInterval{30};

    // Connects to `display` (":1"); an empty name means no X server.
    explicit DpmsDisplayPower(const QByteArray& display, QObject* parent = nullptr);
    ~DpmsDisplayPower() override;

    // Whether the server has DPMS and is still there.
    bool available() const { return m_connection != nullptr && m_reason.isEmpty(); }
    // Why not, for diagnostics; empty when available.
    QString unavailableReason() const { return m_reason; }
    State state() const override { return m_state; }

    // Asks for the level now; stateChanged follows when it changed.
    void refresh();

private:
    void readAnswers();
    void lose(const QString& reason);
    void apply(State state);

    xcb_connection_t* m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_poll{this};
    QString m_reason;
    std::optional<unsigned int> m_asked; // the sequence of the question in flight
    bool m_askAgain = false;
    State m_state = State::unknown;
};

// The compositor's power-save mode where GNOME's Mutter exports it on the
// session bus; where it does not (no session bus, or no Mutter on it) DPMS of
// the X server, when there is one. Unknown, and silent, without either.
class LinuxDisplayPower final : public DisplayPower {
    Q_OBJECT
public:
    // The X server is the one DISPLAY names.
    explicit LinuxDisplayPower(QObject* parent = nullptr);
    LinuxDisplayPower(const QByteArray& x11Display, QObject* parent);

    State state() const override { return m_state; }

private Q_SLOTS:
    void onProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void useDpms();
    void applyMode(int mode);
    void apply(State state);

    QByteArray m_x11Display;
    DpmsDisplayPower* m_dpms = nullptr;
    State m_state = State::unknown;
};
