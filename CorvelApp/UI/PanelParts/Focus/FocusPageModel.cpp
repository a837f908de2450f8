/*
 * View model for the focus page. Nearly every getter reads the attached FocusSession and
 * TimerState directly at the time m_now, so the model keeps little state of its own: the stopwatch
 * toggle, the reviewed flag, the typed note and the give-up confirmation. Session and timer
 * signals go through refresh, and so do changes to now, reviewed, confirming, a chosen preset and
 * the stopwatch toggle. refresh only emits changed(), and QML then rereads every getter. Actions
 * call straight into the session or timer. Without a session, getters fall back to defaults (oak,
 * 25 minutes, a goal of 120 minutes) and most actions do nothing.
 */
#include "UI/PanelParts/Focus/FocusPageModel.h"

#include "UI/Kit/Tokens/Palette.h"
#include "UI/PanelParts/Focus/FocusPageRules.h"

#include <CorvelCore/CommandParser.h>

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

using Phase = FocusSession::Phase;
// How long an armed give-up waits for its second tap.
constexpr double confirmSeconds = 3;

QString clockText(double seconds)
{
    return QString::fromStdString(corvel::CommandParser::clock(seconds));
}

} // namespace

FocusPageModel::FocusPageModel(QObject* parent)
    : QObject(parent), m_now(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0),
      m_ownDelays(std::make_unique<TimerDelays>())
{
    m_delays = m_ownDelays.get();
}

FocusPageModel::~FocusPageModel() = default;

void FocusPageModel::setFocus(FocusSession* focus)
{
    if (m_focus == focus)
        return;
    for (const QMetaObject::Connection& c : std::as_const(m_focusConnections))
        disconnect(c);
    m_focusConnections.clear();
    m_focus = focus;
    if (focus) {
        // Every one of these signals refreshes the page. runningChanged is connected a second time
        // below, to followRunning, after its refresh connection.
        for (auto signal : {&FocusSession::phaseChanged, &FocusSession::endDateChanged,
                            &FocusSession::pausedRemainingChanged, &FocusSession::sessionsTodayChanged,
                            &FocusSession::minutesTodayChanged, &FocusSession::needsResumeChanged,
                            &FocusSession::bookChanged, &FocusSession::runningChanged})
            m_focusConnections << connect(focus, signal, this, &FocusPageModel::refresh);
        m_focusConnections << connect(focus, &FocusSession::runningChanged, this,
                                      &FocusPageModel::followRunning);
        // A page opened again over a running session keeps the note typed before.
        followRunning();
    }
    Q_EMIT focusChanged();
    refresh();
}

void FocusPageModel::followRunning()
{
    // The note is copied only when a running session with a new id appears, so repeated signals
    // from the same session never overwrite what was typed. When the session ends, the local note
    // stays as it is.
    if (!m_focus || !m_focus->running() || m_focus->running()->id == m_noteSession)
        return;
    const RunningFocus& r = *m_focus->running();
    m_noteSession = r.id;
    if (m_note != r.note) {
        m_note = r.note;
        Q_EMIT noteChanged();
    }
}

void FocusPageModel::setTimer(TimerState* timer)
{
    if (m_timer == timer)
        return;
    for (const QMetaObject::Connection& c : std::as_const(m_timerConnections))
        disconnect(c);
    m_timerConnections.clear();
    m_timer = timer;
    if (timer) {
        m_timerConnections << connect(timer, &TimerState::isActiveChanged, this, &FocusPageModel::refresh)
                           << connect(timer, &TimerState::endDateChanged, this, &FocusPageModel::refresh)
                           << connect(timer, &TimerState::pausedRemainingChanged, this,
                                      &FocusPageModel::refresh);
    }
    Q_EMIT timerChanged();
    refresh();
}

void FocusPageModel::setNow(double now)
{
    if (m_now == now)
        return;
    m_now = now;
    Q_EMIT nowChanged();
    refresh();
}

void FocusPageModel::setReviewed(bool reviewed)
{
    if (m_reviewed == reviewed)
        return;
    m_reviewed = reviewed;
    // reviewed has no signal of its own; the change reaches QML through changed().
    refresh();
}

void FocusPageModel::setNote(const QString& note)
{
    if (m_note != note) {
        m_note = note;
        Q_EMIT noteChanged();
    }
    // The note is written to the session only while one is running and its note differs, so typing
    // the same text twice writes once. With nothing running, the note stays local.
    if (m_focus && m_focus->running() && m_focus->running()->note != note)
        m_focus->setRunningNote(note);
}

