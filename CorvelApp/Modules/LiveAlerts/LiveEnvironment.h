#pragma once

#include "Modules/LiveAlerts/LiveRecords.h"

#include <CorvelCore/Calendar.h>

#include <QMetaObject>
#include <QObject>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

class PowerGate;

// What the desktop's network service last said of the network: reachable
// or not, and whether it is metered (constrained).
class NetworkWatch : public QObject {
    Q_OBJECT
public:
    struct Path {
        bool satisfied = true;
        bool constrained = false;
    };

    using QObject::QObject;

    // Follows the desktop's network information; nothing when already
    // following or when no backend is available.
    void start();
    // Stops following; the last path is kept.
    void stop();
    bool monitoring() const { return m_monitoring; }

    // False only when a path is known and nothing is reachable.
    bool satisfied() const;
    // True when a path is known and it is metered.
    bool constrained() const;
    // A reading of the path (the network information, or a test).
    void report(Path path);

private:
    mutable std::mutex m_lock;
    std::optional<Path> m_path;
    bool m_monitoring = false;
    QList<QMetaObject::Connection> m_connections;
};

// Every fact the live-alert centre reads of the system, as replaceable
// functions, so it runs under a fake clock with fixed jitter in tests. All
// are called on the GUI thread.
struct LiveEnvironment {
    std::function<LiveTime()> now = [] { return std::chrono::system_clock::now(); };
    corvel::Calendar calendar = corvel::Calendar::current();
    std::function<bool()> awake = [] { return true; };
    std::function<double()> idleSeconds = [] { return 0.0; };
    std::function<bool()> lowPower = [] { return false; };
    std::function<std::optional<int>()> batteryPercent = [] { return std::optional<int>(); };
    std::function<bool()> thermalHot = [] { return false; };
    std::function<bool()> networkOK = [] { return true; };
    std::function<bool()> networkConstrained = [] { return false; };
    std::function<bool()> focusing = [] { return false; };
    std::function<bool()> micOn = [] { return false; };
    // A number in the closed range [low, high].
    std::function<double(double low, double high)> jitter;
    std::function<void(const QString&)> log = [](const QString&) {};

    // The system's: the power gate (none: always awake, never low power),
    // the idle time (none: never idle), the network watch, the kernel's
    // thermal zones, the current calendar, a randomly seeded generator and,
    // with CORVEL_DEBUG set, "LIVE ..." lines on standard output.
    static LiveEnvironment live(PowerGate* power, NetworkWatch& network,
                                std::function<std::optional<double>()> idleSeconds);

    // Hour × 60 + minute of `date` in this environment's calendar (0 ... 1439).
    int minutesOfDay(LiveTime date) const;

    // Whether a thermal zone under `root` (normally /sys/class/thermal) is at
    // or above its first passive, hot or critical trip point; no zones or no
    // such trip points mean the machine is not hot.
    static bool thermalHotIn(const std::filesystem::path& root);
};
