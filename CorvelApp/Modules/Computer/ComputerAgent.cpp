/*
 * Runs one computer-use session as a chain of steps scheduled through pause, each tagged with a
 * run number so that a step left from a finished or restarted run does nothing. start schedules
 * either go or the permission polling; go activates the run and calls look, which takes a
 * screenshot, retries on failure, and hands the result to looked, which ends the run. finish is
 * the single exit: it bumps the run number, drops the pending pause, answers any open card with
 * none and tells the sink. StopKeys holds the Escape keys while a run is active and forwards a
 * press to its stop callback on a later turn.
 */
#include "Modules/Computer/ComputerAgent.h"

#include "Platform/HotKeys.h"

#include <QTimer>
#include <QUuid>

namespace {

constexpr int shotWidth = 1024;
constexpr int moreLooks = 3; // a run tries the screenshot at most four times
// Seconds to wait before another screenshot attempt after a failed capture.
constexpr double lookAgain = 0.6;

} // namespace

ComputerAgent::ComputerAgent(Dependencies d, QObject* parent) : QObject(parent), m_d(std::move(d)) {}

ComputerAgent::~ComputerAgent()
{
    // The callbacks may reach objects that go before this one.
    m_pause.reset();
}

QString ComputerAgent::front() const
{
    // An unset frontApp gives an empty name.
    return m_d.frontApp ? m_d.frontApp() : QString();
}

ComputerAgent::StartOutcome ComputerAgent::start(const QString& goal, const QString& context)
{
    Q_UNUSED(goal);
    Q_UNUSED(context);
    // A second start while a run is live changes nothing and reports busy.
    if (m_running)
        return {StartOutcome::Kind::busy, {}};
    m_running = true;
    Q_EMIT runningChanged();
    m_stopFlag = false;
    m_stepNo = 0;
    m_shot.reset();
    m_taskID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Incrementing first makes every step scheduled by an older run fail its run == m_run test.
    const quint64 run = ++m_run;
    // Without a checker every permission counts as missing, so the run waits unless
    // answersWithoutPermissions is set.
    const QList<ComputerPermission> missing =
        m_d.permissions ? m_d.permissions->missing()
                        : QList<ComputerPermission>(std::begin(ComputerPermissions::all),
                                                    std::end(ComputerPermissions::all));
    const bool waits = !missing.isEmpty() && !answersWithoutPermissions;
    // The run goes on in a later turn, after the caller has the answer.
    pause(run, 0, [this, run, missing, waits] {
        if (!waits) {
            go(run);
            return;
        }
        sink.card(ComputerCard::permission(missing));
        // The first pass checks at once. With the defaults of 1 second and 240 polls, pass 241
        // comes after about 240 seconds and ends the run as failed.
        permissionPass(run, missing, 1);
    });
    if (waits)
        return {StartOutcome::Kind::waiting, missing};
    return {StartOutcome::Kind::started, {}};
}

void ComputerAgent::permissionPass(quint64 run, QList<ComputerPermission> shown, int pass)
{
    if (m_stopFlag) {
        sink.card(std::nullopt);
        finish(ComputerEnd::stopped());
        return;
    }
    // Without a checker the shown list is reused, so it never empties, and the run ends only at
    // the poll limit or on stop.
    const QList<ComputerPermission> missing = m_d.permissions ? m_d.permissions->missing() : shown;
    if (missing.isEmpty()) {
        sink.card(std::nullopt);
        go(run);
        return;
    }
    // The card is sent again only when the set changes; for example, once screen recording is
    // granted it shows accessibility alone.
    if (missing != shown) {
        sink.card(ComputerCard::permission(missing));
        shown = missing;
    }
    if (pass > permissionPolls) {
        sink.card(std::nullopt);
        finish(ComputerEnd::failed(shown.contains(ComputerPermission::screenRecording)
                                       ? QStringLiteral("Screen Recording is still off. Once it is on, quit "
                                                        "and reopen Quelby, then ask me again.")
                                       : QStringLiteral("Accessibility is still off, so I can't use your "
                                                        "computer yet. Turn it on and ask me again.")));
        return;
    }
    pause(run, permissionPoll, [this, run, shown, pass] { permissionPass(run, shown, pass + 1); });
}

void ComputerAgent::go(quint64 run)
{
    // This flag records that onActive(true) went out, so finish sends the matching false once.
    m_activated = true;
    onActive(true);
    if (m_d.screen)
        m_d.screen->pick();
    look(run, 0);
}

// The checks run in this order: a stale run returns silently, a stop ends the run as stopped, and
// signing out ends it as failed. An unset signedIn counts as signed out.
bool ComputerAgent::checkAlive(quint64 run)
{
    if (run != m_run || !m_running)
        return false;
    if (m_stopFlag) {
        finish(ComputerEnd::stopped());
        return false;
    }
    if (!m_d.signedIn || !m_d.signedIn()) {
        finish(ComputerEnd::failed(QStringLiteral("You are signed out, so I stopped.")));
        return false;
    }
    return true;
}

void ComputerAgent::look(quint64 run, int failures)
{
    if (!checkAlive(run))
        return;
    sink.status(QStringLiteral("Looking at the screen"), front());
    // A run that waited saw every permission present before go, so only a run that went ahead
    // without them checks again here.
    const QList<ComputerPermission> missing = answersWithoutPermissions && m_d.permissions
                                                  ? m_d.permissions->missing()
                                                  : QList<ComputerPermission>();
    if (missing.contains(ComputerPermission::screenRecording) || !m_d.screen) {
        looked(run, failures, {ScreenShots::placeholder(), {}});
        return;
    }
    // The QPointer drops the result if the agent is destroyed before the screenshot arrives; the
    // run number covers a newer run.
    const QPointer<ComputerAgent> self(this);
    m_d.screen->screenshot(shotWidth, [self, run, failures](ScreenSource::Result result) {
        if (self)
            self->looked(run, failures, std::move(result));
    });
}

