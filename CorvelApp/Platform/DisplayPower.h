#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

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

// The compositor's power-save mode where GNOME's Mutter exports it on the
// session bus. X11 DPMS is not read (the xcb DPMS library is not part of the
// build), so on other desktops the state stays unknown and nothing is reported.
class LinuxDisplayPower final : public DisplayPower {
    Q_OBJECT
public:
    explicit LinuxDisplayPower(QObject* parent = nullptr);

    State state() const override { return m_state; }

private Q_SLOTS:
    void onProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void applyMode(int mode);

    State m_state = State::unknown;
};
