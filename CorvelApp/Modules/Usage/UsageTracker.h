#pragma once

#include "Base/QueuedWrites.h"
#include "Modules/Usage/UsageLedger.h"

#include <CorvelCore/Calendar.h>

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class SessionEvents;

// Measures, every 30 seconds, whether the user is at the machine and whether
// the panel is open, adds the time since its last look to the ledger and
// saves it. A gap over 90 seconds (a missed timer, an unreported sleep) and
// the time asleep count nothing. GUI thread only.
class UsageTracker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the usage tracker.")
    // Bumped at every change of the ledger, for views that redraw from it.
    Q_PROPERTY(int revision READ revision NOTIFY ledgerChanged FINAL)
public:
    using Clock = std::function<corvel::SysTime()>;

    // The ledger is `seed` when given (as it is), else the store's file
    // (pruned at `now`), else empty. Without a store nothing is written.
    UsageTracker(std::optional<UsageStore> store, corvel::Calendar calendar, std::optional<UsageLedger> seed,
                 corvel::SysTime now, QObject* parent = nullptr);
    ~UsageTracker() override;

    const UsageLedger& ledger() const { return m_ledger; }
    int revision() const { return m_revision; }
    const corvel::Calendar& calendar() const { return m_calendar; }
    const std::optional<UsageStore>& store() const { return m_store; }
    // How the file read at creation went; `fresh` without a store.
    UsageStore::Status loadStatus() const { return m_loadStatus; }

    // Probes: seconds since the user's last input (none: unknown, which counts
    // as away) and whether the panel is open now (false until set).
    std::function<std::optional<double>()> idleSeconds = [] { return std::optional<double>(); };
    std::function<bool()> corvelOpen = [] { return false; };
    // After every sample that found time passing.
    std::function<void()> onSample;
    // An interval counted as active.
    std::function<void(corvel::SysTime, corvel::SysTime)> onActive;
    // The first active sample of each day (of this run).
    std::function<void()> onFirstActivityToday;
    // The time source of start(), the timer and wakes.
    Clock clock = [] { return std::chrono::system_clock::now(); };

    // Samples every 30 seconds from now on; a wake reported by `session`
    // starts the next interval at the wake. Once only.
    void start(SessionEvents* session = nullptr);
    bool started() const { return m_timer.isActive(); }
    // One look: `idle` and `open` override the probes when given.
    void sample(corvel::SysTime now, std::optional<double> idle = std::nullopt,
                std::optional<bool> open = std::nullopt);
    // The last look, as the app quits: the time is counted, saved and passed
    // to onActive as by sample(), but nothing is set off (no first activity,
    // no onSample), since nobody would see what it starts. Sampling ends.
    void finalSample(corvel::SysTime now);
    std::optional<corvel::SysTime> lastSample() const { return m_lastSample; }
    // Waits for the saves asked for so far (each sample's save is made off the GUI thread).
    void flush();

    static constexpr double interval = 30;
    static constexpr double longestGap = 90;
    static constexpr double idleLimit = 120;

Q_SIGNALS:
    void ledgerChanged();

private:
    void look(corvel::SysTime now, std::optional<double> idle, std::optional<bool> open, bool triggers);

    std::optional<UsageStore> m_store;
    corvel::Calendar m_calendar;
    UsageLedger m_ledger;
    UsageStore::Status m_loadStatus = UsageStore::Status::fresh;
    std::optional<std::string> m_firstActivityDay;
    std::optional<corvel::SysTime> m_lastSample;
    QTimer m_timer;
    int m_revision = 0;
    QueuedWrites m_writes;
};

// Decides after each sample whether the signed-in account's recent usage is
// due for upload, and holds the account's own figures from the service.
class UsageSync : public QObject {
    Q_OBJECT
public:
    // The account service's figures.
    struct ServerUsage {
        struct Day {
            std::string date;
            int credits = 0;
            int steps = 0;
            bool operator==(const Day&) const = default;
        };
        std::vector<Day> days;
        int creditsWeek = 0;
        int stepsWeek = 0;
        static ServerUsage demo() { return {{}, 940, 61}; }
        bool operator==(const ServerUsage&) const = default;
    };
    // Where the account service lives ($QUELBY_API when set).
    struct Api {
        QString base;
        static Api standard();
    };
    using Payload = std::map<std::string, int>;
    // One upload attempt of `payload`; calls `done` once it is over, however it went.
    using Attempt = std::function<void(const Payload& payload, std::function<void()> done)>;
    using Clock = std::function<corvel::SysTime()>;

    // Takes over the tracker's onSample. A demonstration account gets the demo figures.
    UsageSync(bool demoAccount, std::function<bool()> signedIn, UsageTracker& tracker, Api api,
              QObject* parent = nullptr);

    const std::optional<ServerUsage>& server() const { return m_server; }
    bool serverFailed() const { return m_serverFailed; }
    const Api& api() const { return m_api; }
    bool uploading() const { return m_uploading; }
    corvel::SysTime nextAttempt() const { return m_nextAttempt; }
    const Payload& lastSent() const { return m_lastSent; }

    // What an attempt does. The service defines no usage upload yet, so by
    // default an attempt sends nothing and ends at once.
    Attempt attempt = [](const Payload&, std::function<void()> done) { done(); };
    Clock clock = [] { return std::chrono::system_clock::now(); };

    // Attempts an upload when a live account is signed in, none is under way,
    // the last one is 300 seconds past and the payload is new and not empty.
    void uploadIfDue(corvel::SysTime now);

private:
    bool m_demo;
    std::function<bool()> m_signedIn;
    UsageTracker& m_tracker;
    Api m_api;
    std::optional<ServerUsage> m_server;
    bool m_serverFailed = false;
    corvel::SysTime m_nextAttempt = corvel::SysTime::min();
    Payload m_lastSent;
    bool m_uploading = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