void ComputerAgent::looked(quint64 run, int failures, ScreenSource::Result result)
{
    // A result from an older run is dropped without finish, so it cannot end the current run.
    if (run != m_run || !m_running)
        return;
    if (!result.shot) {
        if (!checkAlive(run))
            return;
        // Failures climb from 0 to 3, so the run makes four capture attempts with three waits of
        // 0.6 s, then fails.
        if (failures >= moreLooks) {
            finish(ComputerEnd::failed(QStringLiteral(
                "I can't see the screen. Quelby needs a desktop session that lets it capture the screen.")));
            return;
        }
        pause(run, lookAgain, [this, run, failures] { look(run, failures + 1); });
        return;
    }
    // The shot is stored before the alive check, so shot() still returns it if the run ends here.
    m_shot = std::move(result.shot);
    if (!checkAlive(run))
        return;
    sink.status(QStringLiteral("Thinking"), front());
    // This check runs again after control went to the sink's status callback.
    if (!checkAlive(run))
        return;
    finish(ComputerEnd::failed(
        QStringLiteral("I can't reach your Quelby account. Open the account card and sign in again.")));
}

// Only one step is ever pending: a new pause replaces both m_resume and m_pause. wake moves the
// step out and clears m_pause before running it, so a step that pauses again installs fresh state.
// Without delays, QTimer waits seconds * 1000 ms (0.6 becomes 600), and m_pause stays empty.
void ComputerAgent::pause(quint64 run, double seconds, std::function<void()> then)
{
    // Staleness is checked when the step fires, not when it is scheduled.
    m_resume = [this, run, then = std::move(then)] {
        if (run == m_run && m_running)
            then();
    };
    auto wake = [this] {
        auto step = std::move(m_resume);
        m_pause.reset();
        if (step)
            step();
    };
    if (m_d.delays)
        m_pause = m_d.delays->after(seconds, wake);
    else
        QTimer::singleShot(int(seconds * 1000), this, wake);
}

void ComputerAgent::stop()
{
    if (!m_running)
        return;
    m_stopFlag = true;
    // Open cards are answered with none at once, so their callbacks do not wait for the user.
    resolveCards();
    // A pause under way ends early; the run notices the stop at its next check.
    if (m_pause && m_d.delays)
        m_pause = m_d.delays->after(0, [this] {
            auto step = std::move(m_resume);
            m_pause.reset();
            if (step)
                step();
        });
}

void ComputerAgent::resolveCards()
{
    // std::exchange clears each member before calling it, so a callback that opens a new card
    // keeps that card instead of losing it.
    if (auto decide = std::exchange(m_decide, nullptr))
        decide(std::nullopt);
    if (auto answer = std::exchange(m_answer, nullptr))
        answer(std::nullopt);
}

void ComputerAgent::decide(bool yes)
{
    if (auto decide = std::exchange(m_decide, nullptr))
        decide(yes);
}

void ComputerAgent::answer(const QString& text)
{
    if (auto answer = std::exchange(m_answer, nullptr))
        answer(text);
}

void ComputerAgent::awaitDecision(const ConfirmCard& card, std::function<void(std::optional<bool>)> done)
{
    // Any earlier card is answered with none first, so at most one card callback is pending.
    resolveCards();
    m_decide = std::move(done);
    sink.card(ComputerCard::confirming(card));
}

void ComputerAgent::awaitAnswer(const QString& question, std::function<void(std::optional<QString>)> done)
{
    resolveCards();
    m_answer = std::move(done);
    sink.card(ComputerCard::asking(question));
}

void ComputerAgent::finish(const ComputerEnd& end)
{
    // The run is marked not running and renumbered before anything is told, so callbacks run from
    // here see no live run and late steps do nothing.
    m_running = false;
    ++m_run; // late steps of this run do nothing
    m_pause.reset();
    m_resume = nullptr;
    resolveCards();
    // The sink always hears typing and the card cleared before the one finished call.
    sink.typing(std::nullopt);
    sink.card(std::nullopt);
    if (m_activated) {
        m_activated = false;
        onActive(false);
    }
    Q_EMIT runningChanged();
    sink.finished(end);
}

// Stop keys.

StopKeys::StopKeys(HotKeys* keys, std::function<void()> stop, std::function<bool()> posting)
    : m_keys(keys), m_stop(std::move(stop)), m_posting(std::move(posting))
{}

StopKeys::~StopKeys()
{
    *m_alive = false;
}

void StopKeys::setActive(bool active)
{
    m_active = active;
    // Going inactive releases both keys.
    if (!active) {
        m_escape.reset();
        m_chord.reset();
        return;
    }
    if (!m_keys)
        return;
    // The press arrives inside the key event handling: the stop runs on a later turn.
    auto press = [this, alive = std::weak_ptr<bool>(m_alive)] {
        QTimer::singleShot(0, m_keys, [this, alive] {
            if (const auto live = alive.lock(); live && *live)
                pressed();
        });
    };
    // Keys already held are not added twice, so calling setActive(true) again changes nothing.
    if (!m_chord)
        m_chord =
            m_keys->add(chordID, QKeyCombination(Qt::ShiftModifier | Qt::AltModifier, Qt::Key_Escape), press);
    if (m_active && !m_escape)
        m_escape = m_keys->add(escapeID, QKeyCombination(Qt::NoModifier, Qt::Key_Escape), press);
}

void StopKeys::pressed()
{
    // A press is ignored while inactive, while posting reports true, or when no stop callback is
    // set.
    if (m_active && !(m_posting && m_posting()) && m_stop)
        m_stop();
}
