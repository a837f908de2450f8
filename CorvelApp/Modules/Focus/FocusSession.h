#pragma once

#include "Base/Delays.h"
#include "Base/Published.h"
#include "Modules/Focus/AmbientSound.h"
#include "Modules/Focus/FocusBook.h"
#include "Modules/Focus/FocusEconomy.h"
#include "Modules/Focus/FocusStore.h"
#include "Modules/Garden/Trees.h"

#include <CorvelCore/Calendar.h>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Defaults;
class SessionEvents;

// The one controller of focus sessions and breaks. A session grows a tree: it
// is planted with a length (timer) or open-ended (stopwatch), may be paused
// once by the user, and ends completed, given up or interrupted, leaving a
// record, coins and perhaps badges in the book; breaks follow. The session in
// progress is kept in its own file so it survives a quit, a crash or a sleep.
// No timer ticks every second: one one-shot timer waits for the next deadline.
// Operations that do not apply in the current state do nothing. GUI thread.
//
// The book is read on a worker thread and arrives through the event loop
// (`loaded`); until then the book is a new one with the older settings, and
// nothing writes the book file. Edits of the book made meanwhile are applied
// at once and again to the book that arrives, which is then saved; starting a
// session or a break, which decide on the book, waits for it.
class FocusSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(Phase phase READ phase WRITE setPhase NOTIFY phaseChanged FINAL)
    Q_PROPERTY(std::optional<std::chrono::system_clock::time_point> endDate READ endDate WRITE setEndDate
                   NOTIFY endDateChanged FINAL)
    Q_PROPERTY(std::optional<double> pausedRemaining READ pausedRemaining WRITE setPausedRemaining NOTIFY
                   pausedRemainingChanged FINAL)
    Q_PROPERTY(int sessionsToday READ sessionsToday NOTIFY sessionsTodayChanged FINAL)
    Q_PROPERTY(int minutesToday READ minutesToday NOTIFY minutesTodayChanged FINAL)
    Q_PROPERTY(bool needsResume READ needsResume NOTIFY needsResumeChanged FINAL)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged FINAL)
