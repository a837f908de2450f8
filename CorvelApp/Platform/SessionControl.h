#pragma once

#include <QObject>
#include <QString>

#include <functional>

// What the login manager does for the user's session: hold the machine
// awake, lock the screen and set a backlight without special rights.
class SessionControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SessionControl() override = default;

    // Asks to keep the machine from idling and sleeping; `answer` tells, once
    // and later, whether the hold was granted. A granted hold lasts until
    // releaseAwake() or the end of this object.
    virtual void holdAwake(std::function<void(bool granted)> answer) = 0;
    virtual void releaseAwake() = 0;
    virtual bool holdsAwake() const = 0;
    virtual void lockScreen() = 0;
    // Sets the raw level of the backlight device `name` (of class "backlight").
    virtual void setBrightness(const QString& name, quint32 level) = 0;
};

// Driven by hand: demonstration runs and tests; records what it was asked.
class DemoSessionControl final : public SessionControl {
    Q_OBJECT
public:
    using SessionControl::SessionControl;
    void holdAwake(std::function<void(bool granted)> answer) override;
    void releaseAwake() override { m_holds = false; }
    bool holdsAwake() const override { return m_holds; }
    void lockScreen() override { ++m_locks; }
    void setBrightness(const QString& name, quint32 level) override
    {
        m_brightness.append(name + QLatin1Char('=') + QString::number(level));
    }

    bool grants = true;
    int locks() const { return m_locks; }
    const QStringList& brightness() const { return m_brightness; }

private:
    bool m_holds = false;
    int m_locks = 0;
    QStringList m_brightness;
};

// logind on the system bus: an "idle:sleep" inhibitor whose descriptor is
// held while on, the session's Lock and SetBrightness. The session is the
// one of XDG_SESSION_ID, else the caller's ("auto"). Without logind nothing
// is granted and the rest does nothing.
class LogindSessionControl final : public SessionControl {
    Q_OBJECT
public:
    explicit LogindSessionControl(QObject* parent = nullptr);
    ~LogindSessionControl() override;

    void holdAwake(std::function<void(bool granted)> answer) override;
    void releaseAwake() override;
    bool holdsAwake() const override { return m_fd >= 0; }
    void lockScreen() override;
    void setBrightness(const QString& name, quint32 level) override;

private:
    void callSession(const QString& method, const QVariantList& arguments);

    int m_fd = -1;
    int m_generation = 0; // a release drops a hold still being asked for
};
