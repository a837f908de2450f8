/*
 * Runs one focus session or break at a time, records each ending in the book and publishes its
 * state through Qt signals. The book is read in the background at construction; edits made before
 * it arrives wait in m_pendingEdits and are applied and saved in bookArrived. Every state change
 * ends in changed(), which republishes the fields, writes the running file with a fresh heartbeat,
 * re-arms the deadline and heartbeat timers, and syncs the ambient sound. On start-up,
 * restoreRunning either continues the last run's session, pauses it if its heartbeat is stale, or
 * finishes saving an ending that was marked in the file. Sleep and wake events pause a session and
 * offer to resume it.
 */
#include "Modules/Focus/FocusSession.h"

#include "Base/Defaults.h"
#include "Base/TimerTrace.h"
#include "Modules/Garden/DayKey.h"
#include "Platform/BackgroundWork.h"
#include "Platform/SessionEvents.h"

#include <QPromise>

#include <algorithm>
#include <cmath>

using namespace std::chrono;

namespace {

// Within the first 10 s of focus, excluding pauses, a session can be dropped without leaving a
// record.
constexpr double freeCancelSeconds = 10;
// A user pause counts as pause for at most 300 s (5 minutes); after that it ends on its own.
constexpr double userPauseLimit = 300;
// A sleep or relaunch pause longer than 7200 s (2 hours) ends the session as interrupted.
constexpr double sleepPauseLimit = 7200;
// A stopwatch is full at 10,800 s (3 hours) and completes there.
constexpr double stopwatchLimit = 10'800;
// A restored session whose heartbeat is older than this is treated as paused since that heartbeat.
constexpr double staleAfter = 120;
constexpr double heartbeatSeconds = 60;

const QString userReason = QStringLiteral("user");
const QString sleepReason = QStringLiteral("sleep");
const QString relaunchReason = QStringLiteral("relaunch");

// The result is negative when `to` is before `from`.
double secondsBetween(FocusSession::TimePoint from, FocusSession::TimePoint to)
{
    return duration<double>(to - from).count();
}

FocusSession::TimePoint plus(FocusSession::TimePoint t, double s)
{
    // duration_cast truncates the fractional seconds to the clock's tick.
    return t + duration_cast<FocusSession::TimePoint::duration>(duration<double>(s));
}

// Coins of a completed session of `seconds` focused seconds.
std::int64_t coinsFor(std::int64_t seconds)
{
    // For example, 600 s gives m = 10 and 3 coins, and 1499 s gives m = 24 and 5 coins. 1500 s
    // gives 5 + 4 + 0 = 9, and 3300 s (m = 55) gives 11 + 4 + 5·1 = 20.
    if (seconds < 600)
        return 0;
    const std::int64_t m = seconds / 60;
    if (seconds <= 1499)
        return m / 5 + 1;
    return m / 5 + 4 + 5 * ((m - 25) / 30);
}

} // namespace

// MARK: creation

FocusSession::FocusSession(QObject* parent) : FocusSession(Environment{}, parent) {}

// Environment fields left empty get defaults here: the system clock, the current calendar, a
// TimerDelays owned by this object, and hooks that report a streak of 0 and no strict deep mode.
FocusSession::FocusSession(Environment environment, QObject* parent)
    : QObject(parent), m_clock(std::move(environment.clock)),
      m_calendar(environment.calendar.value_or(corvel::Calendar::current())),
      m_defaults(environment.defaults), m_store(std::move(environment.store)),
      m_ambient(std::move(environment.ambient)), m_delays(environment.delays)
{
    if (!m_clock)
        m_clock = [] { return system_clock::now(); };
    if (!m_delays) {
        m_ownDelays = std::make_unique<TimerDelays>();
        m_delays = m_ownDelays.get();
    }
    longestStreak = [] { return std::int64_t(0); };
    deepStrict = [] { return false; };

    // Until the stored book arrives, the book is the one a first launch would make.
    m_book = FocusStore::migrate(m_defaults, m_clock(), m_calendar);
    // Without a store, the book is loaded at once and never saved.
    recount();
    if (m_store) {
        BookReader read = std::move(environment.readBook);
        // The default reader hands the read to the shared background workers and reads on this
        // thread only when they refuse.
        if (!read)
            read = [](const VersionedFile<FocusBook>& file) {
                if (std::optional<QFuture<BookRead>> reading =
                        BackgroundWork::shared().future([file] { return FocusStore::readBook(file); }))
                    return *reading;
                // The app's workers are full. The book is one small file, and
                // starting a session waits for it anyway: read here, rather
                // than run with a book nothing may be saved to.
                QPromise<BookRead> here;
                here.start();
                here.addResult(FocusStore::readBook(file));
                here.finish();
                return here.future();
            };
        m_bookRead = read(m_store->bookFile());
        // The watcher belongs to this object: a result that comes after it is gone goes nowhere.
        m_bookWatcher = std::make_unique<QFutureWatcher<BookRead>>();
        // bookArrived checks m_loaded, so a finished signal that follows a waitForBook call does
        // nothing.
        connect(m_bookWatcher.get(), &QFutureWatcherBase::finished, this, &FocusSession::bookArrived);
        m_bookWatcher->setFuture(m_bookRead);
    } else {
        m_loaded = true;
    }
    if (environment.sessionEvents)
        followSleep(*environment.sessionEvents);
}

