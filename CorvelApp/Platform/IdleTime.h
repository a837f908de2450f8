#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// How long the user has left the keyboard and pointer alone.
class IdleTime : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~IdleTime() override = default;

    // Seconds since the user's last input; none when this desktop cannot tell.
    virtual std::optional<double> idleSeconds() = 0;
};

// Set by hand: demonstration runs and tests.
class ManualIdleTime final : public IdleTime {
    Q_OBJECT
public:
    using IdleTime::IdleTime;
    std::optional<double> idleSeconds() override { return m_seconds; }
    void set(std::optional<double> seconds) { m_seconds = seconds; }

private:
    std::optional<double> m_seconds;
};

// The X screensaver extension's time since the last input on the display
// ($DISPLAY, on a connection of its own), else logind's idle hint for the
// session (its IdleSinceHint while IdleHint is set, 0 otherwise), else nothing.
class LinuxIdleTime final : public IdleTime {
    Q_OBJECT
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    explicit LinuxIdleTime(QObject* parent = nullptr, WallClock clock = {});
    ~LinuxIdleTime() override;

    std::optional<double> idleSeconds() override;

    // What the X server answered last; none without a display or the extension.
    std::optional<double> screensaverSeconds();
    // What logind said last; none until it answered.
    std::optional<double> logindSeconds() const;

private Q_SLOTS:
    void onSessionProperties(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    struct X11;
    void watchSession(const QString& path);
    void apply(const QVariantMap& properties);

    WallClock m_clock;
    std::unique_ptr<X11> m_x11;
    std::optional<bool> m_idleHint;
    std::optional<qulonglong> m_idleSinceMicros; // CLOCK_REALTIME
};