public:
    enum class Phase { idle, focus, shortBreak, longBreak };
    Q_ENUM(Phase)
    enum class ResumeReason { sleep, relaunch };

    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;
    using BookRead = LoadResult<FocusBook>;
    // Starts reading the book file (FocusStore::readBook) somewhere off the GUI thread.
    using BookReader = std::function<QFuture<BookRead>(const VersionedFile<FocusBook>& file)>;

    // What the session works with. Every pointer may be null: no user defaults
    // (nothing imported or mirrored), no store (nothing read or written), no
    // player (silence), no session events (no sleep handling), no delays (Qt timers).
    struct Environment {
        Defaults* defaults = nullptr;
        Clock clock;                              // the system clock when empty
        std::optional<corvel::Calendar> calendar; // the session's current calendar when empty
        std::unique_ptr<FocusStore> store;
        std::unique_ptr<AmbientPlaying> ambient;
        SessionEvents* sessionEvents = nullptr;
        Delays* delays = nullptr;
        BookReader readBook; // the app's worker threads (BackgroundWork) when empty
    };

    // A session that keeps nothing: no store, no sound, the system clock.
    explicit FocusSession(QObject* parent = nullptr);
    // Starts loading the book (or builds it from the older settings) and follows sleep and wake.
    explicit FocusSession(Environment environment, QObject* parent = nullptr);
    // Waits for a book that has edits to take in, and saves it.
    ~FocusSession() override;

    // MARK: published state

    Phase phase() const { return m_phase; }
    // When the running timer session or break ends; none when paused, for a stopwatch, when idle.
    std::optional<TimePoint> endDate() const { return m_endDate; }
    // Seconds left of a paused timer session or break (0 for a paused stopwatch).
    std::optional<double> pausedRemaining() const { return m_pausedRemaining; }
    // These three follow the session; the setters exist for views shown without
    // one (tests, renders) and are overwritten by the session's next change.
    void setPhase(Phase phase);
    void setEndDate(std::optional<TimePoint> end);
    void setPausedRemaining(std::optional<double> seconds);

    // Completed sessions that ended today.
    int sessionsToday() const { return m_sessionsToday; }
    // Focused minutes of every session that ended today.
    int minutesToday() const { return m_minutesToday; }
    // The session is paused for sleep or a relaunch and waits for the user.
    bool needsResume() const { return m_needsResume; }
    // The stored book has arrived (at once without a store); the book, the
    // counts and the running session are final from then on.
    bool loaded() const { return m_loaded; }
    // Blocks until the book has arrived and is taken in; nothing once it has.
    void waitForBook();

    const FocusBook& book() const { return m_book; }
    const std::optional<RunningFocus>& running() const { return m_running; }
    // The record of the last session that ended in this process.
    const std::optional<FocusRecord>& lastRecord() const { return m_lastRecord; }
    const corvel::Calendar& calendar() const { return m_calendar; }
    TimePoint now() const { return m_clock(); }
    FocusStore* store() const { return m_store.get(); }

    // MARK: callbacks (each called only when set, on the GUI thread, after the state changed)

    // A phase ended by itself: focus after a completed session, a break that ran out.
    std::function<void(Phase)> onPhaseEnd;
    // Whole minutes of a session that ended with at least 60 focused seconds.
    std::function<void(std::int64_t minutes)> onRecorded;
    // The new record and the badges it earned.
    std::function<void(const FocusRecord&, const std::vector<FocusAchievement>&)> onFocusEnded;
    // The session is paused for sleep or a relaunch: ask the user whether to resume.
    std::function<void(ResumeReason)> onResumePrompt;
    // A session linked to a task focused this many seconds on it (at least 1).
    std::function<void(const TaskRef&, std::int64_t seconds)> onTaskFocus;

    // The garden's longest streak, which unlocks species; 0 until the garden provides it.
    std::function<std::int64_t()> longestStreak;
    // Whether deep focus is strict (the blocking engine's rule); false until provided.
    std::function<bool()> deepStrict;

    // MARK: operations

    // Starts a focus session; false when one already runs. A locked species plants oak.
    bool plant(int minutes, FocusMode mode, std::optional<QString> tag, TreeSpecies species,
               std::optional<TaskRef> task, bool deep, bool strict);
    // A timer session from the settings (the home page's first-run button calls it).
    Q_INVOKABLE void startFocus();
    // A break when no focus session runs: by the settings' rule without minutes.
    void startBreak(std::optional<int> minutes = std::nullopt);
    void togglePause();
    void resume();
    void skip();
    // Ends a break, or drops a session inside its free-cancel window; true when something ended.
    bool cancel();
    void stop();
    void giveUp();
    void endInterrupted();
    void finishStopwatch();

    // MARK: persistence and recovery

    // Saves the running session now, or deletes its file when none runs; edits
    // waiting for the book wait for it here and are saved (the app quits).
    void persistNow();
    // Reads the running file once at start-up: the session continues, waits
    // paused for the user, or ends. Its ending needs the book: before the book
    // arrives, this happens on arrival.
    void restoreRunning();
    void recount();
    // The reminder minute that fell due since the previous check; none while a
    // session runs or once a tree grew today.
    std::optional<int> dueReminder(TimePoint since, std::optional<TimePoint> now = std::nullopt) const;
    // Starts or stops the ambient sound to match the settings and the phase.
    void syncAmbient();
    // Follows sleep and wake of this source from now on.
    void followSleep(SessionEvents& events);

    // MARK: queries

    bool isStopwatch() const;
    TreeSpecies species() const;
    std::optional<FocusTag> selectedTag() const;
    std::vector<FocusTag> activeTags() const;
    bool canPause() const;
    bool canCancelFree(TimePoint at) const;
    bool stopNeedsConfirm(std::optional<TimePoint> at = std::nullopt) const;
    bool nextBreakIsLong() const;
    int nextBreakMinutes() const;
    double elapsedSeconds(TimePoint at) const;
    double remaining(TimePoint at) const;
    double progress(TimePoint at) const;
    PlantStage stage(TimePoint at) const;
    PlantStage finalStage() const;

    // MARK: settings and the book

    int focusMinutes() const { return m_book.prefs.minutes; }
    void setFocusMinutes(int minutes);
    int shortBreakMinutes() const { return m_book.prefs.breakMinutes; }
    void setShortBreakMinutes(int minutes);
    int longBreakMinutes() const { return m_book.prefs.longBreakMinutes; }
    void setLongBreakMinutes(int minutes);
    int dailyGoalMinutes() const { return m_book.prefs.dailyGoalMinutes; }
    void setDailyGoalMinutes(int minutes);
    AmbientSound sound() const;
    void setSound(AmbientSound sound);
    double volume() const { return m_book.prefs.volume; }
    void setVolume(double volume);

    void updatePrefs(const std::function<void(FocusPrefs&)>& change);
    void setTag(std::optional<QString> id);
    std::optional<FocusTag> addTag(const QString& name, const QString& tint);
    void updateTag(const QString& id, std::optional<QString> name, std::optional<QString> tint,
                   std::optional<bool> archived);
    void editNote(const QUuid& record, const QString& text);
    // The running session's note: the first 200 characters of `text`, saved
    // to the running file at once; nothing without a running session.
    void setRunningNote(const QString& text);
    void deleteRecord(const QUuid& record);
    // The price in coins; none for oak, which is not for sale.
    static std::optional<std::int64_t> price(TreeSpecies species);
    bool buy(TreeSpecies species);
    void setSpecies(TreeSpecies species);
    void setReminders(const std::vector<int>& minutes);
    // Grants the planned-day badge once; the badge when granted now.
    std::optional<FocusAchievement> awardPlannedDay();

    // MARK: demonstrations (nothing is saved, no timer runs, counts stay as set)

    void loadDemo(double left, double planned, bool deep);
    void loadBreakDemo(double minutes);
    void loadDemoHistory();
    bool isDemo() const { return m_demo; }

