#pragma once

#include "Base/Delays.h"
#include "Base/QueuedWrites.h"
#include "Modules/Pemble/PembleStore.h"
#include "Modules/Pemble/Routine.h"
#include "Platform/HotKeys.h"
#include "Platform/PermissionProbe.h"

#include <CorvelCore/Calendar.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class PembleSettings;

// A scheduled run waiting out its countdown.
struct PendingRun {
    QUuid scheduleID;
    Routine routine;
    corvel::SysTime shownAt;
    corvel::SysTime deadline;

    bool operator==(const PendingRun&) const = default;
};

// The answer of a request to run a goal or a routine.
struct RunDecision {
    enum class Kind {
        started,        // handed to the starter, which started it
        signedOut,      // nobody is signed in; nothing started
        busy,           // the assistant is occupied, or the starter refused
        nothingToRun,   // no such routine, an invalid one, or an empty goal
        locked,         // the screen is locked (scheduled runs only)
        permissionsOff, // permissions the run needs are off (scheduled runs only)
    };
    Kind kind = Kind::nothingToRun;
    QList<AppPermission> missing; // with permissionsOff, in the order they were reported

    bool operator==(const RunDecision&) const = default;
};

// The assistant persona: the user's routines and their schedules, remembered
// facts, the activity log and the scheduled run about to start. It decides
// when a routine runs (asked for by voice or typing, from the palette, by a
// routine's hot key or on a schedule), skips or refuses a run when the screen
// is locked, permissions are off or the assistant is busy, hands accepted
// goals to `starter`, and logs every finished or skipped run. It carries out
// nothing itself. GUI thread.
class PembleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QString storageNote READ storageNote NOTIFY storageNoteChanged FINAL)
    Q_PROPERTY(bool wakeOn READ wakeOn NOTIFY wakeOnChanged FINAL)
    Q_PROPERTY(bool busyNow READ busyNow NOTIFY busyNowChanged FINAL)
    Q_PROPERTY(bool wakeTesting READ wakeTesting NOTIFY wakeTestingChanged FINAL)
    Q_PROPERTY(QString wakeHeardText READ wakeHeardText NOTIFY wakeHeardTextChanged FINAL)
    Q_PROPERTY(int wakeHits READ wakeHits NOTIFY wakeHitsChanged FINAL)
    Q_PROPERTY(QString wakeTestNote READ wakeTestNote NOTIFY wakeTestNoteChanged FINAL)
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY pendingChanged FINAL)
public:
    using Source = ActivityEntry::Source;
    // Answers a token that holds the hot key until released, or none.
    using HotkeyMaker = std::function<std::unique_ptr<HotKey>(quint32 id, const RoutineHotkey& hotkey,
                                                              std::function<void()> action)>;

    struct Setup {
        std::function<bool()> signedIn = [] { return false; };
        // The account's remaining credits when the account service reports them.
        std::function<std::optional<int>()> creditsLeft = [] { return std::optional<int>(); };
        bool autoStart = true;
        Delays* delays = nullptr; // the ticker and the countdown; none: Qt timers
        std::function<corvel::SysTime()> now = {};
        corvel::Calendar calendar = corvel::Calendar::current();
    };

    static constexpr double tickSeconds = 10.0;
    static constexpr double countdownSeconds = 15.0;
    static constexpr double lateSeconds = 600.0;
    static constexpr std::size_t activityLimit = 200;

    PembleState(PembleSettings& settings, PembleStore store, Setup setup, QObject* parent = nullptr);
    ~PembleState() override;

    PembleSettings& settings() { return m_settings; }
    const PembleStore& store() const { return m_store; }
    // Waits for the saves asked for so far (they are made off the GUI thread).
    void flush();
    bool autoStart() const { return m_autoStart; }
    bool signedIn() const { return m_signedIn(); }

    const std::vector<Routine>& routines() const { return m_routines; }
    const std::vector<Schedule>& schedules() const { return m_schedules; }
    const std::vector<MemoryItem>& memory() const { return m_memory; }
    const std::vector<ActivityEntry>& activity() const { return m_activity; }
    const std::optional<PendingRun>& pending() const { return m_pending; }
    bool hasPending() const { return m_pending.has_value(); }
    QString storageNote() const { return m_storageNote; }
    // Base names ("routines", "memory", "activity") of files a newer build wrote.
    const QSet<QString>& readOnly() const { return m_readOnly; }
    bool ticking() const { return bool(m_ticker); }
    // Routine identifiers whose hot keys are registered.
    std::vector<QUuid> hotKeyRoutines() const;

    // Kept equal by the voice state to whether the wake phrase is on and
    // whether the assistant is open.
    bool wakeOn() const { return m_wakeOn; }
    void setWakeOn(bool on);
    bool busyNow() const { return m_busyNow; }
    void setBusyNow(bool busy);

    // The wake-phrase test, written by the voice state.
    bool wakeTesting() const { return m_wakeTesting; }
    void setWakeTesting(bool on);
    QString wakeHeardText() const { return m_wakeHeardText; }
    void setWakeHeardText(const QString& text);
    int wakeHits() const { return m_wakeHits; }
    void addWakeHit();
    QString wakeTestNote() const { return m_wakeTestNote; }
    void setWakeTestNote(const QString& note);
    // Starts (a fresh count) or ends the test through `wakeTestControl`.
    Q_INVOKABLE void testWake(bool on);

    // Installed by the owner and the voice state after construction.
    std::function<bool(const QString& goal)> starter = [](const QString&) { return false; };
    std::function<bool()> isBusy = [] { return false; };
    // Screen Recording first, then Accessibility, each only when not granted.
    std::function<QList<AppPermission>()> missingPermissions = [] { return QList<AppPermission>(); };
    std::function<bool()> isLocked = [] { return false; };
    std::function<void(bool)> setWakeEnabled;
    std::function<bool(AppPermission)> permissionGranted = [](AppPermission) { return false; };
    std::function<void(bool)> wakeTestControl;
    HotkeyMaker hotkeyMaker;

    // The maker that registers routine hot keys through `keys`: Control+Alt,
    // Control+Alt+Shift or Super+Control with a letter or digit.
    static HotkeyMaker hotKeysMaker(HotKeys& keys);

    // Starts when signed in: registers the routines' hot keys and starts the
    // 10-second schedule ticker if it is not running.
    void begin();
    // Stops the ticker, drops the pending run, releases the hot keys and ends a wake test.
    void end();
    void registerHotKeys();
    // One pass over the schedules.
    void tick();
    // Runs, or skips with a log entry, the pending scheduled run now.
    void runPendingNow();
    RunDecision runRoutine(const QUuid& id, Source source);
    RunDecision run(const QString& goal, Source source, const std::optional<QString>& label);
    // The valid routine a spoken or typed request names; none when signed out.
    std::optional<Routine> routineFor(const QString& text) const;

    // What the voice state's next run is logged as (see beginTask).
    Source nextSource() const { return m_nextSource; }
    const std::optional<QString>& nextLabel() const { return m_nextLabel; }
    void setNext(Source source, std::optional<QString> label);
    // An agent run of `goal` started; it is logged under `nextLabel` or the goal.
    void beginTask(const QString& goal);
    // How the run ended; adds its activity entry.
    void endTask(const QString& summary, bool success, int steps);
    // Remembered facts (when memory is on) and the previous request, at most 600 UTF-16 units.
    QString agentContext(const QString& goal, const QString& previous) const;

    // The account changed: stop when signed out; start when signed in and starting by itself.
    void accountChanged();

    static QString note(const QString& file, LoadStatus status);