// settleEdits may block until the book is read, so that queued edits are saved before the object
// goes.
FocusSession::~FocusSession()
{
    // Pending steps capture this object: drop them before anything else goes.
    m_fire.reset();
    m_heartbeat.reset();
    settleEdits();
    m_bookWatcher.reset();
}

// Blocks the calling thread until the read finishes, then runs bookArrived directly instead of
// waiting for the signal.
void FocusSession::waitForBook()
{
    if (m_loaded)
        return;
    m_bookRead.waitForFinished();
    bookArrived();
}

// This runs on every persistNow as well as in the destructor: with edits queued, writing waits for
// the book.
void FocusSession::settleEdits()
{
    if (m_loaded || m_pendingEdits.empty())
        return; // nothing waits: the book file stays as it is, and the worker ends on its own
    m_restoreOnArrival = false; // the app is going: the running file waits for the next launch
    waitForBook();
}

// Runs once: the m_loaded guard makes the signal and waitForBook share one arrival.
void FocusSession::bookArrived()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_bookWatcher->disconnect(this);
    // Used when the future holds no result, such as a reader whose future was cancelled.
    BookRead read{std::nullopt, LoadStatus::unreadable, std::make_error_code(std::errc::io_error)};
    if (m_bookRead.isValid() && m_bookRead.resultCount() > 0)
        read = m_bookRead.takeResult();
    // A reader that gave nothing counts as an unreadable file: it is kept as it is.
    FocusBook book = m_store->adoptBook(std::move(read), m_defaults, m_clock(), m_calendar);
    // Queued edits apply in the order they were made, and the book is saved only if they changed
    // it.
    if (!m_pendingEdits.empty()) {
        const FocusBook stored = book;
        for (const auto& change : std::exchange(m_pendingEdits, {}))
            change(book);
        if (book != stored && !m_demo)
            m_store->save(book, m_clock());
    }
    if (!m_demo)
        setBook(std::move(book));
    recount();
    Q_EMIT loadedChanged();
    // A restore requested before the book arrived runs now, after the book is in place.
    if (std::exchange(m_restoreOnArrival, false))
        restoreRunning();
}

// Maps the sleepChanged signal onto the two sleep handlers.
void FocusSession::followSleep(SessionEvents& events)
{
    connect(&events, &SessionEvents::sleepChanged, this, [this](bool asleep) {
        if (asleep)
            systemWillSleep();
        else
            systemDidWake();
    });
}

// MARK: published fields

void FocusSession::setPhase(Phase phase)
{
    if (assignIfChanged(m_phase, phase))
        Q_EMIT phaseChanged();
}

// Like the other setters here, this emits only when assignIfChanged reports a new value.
void FocusSession::setEndDate(std::optional<TimePoint> end)
{
    if (assignIfChanged(m_endDate, end))
        Q_EMIT endDateChanged();
}

void FocusSession::setPausedRemaining(std::optional<double> seconds)
{
    if (assignIfChanged(m_pausedRemaining, seconds))
        Q_EMIT pausedRemainingChanged();
}

void FocusSession::setBook(FocusBook book)
{
    if (assignIfChanged(m_book, std::move(book)))
        Q_EMIT bookChanged();
}

// Emits on every call, even with an equal value, so each heartbeat write also emits
// runningChanged.
void FocusSession::setRunning(std::optional<RunningFocus> running)
{
    m_running = std::move(running);
    Q_EMIT runningChanged();
}

void FocusSession::setCounts(int sessions, int minutes)
{
    if (assignIfChanged(m_sessionsToday, sessions))
        Q_EMIT sessionsTodayChanged();
    if (assignIfChanged(m_minutesToday, minutes))
        Q_EMIT minutesTodayChanged();
}