Q_SIGNALS:
    void phaseChanged();
    void endDateChanged();
    void pausedRemainingChanged();
    void sessionsTodayChanged();
    void minutesTodayChanged();
    void needsResumeChanged();
    void loadedChanged();
    void bookChanged();
    void runningChanged();
    void lastRecordChanged();

private:
    struct Break {
        bool isLong = false;
        double duration = 0;
        std::optional<TimePoint> end;
        std::optional<double> left;
        bool sleepPaused = false;
    };

    void changed();
    void republish();
    void rearm();
    void armHeartbeat();
    void beat();
    void tick();
    std::optional<TimePoint> nextDeadline() const;
    void resumeFocus();
    void endBreak(bool natural);
    void finishFocus(FocusOutcome outcome, std::optional<QString> note = std::nullopt);
    // The book with the record appended and its coins and badges added.
    FocusBook bookWith(const FocusRecord& record, std::vector<FocusAchievement>& badges) const;
    void recoverEnding(const FocusRecord& record);
    // Applies `change` to the book and saves it; before the book arrives the
    // change is kept too and applied again to the book that arrives, so it may
    // capture nothing by reference.
    void edit(std::function<void(FocusBook&)> change);
    void bookArrived();
    // The book's edits must not be lost at quit: waits for a book they wait for.
    void settleEdits();
    void setBook(FocusBook book);
    void setRunning(std::optional<RunningFocus> running);
    void writeLegacy(const char16_t* key, int value);
    void systemWillSleep();
    void systemDidWake();
    void setCounts(int sessions, int minutes);

    Clock m_clock;
    corvel::Calendar m_calendar;
    Defaults* m_defaults = nullptr;
    std::unique_ptr<FocusStore> m_store;
    std::unique_ptr<AmbientPlaying> m_ambient;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays = nullptr;

    Phase m_phase = Phase::idle;
    std::optional<TimePoint> m_endDate;
    std::optional<double> m_pausedRemaining;
    int m_sessionsToday = 0;
    int m_minutesToday = 0;
    bool m_needsResume = false;
    FocusBook m_book;
    std::optional<RunningFocus> m_running;
    std::optional<FocusRecord> m_lastRecord;

    bool m_demo = false;
    bool m_restored = false;
    bool m_loaded = false;
    bool m_restoreOnArrival = false;
    std::vector<std::function<void(FocusBook&)>> m_pendingEdits; // made before the book arrived
    QFuture<BookRead> m_bookRead;
    std::unique_ptr<QFutureWatcher<BookRead>> m_bookWatcher;
    std::optional<Break> m_break;
    std::unique_ptr<Delays::Pending> m_fire;
    std::unique_ptr<Delays::Pending> m_heartbeat;
};