void FocusPageModel::refresh()
{
    Q_EMIT changed();
}

FocusSession::TimePoint FocusPageModel::at() const
{
    // A non-finite `now` is read as epoch 0 before the integer cast.
    const double s = std::isfinite(m_now) ? m_now : 0;
    return FocusSession::TimePoint(
        std::chrono::duration_cast<FocusSession::TimePoint::duration>(std::chrono::duration<double>(s)));
}

std::vector<TreeSpecies> FocusPageModel::owned() const
{
    // Without a session, only oak counts as owned.
    if (!m_focus)
        return {TreeSpecies::oak};
    // longestStreak is tested before it is called; when it is unset, the streak counts as 0.
    const std::int64_t streak = m_focus->longestStreak ? m_focus->longestStreak() : 0;
    return FocusEconomy::owned(streak, m_focus->book().bought);
}

// MARK: reading

bool FocusPageModel::onBreak() const
{
    return m_focus && (m_focus->phase() == Phase::shortBreak || m_focus->phase() == Phase::longBreak);
}

bool FocusPageModel::running() const
{
    return m_focus && m_focus->running().has_value();
}

bool FocusPageModel::idle() const
{
    // Idle means no running session and no break; running() checks the running record, and
    // onBreak() checks the phase.
    return !running() && !onBreak();
}

QString FocusPageModel::treesText() const
{
    return FocusPageRules::treesText(m_focus ? m_focus->sessionsToday() : 0);
}

QString FocusPageModel::minutesText() const
{
    // Without a session the text reads as 0 minutes of a 120-minute goal.
    return m_focus ? FocusPageRules::minutesText(m_focus->minutesToday(), m_focus->dailyGoalMinutes())
                   : FocusPageRules::minutesText(0, 120);
}

double FocusPageModel::goalFraction() const
{
    return m_focus ? FocusPageRules::goalFraction(m_focus->minutesToday(), m_focus->dailyGoalMinutes()) : 0;
}

int FocusPageModel::minutes() const
{
    return m_focus ? m_focus->focusMinutes() : 25;
}

QString FocusPageModel::plantTitle() const
{
    return FocusPageRules::plantTitle(m_stopwatch, minutes());
}

namespace {

// Without a session the ring gets only the stopwatch toggle. Otherwise it also gets the session's
// phase, stored minutes, mode, and its elapsed, remaining and progress values at t. clock() and
// fraction() each compute the ring again.
FocusPageRules::Ring ringOf(const FocusSession* focus, bool stopwatch, FocusSession::TimePoint t)
{
    FocusPageRules::RingInput in;
    in.stopwatchToggle = stopwatch;
    if (!focus)
        return FocusPageRules::ring(in);
    in.idle = focus->phase() == Phase::idle;
    in.storedMinutes = focus->focusMinutes();
    in.isStopwatch = focus->isStopwatch();
    in.elapsed = focus->elapsedSeconds(t);
    in.remaining = focus->remaining(t);
    in.progress = focus->progress(t);
    return FocusPageRules::ring(in);
}

} // namespace

QString FocusPageModel::clock() const
{
    return clockText(ringOf(m_focus.data(), m_stopwatch, at()).seconds);
}

double FocusPageModel::fraction() const
{
    return ringOf(m_focus.data(), m_stopwatch, at()).fraction;
}

bool FocusPageModel::clockActive() const
{
    // True in a break as well as in focus, as long as nothing is paused.
    return m_focus && m_focus->phase() != Phase::idle && !m_focus->pausedRemaining();
}

bool FocusPageModel::countsUp() const
{
    return m_focus && m_focus->isStopwatch();
}

int FocusPageModel::treeStage() const
{
    // While running, the tree shows the session's stage at `now`. Otherwise it previews the stage
    // for the chosen minutes and toggle.
    if (running())
        return PlantStages::raw(m_focus->stage(at()));
    return PlantStages::raw(FocusPageRules::idleStage(minutes(), m_stopwatch));
}

int FocusPageModel::treeSpecies() const
{
    return TreeSpeciesTable::raw(m_focus ? m_focus->species() : TreeSpecies::oak);
}

bool FocusPageModel::paused() const
{
    return m_focus && m_focus->pausedRemaining().has_value();
}

int FocusPageModel::dots() const
{
    return m_focus ? FocusPageRules::cycleDots(m_focus->sessionsToday(), m_focus->phase() == Phase::longBreak)
                   : 0;
}