// MARK: queries

bool FocusSession::isStopwatch() const
{
    // False when idle or on a break.
    return m_running && m_running->mode == FocusMode::stopwatch;
}

TreeSpecies FocusSession::species() const
{
    // Uses the running session's species while one runs, and the last planted species otherwise.
    return TreeSpeciesTable::fromRawOrOak(m_running ? m_running->species : m_book.prefs.species);
}

std::optional<FocusTag> FocusSession::selectedTag() const
{
    // An id that matches no tag gives nullopt; archived tags are still found.
    const std::optional<QString> id = m_running ? m_running->tagID : m_book.prefs.lastTagID;
    if (!id)
        return std::nullopt;
    for (const FocusTag& tag : m_book.tags)
        if (tag.id == *id)
            return tag;
    return std::nullopt;
}

std::vector<FocusTag> FocusSession::activeTags() const
{
    std::vector<FocusTag> out;
    for (const FocusTag& tag : m_book.tags)
        if (!tag.archived)
            out.push_back(tag);
    return out;
}

bool FocusSession::canPause() const
{
    // A running break can always be paused. Focus allows one pause per session, and a paused
    // session can always be resumed.
    if (!m_running)
        return m_break.has_value();
    return m_running->pausedAt || !m_running->pauseUsed;
}

bool FocusSession::canCancelFree(TimePoint at) const
{
    // Elapsed time excludes pauses, so pausing does not use up the free window.
    return m_running && elapsedSeconds(at) < freeCancelSeconds;
}

bool FocusSession::stopNeedsConfirm(std::optional<TimePoint> at) const
{
    // Stopwatches and idle states never need confirmation; a timer needs it once the free window
    // has passed.
    if (!m_running || m_running->mode != FocusMode::timer)
        return false;
    return !canCancelFree(at.value_or(m_clock()));
}

bool FocusSession::nextBreakIsLong() const
{
    // A long break follows every fourth completed session today. For example, 4 or 8 sessions give
    // a long break, and 0 or 5 give a short one.
    return m_sessionsToday >= 1 && m_sessionsToday % 4 == 0;
}

int FocusSession::nextBreakMinutes() const
{
    return nextBreakIsLong() ? m_book.prefs.longBreakMinutes : m_book.prefs.breakMinutes;
}

double FocusSession::elapsedSeconds(TimePoint at) const
{
    if (!m_running)
        return 0;
    const RunningFocus& r = *m_running;
    // The count freezes at pausedAt while paused, and earlier pauses are subtracted. For example,
    // a 10:00 start with 45 s of past pauses gives 1200 − 45 = 1155 s at 10:20.
    return std::max(0.0, secondsBetween(r.start, r.pausedAt.value_or(at)) - r.pausedSeconds);
}

double FocusSession::remaining(TimePoint at) const
{
    // A frozen remainder, for a paused focus session or a paused break, wins over any clock
    // reading.
    if (m_pausedRemaining)
        return *m_pausedRemaining;
    if (!m_running) {
        if (!m_break || !m_break->end)
            return 0;
        return std::max(0.0, secondsBetween(at, *m_break->end));
    }
    if (m_running->mode == FocusMode::stopwatch)
        return 0;
    return std::max(0.0, double(m_running->plannedSeconds) - elapsedSeconds(at));
}

double FocusSession::progress(TimePoint at) const
{
    if (!m_running) {
        // Break progress is 1 − remaining / duration. A stopwatch measures against its 3-hour cap.
        if (m_break && m_break->duration > 0)
            return std::clamp(1 - remaining(at) / m_break->duration, 0.0, 1.0);
        return 0;
    }
    if (m_running->mode == FocusMode::stopwatch)
        return std::min(elapsedSeconds(at) / stopwatchLimit, 1.0);
    if (m_running->plannedSeconds <= 0)
        return 0;
    return std::clamp(elapsedSeconds(at) / double(m_running->plannedSeconds), 0.0, 1.0);
}

PlantStage FocusSession::finalStage() const
{
    if (!m_running)
        return PlantStage::seed;
    if (m_running->mode == FocusMode::stopwatch)
        return PlantStage::fullTree;
    const std::int64_t planned = m_running->plannedSeconds;
    // Planned length picks the last stage: under 25 minutes sapling, under 60 young tree, under 90
    // full tree, otherwise blossom.
    if (planned < 1500)
        return PlantStage::sapling;
    if (planned < 3600)
        return PlantStage::youngTree;
    if (planned < 5400)
        return PlantStage::fullTree;
    return PlantStage::blossom;
}

