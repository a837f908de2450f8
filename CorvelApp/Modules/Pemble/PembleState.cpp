/*
 * Runs the assistant persona. The constructor fills in missing hooks, loads the routines, memory
 * and activity files, and starts when auto-start is on and someone is signed in. `begin` registers
 * the routines' hot keys and arms a ticker that re-arms itself every 10 seconds. Each `tick` finds
 * the first due schedule: it either marks it handled (saving the book), logs a skip, or shows it
 * as the single pending run with a 15-second countdown. At the deadline, `runPendingNow` checks
 * again and goes through `runRoutine` and `run` to `starter`. `beginTask` and `endTask` then add
 * an activity entry, newest first, saved through queued writes.
 */
#include "Modules/Pemble/PembleState.h"

#include "Modules/Pemble/MemorySelector.h"
#include "Modules/Pemble/PembleSettings.h"
#include "Platform/HotKeys.h"

#include <QStringList>

#include <algorithm>
#include <chrono>

using corvel::SysTime;

namespace {

// One cap for `agentContext`, shared by the remembered facts and the previous request.
constexpr qsizetype contextBudget = 600;

// Fractional seconds, negative when `to` is earlier than `from`.
double secondsBetween(SysTime from, SysTime to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Positions 0 to 25 are letters and 26 onward are digits: 2 gives C, 26 gives 0 and 28 gives 2.
// Control is always held, and the routine's modifier set adds to it.
QKeyCombination keyCombination(const RoutineHotkey& hotkey, std::uint32_t position)
{
    const Qt::Key key =
        position < 26 ? Qt::Key(Qt::Key_A + int(position)) : Qt::Key(Qt::Key_0 + int(position - 26));
    Qt::KeyboardModifiers mods = Qt::ControlModifier;
    switch (hotkey.mods) {
    case RoutineHotkey::Mods::controlOption:
        mods |= Qt::AltModifier;
        break;
    case RoutineHotkey::Mods::controlOptionShift:
        mods |= Qt::AltModifier | Qt::ShiftModifier;
        break;
    case RoutineHotkey::Mods::commandControl:
        mods |= Qt::MetaModifier; // the Super key stands for Command
        break;
    }
    return QKeyCombination(mods, key);
}

} // namespace

// `load` runs before `begin` so hot keys and schedules use the files' routines. `hotkeyMaker` is
// normally still empty here, and `registerHotKeys` registers nothing without it. Keys therefore
// appear only on a later `begin` or `registerHotKeys` call.
PembleState::PembleState(PembleSettings& settings, PembleStore store, Setup setup, QObject* parent)
    : QObject(parent), m_settings(settings), m_store(std::move(store)), m_signedIn(std::move(setup.signedIn)),
      m_creditsLeft(std::move(setup.creditsLeft)), m_autoStart(setup.autoStart), m_delays(setup.delays),
      m_now(std::move(setup.now)), m_calendar(std::move(setup.calendar))
{
    // After this block `m_delays` is never null: either the injected one or an owned timer-based
    // one.
    if (!m_delays) {
        m_ownDelays = std::make_unique<TimerDelays>();
        m_delays = m_ownDelays.get();
    }
    // Empty functions passed in `Setup` are replaced, so `signedIn()` and `m_creditsLeft()` can
    // always be called.
    if (!m_signedIn)
        m_signedIn = [] { return false; };
    if (!m_creditsLeft)
        m_creditsLeft = [] { return std::optional<int>(); };
    load();
    connect(&m_settings, &PembleSettings::changed, this, &PembleState::changed);
    if (m_autoStart && signedIn())
        begin();
}

PembleState::~PembleState()
{
    // The hot keys call back into this object: release them first.
    m_hotKeys.clear();
    // Both pending tasks capture `this`. Resetting them stops a tick or deadline firing during
    // destruction.
    m_ticker.reset();
    m_deadlineTask.reset();
}

// The injected clock wins, so tests control every "now" used for schedules, countdowns and log
// entries.
SysTime PembleState::now() const
{
    return m_now ? m_now() : std::chrono::system_clock::now();
}

// Follows the map's `QUuid` ordering, not the routine list's order.
std::vector<QUuid> PembleState::hotKeyRoutines() const
{
    std::vector<QUuid> ids;
    for (const auto& [id, key] : m_hotKeys)
        ids.push_back(id);
    return ids;
}

// Published fields.

void PembleState::setWakeOn(bool on)
{
    // Each setter returns early on equal values, so the signals mean a real change.
    if (m_wakeOn == on)
        return;
    m_wakeOn = on;
    Q_EMIT wakeOnChanged();
    Q_EMIT changed();
}

void PembleState::setBusyNow(bool busy)
{
    if (m_busyNow == busy)
        return;
    m_busyNow = busy;
    Q_EMIT busyNowChanged();
    Q_EMIT changed();
}

void PembleState::setWakeTesting(bool on)
{
    if (m_wakeTesting == on)
        return;
    m_wakeTesting = on;
    Q_EMIT wakeTestingChanged();
    Q_EMIT changed();
}

void PembleState::setWakeHeardText(const QString& text)
{
    if (m_wakeHeardText == text)
        return;
    m_wakeHeardText = text;
    Q_EMIT wakeHeardTextChanged();
    Q_EMIT changed();
}

// Always counts and emits; unlike the setters there is no equality check.
void PembleState::addWakeHit()
{
    ++m_wakeHits;
    Q_EMIT wakeHitsChanged();
    Q_EMIT changed();
}

void PembleState::setWakeTestNote(const QString& note)
{
    if (m_wakeTestNote == note)
        return;
    m_wakeTestNote = note;
    Q_EMIT wakeTestNoteChanged();
    Q_EMIT changed();
}

void PembleState::testWake(bool on)
{
    // A new test starts from zero hits and cleared text before `wakeTesting` turns on, so the UI
    // never shows the previous test's results.
    if (on) {
        if (m_wakeHits != 0) {
            m_wakeHits = 0;
            Q_EMIT wakeHitsChanged();
        }
        setWakeHeardText({});
        setWakeTestNote({});
    }
    setWakeTesting(on);
    if (wakeTestControl)
        wakeTestControl(on);
}

// Starting and stopping.

void PembleState::accountChanged()
{
    Q_EMIT changed();
    if (!signedIn())
        end();
    else if (m_autoStart)
        begin();
}

void PembleState::begin()
{
    if (!signedIn())
        return;
    registerHotKeys();
    if (!m_ticker)
        armTicker();
}

void PembleState::armTicker()
{
    // Re-arms before `tick` so the cycle continues whatever `tick` does. The new task replaces the
    // one that is firing.
    m_ticker = m_delays->after(tickSeconds, [this] {
        armTicker();
        tick();
    });
}

// Stopping the ticker first means no new pass can show a run after `clearPending` drops the
// current one.
void PembleState::end()
{
    m_ticker.reset();
    clearPending();
    m_hotKeys.clear();
    if (m_wakeTesting) {
        setWakeTesting(false);
        if (wakeTestControl)
            wakeTestControl(false);
    }
}

void PembleState::registerHotKeys()
{
    // Releasing every key first means deleted routines or changed hot keys leave no stale
    // registration.
    m_hotKeys.clear();
    if (!signedIn() || !hotkeyMaker)
        return;
    for (std::size_t i = 0; i < m_routines.size(); ++i) {
        const Routine& routine = m_routines[i];
        if (!routine.hotkey)
            continue;
        const QUuid id = routine.id;
        // The guard lets a queued press arriving after destruction, or after sign-out, do nothing.
        const QPointer<PembleState> self(this);
        // The press arrives inside the X event handling: the run starts on a later turn.
        auto action = [self, id] {
            QMetaObject::invokeMethod(
                self.data(),
                [self, id] {
                    if (self && self->signedIn())
                        self->runRoutine(id, Source::hotkey);
                },
                Qt::QueuedConnection);
        };
        // The registration id is 100 plus the routine's index. A null token leaves the routine out
        // of `m_hotKeys` and `hotKeyRoutines()`.
        if (std::unique_ptr<HotKey> token = hotkeyMaker(quint32(100 + i), *routine.hotkey, std::move(action)))
            m_hotKeys[id] = std::move(token);
    }
}

PembleState::HotkeyMaker PembleState::hotKeysMaker(HotKeys& keys)
{
    // The maker holds `keys` weakly and answers null once it is gone, or when the hot key has no
    // key code.
    return [keys = QPointer<HotKeys>(&keys)](quint32 id, const RoutineHotkey& hotkey,
                                             std::function<void()> action) -> std::unique_ptr<HotKey> {
        const std::optional<std::uint32_t> position = hotkey.keyCode();
        if (!keys || !position)
            return nullptr;
        return keys->add(id, keyCombination(hotkey, *position), std::move(action));
    };
}

// Schedules.

void PembleState::tick()
{
    if (!signedIn()) {
        clearPending();
        return;
    }
    // Only one run can count down at a time, and while it does no schedule is examined.
    if (m_pending)
        return;
    const SysTime at = now();
    for (std::size_t i = 0; i < m_schedules.size(); ++i) {
        const Schedule& schedule = m_schedules[i];
        if (!schedule.enabled)
            continue;
        // The next occurrence is counted from the last firing, or from creation if the schedule
        // never fired.
        const std::optional<SysTime> due =
            schedule.nextRun(schedule.lastFired.value_or(schedule.created), m_calendar);
        if (!due || *due > at)
            continue;
        const auto found = std::find_if(m_routines.begin(), m_routines.end(), [&](const Routine& routine) {
            return routine.id == schedule.routineID;
        });
        // A missing or invalid routine, or paused schedules, consume the occurrence without a log
        // entry, so it does not fire once unpaused.
        if (found == m_routines.end() || !found->isValid() || m_settings.schedulesPaused()) {
            markHandled(i, at);
            continue;
        }
        const Routine routine = *found;
        // Due at 9:00 and seen at 9:11 is 660 s late, over the 600 s limit, so it is logged as
        // skipped with the due time.
        if (secondsBetween(*due, at) > lateSeconds) {
            markHandled(i, at);
            logSkip(routine, QStringLiteral("Skipped: the computer was asleep or Quelby was closed at ") +
                                 timeText(*due) + QLatin1Char('.'));
            continue;
        }
        // Tried again on later passes until it is too late.
        if (isLocked() || isBusy())
            continue;
        if (const QList<AppPermission> missing = missingPermissions(); !missing.isEmpty()) {
            markHandled(i, at);
            logSkip(routine,
                    QStringLiteral("Skipped: ") + missingNames(missing) + QStringLiteral(" is off."));
            continue;
        }
        const QUuid scheduleID = schedule.id;
        // Marked handled as soon as it is shown, so a cancelled countdown never brings this
        // occurrence back. Returning ensures at most one pending run per pass.
        markHandled(i, at);
        show(PendingRun{scheduleID, routine, at, at + std::chrono::seconds(int(countdownSeconds))});
        return;
    }
}

// A one-time schedule is disabled after its single firing. Every call emits and saves the whole
// book.
void PembleState::markHandled(std::size_t index, SysTime at)
{
    Schedule& schedule = m_schedules[index];
    schedule.lastFired = at;
    if (schedule.kind == Schedule::Kind::once)
        schedule.enabled = false;
    Q_EMIT schedulesChanged();
    saveBook();
}

void PembleState::show(PendingRun run)
{
    // A deadline already passed gives a wait of 0 rather than a negative delay.
    const double wait = std::max(0.0, secondsBetween(now(), run.deadline));
    m_pending = std::move(run);
    m_deadlineTask = m_delays->after(wait, [this] { runPendingNow(); });
    Q_EMIT pendingChanged();
    Q_EMIT changed();
}

void PembleState::clearPending()
{
    // The task is dropped even when nothing is pending. Signals fire only if a run was actually
    // removed.
    m_deadlineTask.reset();
    if (!m_pending)
        return;
    m_pending.reset();
    Q_EMIT pendingChanged();
    Q_EMIT changed();
}

void PembleState::runPendingNow()
{
    if (!m_pending)
        return;
    // Copied first, because `clearPending` empties `m_pending`.
    const PendingRun run = *m_pending;
    clearPending();
    if (!signedIn())
        return; // marked handled when it was shown: nothing to log
    if (isLocked()) {
        logSkip(run.routine, QStringLiteral("Skipped: the computer was locked."));
        return;
    }
    if (const QList<AppPermission> missing = missingPermissions(); !missing.isEmpty()) {
        logSkip(run.routine,
                QStringLiteral("Skipped: ") + missingNames(missing) + QStringLiteral(" is off."));
        return;
    }
    // The lock and permissions are checked again at the deadline because they may have changed
    // during the countdown. Any outcome other than started is logged with the busy text.
    if (runRoutine(run.routine.id, Source::schedule).kind != RunDecision::Kind::started)
        logSkip(run.routine, QStringLiteral("Skipped: Pemble was busy with something else."));
}

// The two known permissions get display names, and others use `permissionId`. Both missing gives
// "Screen Recording and Accessibility".
QString PembleState::missingNames(const QList<AppPermission>& missing) const
{
    QStringList names;
    for (AppPermission permission : missing)
        names.push_back(permission == AppPermission::accessibility     ? QStringLiteral("Accessibility")
                        : permission == AppPermission::screenRecording ? QStringLiteral("Screen Recording")
                                                                       : permissionId(permission));
    return names.join(QStringLiteral(" and "));
}

// Runs.

RunDecision PembleState::runRoutine(const QUuid& id, Source source)
{
    if (!signedIn())
        return {RunDecision::Kind::signedOut, {}};
    const auto found = std::find_if(m_routines.begin(), m_routines.end(),
                                    [&id](const Routine& routine) { return routine.id == id; });
    if (found == m_routines.end() || !found->isValid())
        return {RunDecision::Kind::nothingToRun, {}};
    // Only scheduled runs are refused for a locked screen or missing permissions; hot-key and
    // spoken runs go straight on.
    if (source == Source::schedule) {
        if (isLocked())
            return {RunDecision::Kind::locked, {}};
        if (QList<AppPermission> missing = missingPermissions(); !missing.isEmpty())
            return {RunDecision::Kind::permissionsOff, std::move(missing)};
    }
    // The goal is trimmed and cut to 1000 units. The log label is "Routine: " plus the name, not
    // the goal.
    const QString goal = PembleText::cut(found->goal.trimmed(), 1000);
    return run(goal, source, QStringLiteral("Routine: ") + found->name);
}

RunDecision PembleState::run(const QString& goal, Source source, const std::optional<QString>& label)
{
    if (!signedIn())
        return {RunDecision::Kind::signedOut, {}};
    const QString trimmed = goal.trimmed();
    if (trimmed.isEmpty())
        return {RunDecision::Kind::nothingToRun, {}};
    if (isBusy())
        return {RunDecision::Kind::busy, {}};
    // `beginTask` reads these two fields, so they are set before the starter is asked. On refusal
    // only the label is cleared.
    m_nextSource = source;
    m_nextLabel = label;
    if (starter(trimmed))
        return {RunDecision::Kind::started, {}};
    m_nextLabel.reset();
    return {RunDecision::Kind::busy, {}};
}

std::optional<Routine> PembleState::routineFor(const QString& text) const
{
    if (!signedIn())
        return std::nullopt;
    // Invalid routines are left out, so a request can only name a runnable routine.
    std::vector<Routine> named;
    for (const Routine& routine : m_routines)
        if (routine.isValid())
            named.push_back(routine);
    return RoutineMatcher::match(text, named);
}

// The activity log.

void PembleState::setNext(Source source, std::optional<QString> label)
{
    m_nextSource = source;
    m_nextLabel = std::move(label);
}

void PembleState::beginTask(const QString& goal)
{
    // Takes the pending source and label, then resets them to voice with no label. A run with no
    // `setNext` call is therefore logged as voice under its goal. Credits are noted for `endTask`.
    m_current = Running{m_nextLabel.value_or(goal), m_nextSource, m_creditsLeft()};
    m_nextSource = Source::voice;
    m_nextLabel.reset();
}

void PembleState::endTask(const QString& summary, bool success, int steps)
{
    // Without a matching `beginTask` there is nothing to log.
    if (!m_current)
        return;
    const Running running = *m_current;
    m_current.reset();
    std::optional<int> credits;
    const std::optional<int> left = m_creditsLeft();
    // Credits are recorded only when both counts are known and did not rise: 120 before and 117
    // after gives 3, while 117 then 120 gives none.
    if (running.creditsBefore && left && *running.creditsBefore >= *left)
        credits = *running.creditsBefore - *left;
    append(ActivityEntry{QUuid::createUuid(), now(), PembleText::cut(running.goal.trimmed(), 200),
                         PembleText::cut(summary.trimmed(), 300), std::max(steps, 0), credits, success,
                         running.source});
}

void PembleState::logSkip(const Routine& routine, const QString& text)
{
    // A skip is always logged as a failed scheduled entry with zero steps and no credits.
    append(ActivityEntry{QUuid::createUuid(), now(),
                         PembleText::cut(QString(QStringLiteral("Routine: ") + routine.name).trimmed(), 200),
                         PembleText::cut(text.trimmed(), 300), 0, std::nullopt, false, Source::schedule});
}

void PembleState::append(ActivityEntry entry)
{
    std::vector<ActivityEntry> entries;
    entries.reserve(m_activity.size() + 1);
    // The new entry goes first so the log stays newest first before `ActivityLog::pruned` applies
    // the 200 limit.
    entries.push_back(std::move(entry));
    entries.insert(entries.end(), m_activity.begin(), m_activity.end());
    m_activity = ActivityLog::pruned(std::move(entries), activityLimit);
    Q_EMIT activityChanged();
    Q_EMIT changed();
    saveActivity();
}

QString PembleState::agentContext(const QString& goal, const QString& previous) const
{
    QString context;
    if (m_settings.memoryEnabled())
        context = MemorySelector::context(m_memory, goal, int(contextBudget));
    const QString p = previous.trimmed();
    if (!p.isEmpty()) {
        const QString prefix =
            context.isEmpty() ? QStringLiteral("Previous request: ") : QStringLiteral(" Previous request: ");
        // The previous request gets whatever room is left after the facts and its prefix. For
        // example, facts of 560 units with a 19-unit prefix leave 21 units; facts of 570 leave 11,
        // under 12, so the request is dropped.
        const qsizetype room = contextBudget - context.size() - prefix.size();
        if (room >= 12)
            context += prefix + PembleText::cut(p, room);
    }
    return PembleText::cut(context, contextBudget);
}

// Files.

void PembleState::load()
{
    const auto book = m_store.loadBook();
    m_routines = book.value.routines;
    m_schedules = book.value.schedules;
    // A newer file, or one that is there but could not be read, is never written over.
    if (book.status == LoadStatus::newer || book.status == LoadStatus::unreadable)
        m_readOnly.insert(QStringLiteral("routines"));
    if (book.status == LoadStatus::newer || book.status == LoadStatus::damaged ||
        book.status == LoadStatus::unreadable)
        m_storageNote = note(QStringLiteral("routines.json"), book.status);

    const auto memory = m_store.loadMemory();
    m_memory = memory.value;
    if (memory.status == LoadStatus::newer || memory.status == LoadStatus::unreadable)
        m_readOnly.insert(QStringLiteral("memory"));

    const auto activity = m_store.loadActivity();
    m_activity = activity.value;
    if (activity.status == LoadStatus::newer || activity.status == LoadStatus::unreadable)
        m_readOnly.insert(QStringLiteral("activity"));

    // The starting routines, or the converted legacy list, in the current form.
    if (book.status == LoadStatus::migrated)
        m_store.backupLegacyBook();
    if (book.status == LoadStatus::fresh || book.status == LoadStatus::migrated)
        saveBook();
}

void PembleState::saveBook()
{
    // A save the writer would refuse is not asked for.
    if (m_store.bookHeld())
        return;
    // A failed save is silent: the routines stay as they are in memory.
    m_writes.submit(int(File::routines), [store = m_store, book = RoutineBook{m_routines, m_schedules}] {
        return store.saveBook(book);
    });
}

void PembleState::saveActivity()
{
    // Like `saveBook`: skipped when the store holds the file, and otherwise saving a copy of the
    // log taken now.
    if (m_store.activityHeld())
        return;
    m_writes.submit(int(File::activity),
                    [store = m_store, entries = m_activity] { return store.saveActivity(entries); });
}

void PembleState::flush()
{
    m_writes.flush();
}

QString PembleState::note(const QString& file, LoadStatus status)
{
    // A damaged status, and any status without its own case, gets the set-aside text.
    switch (status) {
    case LoadStatus::newer:
        return file +
               QStringLiteral(" was made by a newer Quelby, so it is kept as it is and not changed here.");
    case LoadStatus::unreadable:
        // Still in its place, unlike a damaged file: saying it was set aside would be untrue.
        return file + QStringLiteral(" could not be read, so it is kept as it is and not changed here.");
    default:
        return file +
               QStringLiteral(" could not be read. It was set aside and the starting routines are back.");
    }
}

QString PembleState::timeText(SysTime date) const
{
    const corvel::DateComponents parts = m_calendar.components(date);
    // 12-hour clock: hour 0 shows as 12 AM and hour 13 as 1 PM. Minutes are zero-padded, so 9:05
    // shows as "9:05 AM".
    const int hour = parts.hour % 12 == 0 ? 12 : parts.hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(parts.minute, 2, 10, QLatin1Char('0'))
        .arg(parts.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}