int FocusPageModel::ringedDot() const
{
    // The ringed dot is the dots count during focus only; -1 means no dot is ringed.
    return m_focus && m_focus->phase() == Phase::focus ? dots() : -1;
}

QString FocusPageModel::phaseName() const
{
    FocusPageRules::PhaseInput in;
    in.stopwatchToggle = m_stopwatch;
    if (m_focus) {
        in.phase = m_focus->phase();
        in.needsResume = m_focus->needsResume();
        in.paused = m_focus->pausedRemaining().has_value();
        in.isStopwatch = m_focus->isStopwatch();
    }
    return FocusPageRules::phaseName(in);
}

QString FocusPageModel::title() const
{
    if (onBreak())
        return phaseName();
    // A break is titled by its phase name. Otherwise the title is the selected tag's name, or
    // "Focus" without a tag.
    return hasTag() ? m_focus->selectedTag()->name : QStringLiteral("Focus");
}

QString FocusPageModel::subtitle() const
{
    if (onBreak())
        return QStringLiteral("Stretch, breathe, water");
    // The deep suffix is added only while a session is running and marked deep.
    const bool deep = running() && m_focus->running()->deep;
    return phaseName() + (deep ? QStringLiteral(", Deep focus") : QString());
}

QColor FocusPageModel::dotColor() const
{
    return hasTag() ? tagColor() : Palette::secondary();
}

int FocusPageModel::controls() const
{
    FocusPageRules::ControlsInput in;
    in.onBreak = onBreak();
    if (m_focus) {
        in.needsResume = m_focus->needsResume();
        in.paused = m_focus->pausedRemaining().has_value();
        in.canCancelFree = m_focus->canCancelFree(at());
        in.isStopwatch = m_focus->isStopwatch();
    }
    return int(FocusPageRules::controls(in));
}

bool FocusPageModel::canPause() const
{
    return m_focus && m_focus->canPause();
}

bool FocusPageModel::strict() const
{
    return running() && m_focus->running()->strict;
}

bool FocusPageModel::showsSoundIcon() const
{
    return m_focus && (m_focus->isStopwatch() || m_focus->pausedRemaining().has_value());
}

QString FocusPageModel::tagTitle() const
{
    return hasTag() ? m_focus->selectedTag()->name : QStringLiteral("No tag");
}

bool FocusPageModel::hasTag() const
{
    return m_focus && m_focus->selectedTag().has_value();
}

QColor FocusPageModel::tagColor() const
{
    return hasTag() ? m_focus->selectedTag()->color() : Palette::label();
}

QString FocusPageModel::soundTitle() const
{
    return FocusPageRules::soundTitle(m_focus ? m_focus->sound() : AmbientSound::off);
}

QString FocusPageModel::soundSymbol() const
{
    return FocusPageRules::soundSymbol(m_focus ? m_focus->sound() : AmbientSound::off);
}

bool FocusPageModel::deepOn() const
{
    // Deep shows as on only when the preference is set and the page has been reviewed.
    return m_focus && m_focus->book().prefs.deepByDefault && m_reviewed;
}

bool FocusPageModel::timerActive() const
{
    return m_timer && m_timer->isActive();
}

bool FocusPageModel::timerPaused() const
{
    return m_timer && m_timer->pausedRemaining().has_value();
}

QString FocusPageModel::timerClock() const
{
    // Without a timer the clock shows 0 seconds.
    return clockText(m_timer ? m_timer->remaining(at()) : 0);
}

bool FocusPageModel::presetSelected(int preset, int storedMinutes, bool stopwatch)
{
    return FocusPageRules::presetSelected(preset, storedMinutes, stopwatch);
}

// MARK: actions

void FocusPageModel::choosePreset(int preset)
{
    // Picking a preset always leaves stopwatch mode, even without a session.
    m_stopwatch = false;
    if (m_focus)
        m_focus->setFocusMinutes(preset);
    refresh();
}

void FocusPageModel::toggleStopwatch()
{
    m_stopwatch = !m_stopwatch;
    refresh();
}

