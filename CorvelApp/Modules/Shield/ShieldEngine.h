#pragma once

#include "Base/Published.h"
#include "Modules/Focus/FocusBook.h"
#include "Modules/Shield/AppControl.h"
#include "Modules/Shield/AppShield.h"
#include "Modules/Shield/FocusModeHelper.h"
#include "Modules/Shield/ShieldBook.h"
#include "Modules/Shield/ShieldStore.h"
#include "Modules/Shield/SiteShield.h"
#include "Platform/BrowserScripting.h"
#include "Platform/DndSwitch.h"

#include <CorvelCore/Calendar.h>

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class DayClock;
class FocusSession;
class PowerGate;

// The focus session as blocking sees it.
struct SessionInfo {
    bool running = false;
    bool deep = false;
    bool paused = false;

    static SessionInfo of(const std::optional<RunningFocus>& running);
    bool operator==(const SessionInfo&) const = default;
};

// One block: what was kept away, by which list, and why the list applied.
struct ShieldBlock {
    // deep: the deep-focus list during a deep session; schedule: any other case
    // (a list on its schedule, or any list the block-now switch applies).
    enum class Reason { deep, schedule };

    std::variant<ShieldApp, SiteBlock> target;
    ShieldRule rule;
    Reason reason = Reason::schedule;

    // The blocked app's id or the site's host: the key of allowances and alerts.
    QString key() const;
    // The app's name or the site's host.
    QString name() const;
    bool operator==(const ShieldBlock&) const = default;
};

// The one state object of app and site blocking: it keeps the lists (the
// book), works out which apply from the focus session, the block-now switch,
// the schedules and the clock, hands them to the app and site shields, counts
// blocks per day, grants the "Open anyway" allowances, turns Do Not Disturb
// on and off around focus sessions and says when sound cues must be quiet.
// Every change of the book goes through a command that edits a copy and
// publishes and saves it only when it differs. GUI thread.
class ShieldEngine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(bool muteSounds READ muteSounds NOTIFY muteSoundsChanged FINAL)
    Q_PROPERTY(bool deepActive READ deepActive NOTIFY deepActiveChanged FINAL)
    Q_PROPERTY(bool reviewed READ reviewed NOTIFY bookChanged FINAL)
    Q_PROPERTY(bool blockNow READ blockNow NOTIFY bookChanged FINAL)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeChanged FINAL)
    Q_PROPERTY(FocusModeHelper* notifications READ notificationsObject CONSTANT FINAL)
    Q_PROPERTY(QString demoVariant READ demoVariant CONSTANT FINAL)
    // "--shield-demo" was given (its word may be empty).
    Q_PROPERTY(bool demoGiven READ demoGiven CONSTANT FINAL)
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;
    // An allowance that lasts until the focus session ends.
    static constexpr TimePoint untilSessionEnds = TimePoint::max();

    // What the engine acts through. The control and the browsers' layer stay
    // with the engine; `center` (where apps come forward) outlives it.
    struct Drivers {
        std::shared_ptr<AppControlling> control;
        AppActivations* center = nullptr;
        std::unique_ptr<BrowserScripting> scripting;
        std::unique_ptr<DndSwitch> dnd;
    };
    struct Setup {
        std::unique_ptr<ShieldStore> store; // none: nothing is read or written
        Clock clock;                        // the system clock when empty
        // The shields' own clock (attempts and alert throttles); the system clock when empty.
        Clock shieldClock;
        std::optional<corvel::Calendar> calendar;
        std::function<bool()> awake;        // always awake when empty
        std::optional<QString> own;         // this app's id
        std::optional<ShieldBook> initial;  // a demonstration's book; the store is then not read
        // For the first-run book; the control's answer when empty.
        std::function<bool(const QString&)> isInstalled;
        AppShield::Delay delay;               // Qt timers when empty
        FocusModeHelper::Pause pause;         // the helper's own when empty
        FocusModeHelper::SetupWait setupWait; // the helper's wait for a switch
        std::optional<QString> demoVariant;   // the "--shield-demo" word of this run
    };

    ShieldEngine(Drivers drivers, Setup setup, QObject* parent = nullptr);
    ~ShieldEngine() override;

    // MARK: published state

    const ShieldBook& book() const { return m_book; }
    const std::vector<ShieldRule>& active() const { return m_active; }
    int activeCount() const { return int(m_active.size()); }
    bool deepActive() const { return m_deepActive; }
    const SessionInfo& session() const { return m_session; }
    // Each browser's last known consent; empty at start.
    const QHash<QString, AutomationState>& automation() const { return m_automation; }
    bool muteSounds() const { return m_muteSounds; }
    bool reviewed() const { return m_book.prefs.reviewed; }
    bool blockNow() const { return m_book.prefs.blockNow; }
    QString demoVariant() const { return m_demoVariant.value_or(QString()); }
    bool demoGiven() const { return m_demoVariant.has_value(); }
    bool isDemo() const { return m_demoVariant.has_value() || !m_store; }

    FocusModeHelper& notifications() { return *m_helper; }
    AppShield& apps() { return *m_apps; }
    SiteShield& sites() { return *m_sites; }
    AppControlling& control() { return *m_control; }
    BrowserScripting& scripting() { return *m_scripting; }
    ShieldStore* store() const { return m_store.get(); }
    TimePoint now() const { return m_clock(); }
    const corvel::Calendar& calendar() const { return m_calendar; }

    // MARK: wiring (each set once by the controller)

    std::function<void(const ShieldBlock&)> onBlock;
    std::function<void()> giveUpSession = [] {};

    // Follows the focus session, the power gate and the day clock (each may be
    // none: no sleep, no new days), and applies the lists at once. Once.
    void start(FocusSession& focus, PowerGate* power = nullptr, DayClock* day = nullptr);
    // The app quits: Do Not Disturb this app turned on is turned off, waiting a moment at most.
    void willQuit();

    // The "Open anyway" and "Open for 5 min" of a block alert.
    void openAnyway(const ShieldBlock& block);
    // Whether the key (an app id or a host) is let through now.
    bool isAllowed(const QString& key);

    // MARK: texts

    int blocksToday() const;
    // "Blocks 3 apps and 1 site", "Allows only 1 app", "Nothing on the list yet."
    static QString summary(const ShieldRule& rule);
    // The deep-focus list's summary; "No list chosen yet." without one.
    QString deepSummary() const;
    // Whether a block by `rule` now ends at its schedule's end: the schedule is
    // open and the list is not also held on by the block-now switch.
    bool endsWithSchedule(const ShieldRule& rule) const;

    // MARK: commands

    void save(const ShieldRule& rule, bool useForDeep);
    void deleteRule(const QUuid& id);
    Q_INVOKABLE void setBlockNow(bool on);
    Q_INVOKABLE void markReviewed();
    Q_INVOKABLE void setSilence(bool on);
    QCoro::Task<> refreshNotifications();
    QCoro::Task<> allowSiteBlocking();
    Q_INVOKABLE void turnOffSiteBlocking();
    QCoro::Task<> checkAutomation();

    // The schedule timer runs (awake, and some enabled list has a schedule).
    bool ticking() const { return m_tick != nullptr; }
    // Do Not Disturb work is under way or waiting.
    bool notificationsBusy() const { return m_working || !m_jobs.empty(); }