PlantStage FocusSession::stage(TimePoint at) const
{
    if (!m_running)
        return PlantStage::seed;
    return FocusEconomy::stage(progress(at), finalStage());
}

// MARK: planting and breaks

bool FocusSession::plant(int minutes, FocusMode mode, std::optional<QString> tag, TreeSpecies species,
                         std::optional<TaskRef> task, bool deep, bool strict)
{
    // A session saved by the last run is read before anything may write over
    // its file, and its ending needs the book.
    waitForBook();
    // Restoring runs at most once. If it leaves a session running, the check below refuses to
    // plant.
    if (m_store && !m_restored && !m_demo)
        restoreRunning();
    if (m_running)
        return false;
    // Planting ends a break without calling onPhaseEnd.
    m_break.reset();
    const TimePoint now = m_clock();
    // A species the user does not own is planted as oak.
    if (!FocusEconomy::owns(species, longestStreak ? longestStreak() : 0, m_book.bought))
        species = TreeSpecies::oak;
    // Minutes are clamped to 10–180, so 5 gives 600 s and 240 gives 10,800 s.
    const std::int64_t planned =
        mode == FocusMode::stopwatch ? 0 : std::int64_t(std::clamp(minutes, 10, 180)) * 60;
    // No tag given means the last used tag.
    const std::optional<QString> tagID = tag ? tag : m_book.prefs.lastTagID;

    RunningFocus r;
    r.id = QUuid::createUuid();
    r.phase = RunningFocus::Phase::focus;
    r.start = now;
    r.plannedSeconds = planned;
    r.mode = mode;
    r.tagID = tagID;
    r.species = TreeSpeciesTable::raw(species);
    r.task = std::move(task);
    r.deep = deep;
    r.strict = strict;
    r.heartbeat = now;
    setRunning(std::move(r));

    // The chosen tag and species become the book's preferences for the next session.
    edit([tagID, raw = TreeSpeciesTable::raw(species)](FocusBook& book) {
        book.prefs.lastTagID = tagID;
        book.prefs.species = raw;
    });
    changed();
    return true;
}

void FocusSession::startFocus()
{
    const FocusPrefs& prefs = m_book.prefs;
    // The session is strict only when it is deep and the deepStrict hook says yes.
    const bool deep = prefs.deepByDefault;
    plant(prefs.minutes, FocusMode::timer, prefs.lastTagID, TreeSpeciesTable::fromRawOrOak(prefs.species),
          std::nullopt, deep, deep && deepStrict && deepStrict());
}

void FocusSession::startBreak(std::optional<int> minutes)
{
    // A break never starts while focus runs.
    waitForBook(); // the break's length and kind come from the book
    if (m_running)
        return;
    Break b;
    if (minutes) {
        // An explicit length counts as long when it reaches the long-break setting. With that
        // setting at 15, 15 minutes is long and 10 is short.
        b.isLong = *minutes >= m_book.prefs.longBreakMinutes;
        b.duration = double(*minutes) * 60;
    } else {
        b.isLong = nextBreakIsLong();
        b.duration = double(nextBreakMinutes()) * 60;
    }
    b.end = plus(m_clock(), b.duration);
    m_break = b;
    changed();
}

void FocusSession::endBreak(bool natural)
{
    // Only a natural end, from the deadline timer, calls onPhaseEnd.
    if (!m_break)
        return;
    const bool isLong = m_break->isLong;
    m_break.reset();
    changed();
    if (natural && onPhaseEnd)
        onPhaseEnd(isLong ? Phase::longBreak : Phase::shortBreak);
}

void FocusSession::skip()
{
    // Skipping a break ends it without onPhaseEnd. Skipping a stopwatch finishes it, and skipping
    // a running timer does nothing.
    if (!m_running && m_break)
        endBreak(false);
    else if (isStopwatch())
        finishStopwatch();
}

// MARK: pausing

void FocusSession::togglePause()
{
    const TimePoint now = m_clock();
    if (!m_running) {
        if (!m_break)
            return;
        // Pausing a break stores what is left and clears the end; resuming sets a new end of now
        // plus what was left.
        if (m_break->end) {
            m_break->left = std::max(0.0, secondsBetween(now, *m_break->end));
            m_break->end.reset();
        } else {
            m_break->end = plus(now, m_break->left.value_or(0));
            m_break->left.reset();
        }
        changed();
        return;
    }
    if (m_running->pausedAt) {
        resumeFocus();
        return;
    }
    // The one user pause of a session is already spent.
    if (m_running->pauseUsed)
        return;
    RunningFocus r = *m_running;
    r.pausedAt = now;
    r.pauseReason = userReason;
    r.pauseUsed = true;
    setRunning(std::move(r));
    changed();
}