void FocusPageModel::primary()
{
    if (!m_focus)
        return;
    // While a focus or break is under way, the primary button pauses or resumes. Planting happens
    // only from idle.
    if (m_focus->phase() != Phase::idle) {
        m_focus->togglePause();
        return;
    }
    // The note and any armed give-up are cleared before the new session starts.
    setNote(QString());
    setConfirming(false);
    const FocusPrefs& prefs = m_focus->book().prefs;
    const bool deep = prefs.deepByDefault;
    // deepStrict is tested before it is called, and strictness applies only when deep is on.
    const bool strictDeep = deep && m_focus->deepStrict && m_focus->deepStrict();
    // Minutes come from the stored prefs through plantMinutes, and the mode from the toggle. The
    // tag is the last one used, and the species is limited to the owned ones. The fifth argument
    // is nullopt.
    m_focus->plant(FocusPageRules::plantMinutes(prefs.minutes),
                   m_stopwatch ? FocusMode::stopwatch : FocusMode::timer, prefs.lastTagID,
                   FocusPageRules::plantSpecies(prefs.species, owned()), std::nullopt, deep, strictDeep);
}

void FocusPageModel::dragTo(double x, double y)
{
    // Dragging sets minutes only while idle and in timer mode.
    if (!m_focus || m_focus->phase() != Phase::idle || m_stopwatch)
        return;
    const int m = FocusPageRules::minutesAt(x, y);
    // The minutes are written only when the value under the drag differs, so moving within one
    // value sends no setter call.
    if (m != m_focus->focusMinutes())
        m_focus->setFocusMinutes(m);
}

void FocusPageModel::nextSpecies()
{
    if (!m_focus || !idle())
        return;
    // The species stays unchanged when the rules give no next species.
    if (const std::optional<TreeSpecies> next = FocusPageRules::nextSpecies(owned(), m_focus->species()))
        m_focus->setSpecies(*next);
}

void FocusPageModel::setConfirming(bool confirming)
{
    if (m_confirming == confirming)
        return;
    m_confirming = confirming;
    refresh();
}

void FocusPageModel::giveUp()
{
    if (!m_focus)
        return;
    // A tap while confirming gives up. The first tap arms the confirmation and schedules a disarm
    // after confirmSeconds, keeping the pending handle in m_disarms.
    if (m_confirming) {
        setConfirming(false);
        m_focus->giveUp();
        return;
    }
    setConfirming(true);
    m_disarms.push_back(m_delays->after(confirmSeconds, [this] { setConfirming(false); }));
}

void FocusPageModel::holdGiveUp()
{
    // The hold stops the session at once, with no confirmation.
    if (m_focus)
        m_focus->stop();
}

void FocusPageModel::togglePause()
{
    if (m_focus)
        m_focus->togglePause();
}

void FocusPageModel::endInterrupted()
{
    if (m_focus)
        m_focus->endInterrupted();
}

void FocusPageModel::finish()
{
    if (m_focus)
        m_focus->finishStopwatch();
}

void FocusPageModel::cancel()
{
    if (m_focus)
        m_focus->cancel();
}

void FocusPageModel::skip()
{
    if (m_focus)
        m_focus->skip();
}

void FocusPageModel::nextTag()
{
    if (!m_focus)
        return;
    std::vector<QString> ids;
    // The tags cycle in the order activeTags returns; nextTag gets the selected id, or none when
    // no tag is selected.
    for (const FocusTag& tag : m_focus->activeTags())
        ids.push_back(tag.id);
    const std::optional<FocusTag> selected = m_focus->selectedTag();
    const std::optional<QString> next =
        FocusPageRules::nextTag(ids, selected ? std::optional<QString>(selected->id) : std::nullopt);
    // The tag is left unchanged when the rules give nothing.
    if (next)
        m_focus->setTag(*next);
}

void FocusPageModel::nextSound()
{
    if (m_focus)
        m_focus->setSound(FocusPageRules::nextSound(m_focus->sound()));
}

void FocusPageModel::startTimer(int minutes)
{
    // Minutes are converted to seconds for the timer.
    if (m_timer)
        m_timer->start(minutes * 60.0);
}

void FocusPageModel::toggleTimer()
{
    if (m_timer)
        m_timer->togglePause();
}

void FocusPageModel::cancelTimer()
{
    if (m_timer)
        m_timer->cancel();
}

void FocusPageModel::toggleDeep()
{
    if (!m_focus)
        return;
    // Before the page is reviewed, the toggle asks for the focus section instead of changing the
    // preference.
    if (!m_reviewed) {
        Q_EMIT focusSectionWanted();
        return;
    }
    // Flips the stored preference through the session's updatePrefs callback.
    m_focus->updatePrefs([](FocusPrefs& prefs) { prefs.deepByDefault = !prefs.deepByDefault; });
}
