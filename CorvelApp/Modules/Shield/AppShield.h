#pragma once

#include "Modules/Shield/AppControl.h"
#include "Modules/Shield/ShieldBook.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// Keeps blocked apps away while lists apply: an app that comes forward and
// that the lists block is hidden and, 0.3 s later, the app the user was
// using before comes back (with none, the window manager keeps the focus
// where it put it). Under a list that quits, the third attempt within ten
// seconds asks the app to quit; it is hidden all the same, so an app that
// asks to save or refuses never stays in front. The engine hears of a block
// at most once every 20 seconds per app. GUI thread.
class AppShield : public QObject {
    Q_OBJECT
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;
    // Runs the step after the delay in seconds, on the GUI thread.
    using Delay = std::function<void(double seconds, std::function<void()> step)>;

    AppShield(AppControlling& control, AppActivations& center, Clock clock, Delay delay,
              std::optional<QString> own, QObject* parent = nullptr);

    // The lists that apply now; the engine sets them before each start().
    std::vector<ShieldRule> rules;
    // The grace test by app id; the engine installs its allowances.
    std::function<bool(const QString& bundle)> isAllowed = [](const QString&) { return false; };
    // Told of a block, at most once every 20 s per app.
    std::function<void(const ShieldApp& app, const ShieldRule& rule)> onBlock;
    // Told the id of every app that comes forward.
    std::function<void(const std::optional<QString>& bundle)> onFront;

    // Follows the apps that come forward and decides about the one in front;
    // nothing when already following.
    void start();
    // Stops following and forgets the attempts (not the alert times).
    void stop();
    // Decides about an app that came forward.
    void handle(const ShieldApp& app);

    bool isObserving() const { return m_observing; }
    const std::optional<QString>& lastAllowed() const { return m_lastAllowed; }

private:
    void allowed(const ShieldApp& app);
    void hideAndReturn(const ShieldApp& app);

    AppControlling& m_control;
    AppActivations& m_center;
    Clock m_clock;
    Delay m_delay;
    std::optional<QString> m_own;
    QList<QMetaObject::Connection> m_tokens;
    QHash<QString, QList<TimePoint>> m_hits;
    QHash<QString, TimePoint> m_lastAlert;
    std::optional<QString> m_lastAllowed;
    bool m_observing = false;
};