void FocusSession::resumeFocus()
{
    if (!m_running || !m_running->pausedAt)
        return;
    RunningFocus r = *m_running;
    // Sleep and relaunch pauses count in full. A user pause is capped, so an 8-minute user pause
    // adds 300 s and the other 180 s count as focus.
    double d = std::max(0.0, secondsBetween(*r.pausedAt, m_clock()));
    if (r.pauseReason == userReason)
        d = std::min(d, userPauseLimit); // a longer user pause counts as focus beyond five minutes
    r.pausedSeconds += d;
    r.pausedAt.reset();
    r.pauseReason.reset();
    setRunning(std::move(r));
    changed();
}

void FocusSession::resume()
{
    // Resumes only: it never starts a pause.
    if (m_running && m_running->pausedAt)
        resumeFocus();
    else if (!m_running && m_break && m_break->left)
        togglePause();
}

// MARK: the deadline timer

std::optional<FocusSession::TimePoint> FocusSession::nextDeadline() const
{
    if (m_running) {
        const RunningFocus& r = *m_running;
        // A user pause is due at its 300 s limit, and other pauses are due just past 7200 s, so
        // tick sees s > sleepPauseLimit. Running sessions are due at their planned end or
        // stopwatch cap, pushed back by past pauses.
        if (r.pausedAt)
            return plus(*r.pausedAt, r.pauseReason == userReason ? userPauseLimit : sleepPauseLimit + 1);
        const double length = r.mode == FocusMode::stopwatch ? stopwatchLimit : double(r.plannedSeconds);
        return plus(r.start, r.pausedSeconds + length);
    }
    if (m_break)
        return m_break->end;
    return std::nullopt;
}

void FocusSession::rearm()
{
    // Any earlier timer is dropped first, so only one deadline is ever pending; demo mode arms
    // none.
    m_fire.reset();
    if (m_demo)
        return;
    const std::optional<TimePoint> deadline = nextDeadline();
    if (!deadline)
        return;
    // Whole milliseconds, rounded up: a timer that fired a fraction early would find nothing due.
    const double wait = std::ceil(std::max(0.0, secondsBetween(m_clock(), *deadline)) * 1000) / 1000;
    m_fire = m_delays->after(wait, [this] { tick(); });
}

void FocusSession::tick()
{
    // Each branch either ends something or arms the next deadline, so the timer keeps following
    // the session.
    const TimePoint now = m_clock();
    if (!m_running) {
        if (m_break && m_break->end && now >= *m_break->end)
            endBreak(true);
        else
            rearm(); // a wall clock that moved: wait for the deadline again
        return;
    }
    const RunningFocus& r = *m_running;
    if (!r.pausedAt) {
        const double elapsed = elapsedSeconds(now);
        const bool done =
            r.mode == FocusMode::stopwatch ? elapsed >= stopwatchLimit : elapsed >= double(r.plannedSeconds);
        if (done)
            finishFocus(FocusOutcome::completed);
        else
            rearm();
        return;
    }
    // A relaunch pause takes the same path as a sleep pause.
    const double s = secondsBetween(*r.pausedAt, now);
    if (r.pauseReason == userReason) {
        if (s >= userPauseLimit) {
            resumeFocus();
            tick(); // a planned end that passed during the long pause ends the session now
        } else {
            rearm();
        }
        return;
    }
    if (s > sleepPauseLimit)
        finishFocus(FocusOutcome::interrupted);
    else
        rearm();
}

// MARK: ending

bool FocusSession::cancel()
{
    // Cancelling a break always succeeds. Focus can be cancelled only inside the free window, and
    // it leaves no record.
    if (!m_running) {
        if (!m_break)
            return false;
        endBreak(false);
        return true;
    }
    if (!canCancelFree(m_clock()))
        return false;
    setRunning(std::nullopt);
    changed();
    return true;
}

void FocusSession::stop()
{
    // Inside the free window stopping discards the session; otherwise a stopwatch is finished and
    // a timer is given up.
    if (!m_running) {
        if (m_break)
            endBreak(false);
        return;
    }
    if (canCancelFree(m_clock()))
        cancel();
    else if (isStopwatch())
        finishStopwatch();
    else
        finishFocus(FocusOutcome::gaveUp);
}

void FocusSession::giveUp()
{
    if (m_running)
        finishFocus(FocusOutcome::gaveUp);
}