Q_SIGNALS:
    void bookChanged();
    void activeChanged();
    void deepActiveChanged();
    void sessionChanged();
    void automationChanged();
    void muteSoundsChanged();

private:
    using Job = std::function<QCoro::Task<>(FocusModeHelper& helper)>;

    FocusModeHelper* notificationsObject() { return m_helper.get(); }
    void begin(const SessionInfo& session);
    void sessionChanged(const SessionInfo& session);
    void recompute();
    void armTick();
    void report(const std::variant<ShieldApp, SiteBlock>& target, const ShieldRule& rule);
    // Publishes and saves `book` when it differs from the held one.
    bool edit(const std::function<void(ShieldBook&)>& change);
    void setActive(std::vector<ShieldRule> rules);
    void setDeepActive(bool deep);
    void setSession(const SessionInfo& session);
    void setMuteSounds(bool mute);
    void setAutomation(const QString& browser, AutomationState state);
    QCoro::Task<> browserReachable(QString browser);
    void enqueue(Job job);
    QCoro::Task<> pump();

    std::shared_ptr<AppControlling> m_control;
    std::unique_ptr<BrowserScripting> m_scripting;
    std::unique_ptr<DndSwitch> m_dnd;
    std::unique_ptr<ShieldStore> m_store;
    Clock m_clock;
    corvel::Calendar m_calendar;
    std::function<bool()> m_awake;
    std::optional<QString> m_own;
    std::optional<QString> m_demoVariant;

    ShieldBook m_book;
    std::vector<ShieldRule> m_active;
    bool m_deepActive = false;
    SessionInfo m_session;
    QHash<QString, AutomationState> m_automation;
    // Browsers whose reachability is being checked, and those that changed again meanwhile.
    QSet<QString> m_reachableChecks;
    QSet<QString> m_reachableAgain;
    bool m_muteSounds = false;

    std::unique_ptr<AppActivations> m_ownCenter; // nothing comes forward without a center
    std::unique_ptr<FocusModeHelper> m_helper;
    std::unique_ptr<AppShield> m_apps;
    std::unique_ptr<SiteShield> m_sites;
    QHash<QString, TimePoint> m_allowances;
    std::unique_ptr<QTimer> m_tick;
    QPointer<FocusSession> m_focus;
    bool m_started = false;
    std::optional<bool> m_lastAwake;

    std::deque<Job> m_jobs;
    bool m_working = false;
};