Q_SIGNALS:
    void routinesChanged();
    void schedulesChanged();
    void memoryChanged();
    void activityChanged();
    void pendingChanged();
    void storageNoteChanged();
    void wakeOnChanged();
    void busyNowChanged();
    void wakeTestingChanged();
    void wakeHeardTextChanged();
    void wakeHitsChanged();
    void wakeTestNoteChanged();
    // Any change of the persona or its settings.
    void changed();

private:
    struct Running {
        QString goal;
        Source source;
        std::optional<int> creditsBefore;
    };

    enum class File { routines, activity };

    void load();
    void saveBook();
    void saveActivity();
    void markHandled(std::size_t index, corvel::SysTime at);
    void show(PendingRun run);
    void clearPending();
    void logSkip(const Routine& routine, const QString& text);
    void append(ActivityEntry entry);
    void armTicker();
    QString timeText(corvel::SysTime date) const;
    corvel::SysTime now() const;
    QString missingNames(const QList<AppPermission>& missing) const;

    PembleSettings& m_settings;
    PembleStore m_store;
    QueuedWrites m_writes; // the saves of the routines and the activity log
    std::function<bool()> m_signedIn;
    std::function<std::optional<int>()> m_creditsLeft;
    bool m_autoStart;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays;
    std::function<corvel::SysTime()> m_now;
    corvel::Calendar m_calendar;

    std::vector<Routine> m_routines;
    std::vector<Schedule> m_schedules;
    std::vector<MemoryItem> m_memory;
    std::vector<ActivityEntry> m_activity;
    std::optional<PendingRun> m_pending;
    QString m_storageNote;
    bool m_wakeOn = false;
    bool m_busyNow = false;
    bool m_wakeTesting = false;
    QString m_wakeHeardText;
    int m_wakeHits = 0;
    QString m_wakeTestNote;

    QSet<QString> m_readOnly;
    std::map<QUuid, std::unique_ptr<HotKey>> m_hotKeys;
    std::unique_ptr<Delays::Pending> m_ticker;
    std::unique_ptr<Delays::Pending> m_deadlineTask;
    std::optional<Running> m_current;
    Source m_nextSource = Source::voice;
    std::optional<QString> m_nextLabel;
};