void FocusSession::endInterrupted()
{
    if (m_running)
        finishFocus(FocusOutcome::interrupted);
}

void FocusSession::finishStopwatch()
{
    if (!isStopwatch())
        return;
    const TimePoint now = m_clock();
    // A stopwatch stopped past the free window with under 600 s focused is recorded as
    // interrupted, with no coins and stage 0.
    if (canCancelFree(now))
        cancel();
    else
        finishFocus(elapsedSeconds(now) >= 600 ? FocusOutcome::completed : FocusOutcome::interrupted);
}

FocusBook FocusSession::bookWith(const FocusRecord& record, std::vector<FocusAchievement>& badges) const
{
    // Works on a copy, so m_book changes only when the caller sets it. Badges come only with
    // completed sessions and are dated at the record's end.
    FocusBook book = m_book;
    book.records.push_back(record);
    book.coins += record.coins;
    badges.clear();
    if (record.outcome == FocusOutcome::completed) {
        badges = FocusEconomy::newAchievements(book, record.end, m_calendar);
        for (const FocusAchievement& badge : badges) {
            book.achievements[badge.id] = record.end;
            book.coins += badge.coins;
        }
    }
    return book;
}

void FocusSession::finishFocus(FocusOutcome outcome, std::optional<QString> note)
{
    if (!m_running)
        return;
    const RunningFocus r = *m_running;
    const TimePoint now = m_clock();
    // Truncated to whole seconds.
    std::int64_t focused = std::int64_t(elapsedSeconds(now));
    TimePoint end = now;
    const bool completedTimer = outcome == FocusOutcome::completed && r.mode == FocusMode::timer;
    if (completedTimer) {
        // A session completed late (the deadline passed while the app was closed)
        // is recorded with its planned length, ending at its planned end.
        focused = r.plannedSeconds;
        // If the timer completed on time, end is the planned end; the min keeps a clock that
        // jumped back from giving an end after now.
        end = std::min(now, plus(r.start, r.pausedSeconds + double(r.plannedSeconds)));
    }
    // A completed timer shows its full final stage; any other ending shows the stage its progress
    // reached.
    const PlantStage stage = completedTimer ? finalStage() : FocusEconomy::stage(progress(now), finalStage());

    FocusRecord record;
    record.id = QUuid::createUuid();
    record.start = r.start;
    record.end = end;
    record.plannedSeconds = r.plannedSeconds;
    record.focusedSeconds = focused;
    record.mode = r.mode;
    record.outcome = outcome;
    record.tagID = r.tagID;
    record.note = note.value_or(r.note);
    record.species = r.species;
    record.finalStage =
        outcome == FocusOutcome::interrupted && r.mode == FocusMode::stopwatch ? 0 : PlantStages::raw(stage);
    record.coins = outcome == FocusOutcome::completed ? coinsFor(focused) : 0;
    record.task = r.task;
    record.deep = r.deep;

    std::vector<FocusAchievement> badges;
    FocusBook book = bookWith(record, badges);

    const bool writes = !m_demo && m_store;
    if (writes) {
        // Marks the running file with its ending before the book is saved: a
        // crash between the two writes then neither loses nor doubles the record.
        RunningFocus marked = r;
        marked.ending = record;
        m_store->saveRunning(marked);
    }

    // With the running session gone, changed() below clears the running file only after the book
    // is saved.
    setBook(std::move(book));
    setRunning(std::nullopt);
    m_lastRecord = record;
    Q_EMIT lastRecordChanged();
    if (writes)
        m_store->save(m_book, m_clock());
    changed();
    recount();

    // onRecorded receives whole minutes and is called only for at least 60 s of focus.
    if (focused >= 60 && onRecorded)
        onRecorded(focused / 60);
    if (record.task && focused >= 1 && onTaskFocus)
        onTaskFocus(*record.task, focused);
    if (onFocusEnded)
        onFocusEnded(record, badges);
    // Only a completed session calls onPhaseEnd and may start a break automatically.
    if (outcome == FocusOutcome::completed) {
        if (onPhaseEnd)
            onPhaseEnd(Phase::focus);
        if (m_book.prefs.autoBreak)
            startBreak();
    }
}

// MARK: the common step after every change

void FocusSession::changed()
{
    // persistNow runs before the timers are armed, so the file already holds the state the timers
    // act on.
    republish();
    persistNow();
    rearm();
    armHeartbeat();
    syncAmbient();
}

void FocusSession::republish()
{
    if (m_running)
        setPhase(Phase::focus);
    else if (m_break)
        setPhase(m_break->isLong ? Phase::longBreak : Phase::shortBreak);
    else
        setPhase(Phase::idle);

    std::optional<TimePoint> end;
    std::optional<double> left;
    if (m_break && !m_running) {
        end = m_break->end;
        left = m_break->left;
    } else if (m_running) {
        const RunningFocus& r = *m_running;
        // Only an unpaused timer has an end date; a paused stopwatch shows 0 left.
        if (!r.pausedAt) {
            if (r.mode == FocusMode::timer)
                end = plus(r.start, r.pausedSeconds + double(r.plannedSeconds));
        } else if (r.mode == FocusMode::stopwatch) {
            left = 0.0;
        } else {
            // A paused timer's remainder is frozen. For example, 1500 s planned, paused 600 s
            // after start with 60 s of past pauses, gives 1500 − 540 = 960 s.
            const double done = std::max(0.0, secondsBetween(r.start, *r.pausedAt) - r.pausedSeconds);
            left = std::max(0.0, double(r.plannedSeconds) - done);
        }
    }
    setEndDate(end);
    setPausedRemaining(left);

    // Sleep and relaunch pauses wait for the user to resume; a user pause does not.
    const bool waiting =
        m_running && (m_running->pauseReason == sleepReason || m_running->pauseReason == relaunchReason);
    if (assignIfChanged(m_needsResume, waiting))
        Q_EMIT needsResumeChanged();
}

void FocusSession::persistNow()
{
    if (m_demo || !m_store)
        return;
    settleEdits();
    if (!m_running) {
        // Until restoreRunning() has read it, the file holds the last run's session.
        if (m_restored)
            m_store->clearRunning();
        return;
    }
    RunningFocus r = *m_running;
    // Each write refreshes the heartbeat that restoreRunning uses to judge staleness.
    r.heartbeat = m_clock();
    setRunning(r);
    m_store->saveRunning(r);
}

void FocusSession::armHeartbeat()
{
    m_heartbeat.reset();
    if (m_demo || !m_running || !m_store)
        return;
    m_heartbeat = m_delays->after(heartbeatSeconds, [this] { beat(); });
}

void FocusSession::beat()
{
    TimerTrace::tick(QStringLiteral("focus-heartbeat"));
    if (m_demo || !m_store)
        return;
    persistNow();
    // Reschedules itself for as long as a session runs.
    if (m_running)
        m_heartbeat = m_delays->after(heartbeatSeconds, [this] { beat(); });
}

void FocusSession::syncAmbient()
{
    if (!m_ambient)
        return;
    const AmbientSound sound = this->sound();
    // Sound plays only during unpaused focus. A paused stopwatch also has a remainder set (0), so
    // it is silent too.
    if (m_phase == Phase::focus && !m_pausedRemaining && sound != AmbientSound::off)
        m_ambient->play(sound, m_book.prefs.volume);
    else
        m_ambient->stop();
}

// MARK: restoring at start-up

void FocusSession::recoverEnding(const FocusRecord& record)
{
    // Matching by the record's id shows whether the earlier save reached the book.
    for (const FocusRecord& kept : m_book.records) {
        if (kept.id == record.id) {
            m_store->clearRunning(); // the book holds it: the run stopped before the file went
            return;
        }
    }
    // The run stopped after deciding the ending and before saving it: finish the saving now.
    std::vector<FocusAchievement> badges;
    // Badges are worked out again against the book as it stands now. This path does not call
    // onPhaseEnd or start a break.
    setBook(bookWith(record, badges));
    m_lastRecord = record;
    Q_EMIT lastRecordChanged();
    m_store->save(m_book, m_clock());
    m_store->clearRunning();
    recount();
    if (record.focusedSeconds >= 60 && onRecorded)
        onRecorded(record.focusedSeconds / 60);
    if (record.task && record.focusedSeconds >= 1 && onTaskFocus)
        onTaskFocus(*record.task, record.focusedSeconds);
    if (onFocusEnded)
        onFocusEnded(record, badges);
}

void FocusSession::restoreRunning()
{
    if (m_restored || m_running || !m_store || m_demo)
        return;
    // Before the book arrives, the restore is deferred to bookArrived.
    if (!m_loaded) {
        m_restoreOnArrival = true;
        return;
    }
    // Set before loading, so the file is read at most once per run.
    m_restored = true;
    FocusStore::RunningLoad load = m_store->loadRunning();
    if (!load.running)
        return;
    RunningFocus s = std::move(*load.running);
    if (s.ending) {
        recoverEnding(*s.ending);
        return;
    }
    const TimePoint now = m_clock();
    // A fresh heartbeat means the app was away only briefly, so the session continues; tick ends
    // it at once if its deadline passed meanwhile.
    if (secondsBetween(s.heartbeat, now) <= staleAfter) {
        setRunning(std::move(s));
        changed();
        tick();
        return;
    }
    // A session already paused keeps its own pause start but is relabelled as a relaunch pause.
    if (!s.pausedAt)
        s.pausedAt = s.heartbeat; // the time since the app was last known to run counts as pause
    s.pauseReason = relaunchReason;
    const bool strictDeep = s.deep && s.strict;
    setRunning(std::move(s));
    // Quitting a strict deep session counts as giving it up, with a note.
    if (strictDeep) {
        finishFocus(FocusOutcome::gaveUp, QStringLiteral("Quit during a strict session"));
        return;
    }
    changed();
    if (onResumePrompt)
        onResumePrompt(ResumeReason::relaunch);
}

// MARK: sleep and wake

void FocusSession::systemWillSleep()
{
    const TimePoint now = m_clock();
    if (!m_running) {
        // Only a running break is paused for sleep. sleepPaused marks it so waking resumes it,
        // while a break the user paused stays paused.
        if (m_break && m_break->end) {
            m_break->left = std::max(0.0, secondsBetween(now, *m_break->end));
            m_break->end.reset();
            m_break->sleepPaused = true;
            changed();
        }
        return;
    }
    RunningFocus r = *m_running;
    // An existing user pause is kept but becomes a sleep pause, so the 5-minute cap no longer
    // applies to it.
    if (!r.pausedAt)
        r.pausedAt = now;
    r.pauseReason = sleepReason;
    setRunning(std::move(r));
    changed();
}

void FocusSession::systemDidWake()
{
    const TimePoint now = m_clock();
    if (m_running && m_running->pauseReason == sleepReason && m_running->pausedAt) {
        // Sleep longer than 2 hours ends the session as interrupted.
        if (secondsBetween(*m_running->pausedAt, now) > sleepPauseLimit) {
            finishFocus(FocusOutcome::interrupted);
            return;
        }
        // Timers count time the machine was awake: the deadline is armed afresh from now.
        rearm();
        if (onResumePrompt)
            onResumePrompt(ResumeReason::sleep);
        return;
    }
    if (!m_running && m_break && m_break->sleepPaused) {
        m_break->end = plus(now, m_break->left.value_or(0));
        m_break->left.reset();
        m_break->sleepPaused = false;
        changed();
        return;
    }
    rearm();
}

// MARK: daily counts and reminders

void FocusSession::recount()
{
    if (m_demo)
        return;
    // Records count toward the day they ended on. Minutes include every outcome while sessions
    // count only completed ones; for example, 1500 s completed plus 400 s given up gives 1 session
    // and 31 minutes.
    const std::string today = DayKey::of(m_clock(), m_calendar);
    std::int64_t seconds = 0;
    int sessions = 0;
    for (const FocusRecord& record : m_book.records) {
        if (DayKey::of(record.end, m_calendar) != today)
            continue;
        seconds += record.focusedSeconds;
        sessions += record.outcome == FocusOutcome::completed;
    }
    setCounts(sessions, int(seconds / 60));
}

std::optional<int> FocusSession::dueReminder(TimePoint since, std::optional<TimePoint> now) const
{
    const TimePoint at = now.value_or(m_clock());
    // Reminders apply only when idle and nothing was completed today.
    if (m_running || m_sessionsToday != 0)
        return std::nullopt;
    // Minutes on the wall clock, not minutes elapsed since midnight: on the days
    // daylight saving begins or ends the two differ by an hour, and a reminder
    // for 09:00 must come at 09:00.
    const auto minuteOfDay = [this](TimePoint t) {
        const corvel::DateComponents c = m_calendar.components(t);
        return c.hour * 60 + c.minute;
    };
    const int n = minuteOfDay(at);
    int p = -1;
    // If `since` falls on an earlier day, p stays −1, so any reminder up to now counts.
    if (DayKey::of(since, m_calendar) == DayKey::of(at, m_calendar))
        p = minuteOfDay(since);
    std::vector<int> reminders = m_book.prefs.reminders;
    std::sort(reminders.begin(), reminders.end());
    // Gives the earliest reminder in (since, now]. For example, with 540 and 780, since 08:30
    // (510) and now 13:05 (785), the result is 540.
    for (const int r : reminders)
        if (p < r && r <= n)
            return r;
    return std::nullopt;
}
