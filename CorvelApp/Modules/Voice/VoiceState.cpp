/*
 * VoiceState runs the voice panel's request cycle. A SpeechListener waits for the wake phrase or
 * takes a command, and the transcript goes to handle(). handle() either gives a routine's goal to
 * an agent or parses the text into a VoiceIntent that perform() carries out against the attached
 * system, media, notes, timer and other targets. Results go through answer() and finish(), which
 * publish the reply, phase, colour and word, speak the reply through the Speaker and schedule
 * close(); close() returns the listener to wake mode. A generation counter that supersede() bumps
 * keeps late save outcomes and slow-disk notices off a newer request, while agents report steps,
 * status, typing and cards back into the same published fields.
 */
#include "Modules/Voice/VoiceState.h"

#include "Base/Defaults.h"
#include "Base/Logging.h"
#include "Base/PanelColors.h"
#include "Base/SoundKit.h"
#include "Modules/Apps/AppIcons.h"
#include "Modules/Computer/ComputerAgent.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Mail/MailState.h"
#include "Modules/Media/MediaState.h"
#include "Modules/Notes/NotesState.h"
#include "Modules/Pemble/PembleSettings.h"
#include "Modules/Pemble/PembleState.h"
#include "Modules/Planner/PlannerStore.h"
#include "Modules/System/SystemState.h"
#include "Modules/Tasks/TasksState.h"
#include "Modules/Timer/TimerState.h"
#include "Modules/Voice/Speaker.h"
#include "Modules/Voice/SpeechListener.h"
#include "Modules/Voice/VoiceActions.h"
#include "Modules/Voice/VoiceContext.h"
#include "Platform/AppLauncher.h"
#include "Platform/SilentSpeechOutput.h"
#include "Platform/SilentSpeechRecognizer.h"

#include <CorvelCore/CommandParser.h>

#include <QFile>
#include <QFutureWatcher>
#include <QLocale>
#include <QSysInfo>
#include <QUrlQuery>
#include <QUuid>

#include <cmath>
#include <cstdio>

using corvel::VoiceIntent;

namespace {

constexpr double levelStep = 0.125;

// The value times 100, halves away from zero.
int percent(double value)
{
    // For example, 0.625 gives 62.5, which rounds to 63, and 0.004 gives 0.
    return int(std::lround(value * 100));
}

// At most `limit` UTF-16 units, without splitting a character.
QString cutToWholeCharacters(const QString& text, qsizetype limit)
{
    // Text already within the limit comes back as it is, with no copy cut from it.
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    // If the last kept unit opens a surrogate pair, it is dropped as well, so the result can be
    // one unit under the limit. For example, "ab😀c" with limit 3 keeps "ab". The end > 0 test
    // covers a limit of zero.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// A "set" level is clamped into 0 to 1. "up" and "down" move one levelStep from the current value
// and saturate at the ends.
double stepped(const VoiceIntent::Level& level, double current)
{
    switch (level.kind) {
    case VoiceIntent::Level::Kind::set:
        return std::clamp(level.value, 0.0, 1.0);
    case VoiceIntent::Level::Kind::up:
        return std::min(current + levelStep, 1.0);
    case VoiceIntent::Level::Kind::down:
        return std::max(current - levelStep, 0.0);
    }
    // Reached only by a kind value outside the enumerators; the current level is kept unchanged.
    return current;
}

// Goes through milliseconds since the epoch, so any sub-millisecond part of the time point is
// dropped.
QDateTime dateTimeOf(std::chrono::system_clock::time_point at)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}

// Builds an https URL with a single query item holding the spoken words and returns its fully
// encoded string form, ready to hand to the launcher.
QString webSearch(const QString& host, const QString& path, const QString& key, const QString& words)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(path);
    QUrlQuery query;
    query.addQueryItem(key, words);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// The finishing time of a step that is still open, or that was finished
// before anyone could see it: long before any row is built, so it never pops.
constexpr double longAgoMs = -62135596800000.0; // 0001-01-01

// Every step gets a fresh UUID as its id, so two rows with the same text stay distinct. doneAt
// holds milliseconds since the epoch, or longAgoMs for a step that is still open.
QVariantMap makeStep(const QString& text, bool done, double doneAtMs)
{
    return QVariantMap{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("done"), done},
                       {QStringLiteral("doneAt"), doneAtMs}};
}

// Every open step finished at `atMs`; those finished before keep their time.
QVariantList finishedAt(const QVariantList& steps, double atMs)
{
    // Works on a copy and leaves the input list untouched. finish() and agentStep() use it so that
    // a new step, or the end of a run, ticks off whatever was still open.
    QVariantList out;
    for (const QVariant& step : steps) {
        QVariantMap map = step.toMap();
        if (!map.value(QStringLiteral("done")).toBool()) {
            map[QStringLiteral("done")] = true;
            map[QStringLiteral("doneAt")] = atMs;
        }
        out.push_back(map);
    }
    return out;
}

// The icon the demonstrations show for Notes: this desktop's notes app's,
// when it is installed; else none.
QString demoNotesIcon()
{
    return AppIcons().icon(QStringLiteral("org.gnome.Gnote"));
}

} // namespace

// Delegates with an empty Services, so every collaborator falls back to the owned default that the
// main constructor makes.
VoiceState::VoiceState(QObject* parent) : VoiceState(Services{}, parent) {}

// Order matters here: defaults must be filled in before settings, because PembleSettings is built
// from *m_services.defaults. Injected services are only borrowed, while the fallbacks live in the
// m_own* pointers, so after this block every service pointer the class dereferences is non-null.
VoiceState::VoiceState(const Services& services, QObject* parent) : QObject(parent), m_services(services)
{
    if (!m_services.delays) {
        m_ownDelays = std::make_unique<TimerDelays>();
        m_services.delays = m_ownDelays.get();
    }
    if (!m_services.recognizer) {
        m_ownRecognizer = std::make_unique<SilentSpeechRecognizer>(QStringLiteral("No microphone"));
        m_services.recognizer = m_ownRecognizer.get();
    }
    if (!m_services.output) {
        m_ownOutput = std::make_unique<SilentSpeechOutput>();
        m_services.output = m_ownOutput.get();
    }
    if (!m_services.defaults) {
        m_ownDefaults.reset(Defaults::inMemory());
        m_services.defaults = m_ownDefaults.get();
    }
    if (!m_services.settings) {
        m_ownSettings = std::make_unique<PembleSettings>(*m_services.defaults);
        m_services.settings = m_ownSettings.get();
    }
    // The coding agent exists only when a setup is given. A setup without its own delays or name
    // borrows them from this object, and the name is read from settings on each call, so a renamed
    // persona is used at once.
    if (m_services.agent) {
        VoiceAgent::Setup setup = *m_services.agent;
        if (!setup.delays)
            setup.delays = m_services.delays;
        if (!setup.name)
            setup.name = [settings = m_services.settings] { return settings->name(); };
        m_agent = std::make_unique<VoiceAgent>(std::move(setup));
        // The agent's progress and end feed the same step list and finish path as the other
        // requests.
        m_agent->onStep = [this](const QString& text, const std::optional<QString>& app) {
            agentStep(text, app);
        };
        m_agent->onDone = [this](const QString& reply, bool success) { finish(reply, success); };
    }
    // Wake listening is on unless it was stored as off. Speech is quiet when either the service
    // flag or the stored "voice.quiet" asks for it.
    m_wakeEnabled = m_services.defaults->boolean(QStringLiteral("voice.wake")).value_or(true);
    const bool quiet =
        m_services.quiet || m_services.defaults->boolean(QStringLiteral("voice.quiet")).value_or(false);

    m_listener = std::make_unique<SpeechListener>(*m_services.recognizer, *m_services.delays);
    PembleSettings* settings = m_services.settings;
    // Provisional matcher from the settings alone; attachPemble() replaces it with one that also
    // checks sign-in and the lock screen.
    m_listener->matcher = [settings](const QString& text) -> std::optional<QString> {
        const auto found = WakeMatcher::match(text, settings->wakeConfig());
        return found ? std::optional(found->command) : std::nullopt;
    };
    // The list always holds "hey <name>" and adds "okay <name>" and the bare name when the
    // settings allow them, all at one threshold. For example, the name "Pemble" in strict mode
    // gives {"hey pemble", 1e-15}.
    m_listener->wakePhrases = [settings] {
        // Keyphrase thresholds by sensitivity, measured on pocketsphinx's US English
        // model: 1e-27 still finds the phrase after a trip through the sound server
        // and turns "hey pebble" away; 1e-30 takes that near miss too.
        const double threshold = settings->sensitivity() == WakeSensitivity::strict      ? 1e-15
                                 : settings->sensitivity() == WakeSensitivity::forgiving ? 1e-30
                                                                                         : 1e-27;
        const QString name = settings->name().toLower();
        QList<SpeechRecognizer::WakePhrase> phrases{{QStringLiteral("hey ") + name, threshold}};
        if (settings->acceptOkay())
            phrases.push_back({QStringLiteral("okay ") + name, threshold});
        if (settings->bareName())
            phrases.push_back({name, threshold});
        return phrases;
    };
    m_listener->onWake = [this] { wakeHeard(); };
    m_listener->onPartial = [this](const QString& text) { setHeard(text); };
    m_listener->onFinal = [this](const QString& text) { heardAll(text); };
    // Levels reported after listening ended, such as while thinking, are ignored so the meter
    // stays at rest.
    m_listener->onLevel = [this](double value) {
        if (m_phase == Phase::listening)
            setLevel(value);
    };

    m_speaker = std::make_unique<Speaker>(*m_services.output, *settings, quiet);
    m_speaker->onStart = [this] { setSpeaking(true); };
    // After speech the panel closes when closeDelay has passed. scheduleClose() ignores this
    // unless the phase is done or error, so a spoken card question or a slow-save notice leaves
    // the panel open.
    m_speaker->onFinish = [this] {
        setSpeaking(false);
        scheduleClose(closeDelay);
    };
}

// The pending delay handles are dropped first, so no timer fires into a half-destroyed object.
VoiceState::~VoiceState()
{
    // The listener and speaker call back into this object: end them first.
    m_closeTask.reset();
    m_slowSaveTask.reset();
    m_laterTasks.clear();
    m_speaker.reset();
    m_listener.reset();
}

// An injected clock, when present, drives step times, the time and date answers and the agent
// context, which keeps them predictable.
QDateTime VoiceState::now() const
{
    return m_services.now ? m_services.now() : QDateTime::currentDateTime();
}

// Without a sound kit every cue is silent. The cue travels as an int and is cast back to
// SoundKit::Cue here.
void VoiceState::play(int cue)
{
    if (m_services.sounds)
        m_services.sounds->play(SoundKit::Cue(cue));
}

// Published fields.

void VoiceState::setPhase(Phase phase, bool waitingForDisk)
{
    // waitingForDisk is published even when the phase stays the same. Colour and word are derived
    // from the phase, so they are re-announced with it.
    if (assignIfChanged(m_waitingForDisk, waitingForDisk))
        Q_EMIT waitingForDiskChanged();
    if (!assignIfChanged(m_phase, phase))
        return;
    Q_EMIT phaseChanged();
    Q_EMIT colorChanged();
    Q_EMIT wordChanged();
}

void VoiceState::setHeard(const QString& text)
{
    if (assignIfChanged(m_heard, text))
        Q_EMIT heardChanged();
}

void VoiceState::setReply(const QString& text)
{
    if (assignIfChanged(m_reply, text))
        Q_EMIT replyChanged();
}

void VoiceState::setDoing(const QString& text)
{
    if (assignIfChanged(m_doing, text))
        Q_EMIT doingChanged();
}

void VoiceState::setAppName(const QString& text)
{
    if (assignIfChanged(m_appName, text))
        Q_EMIT appNameChanged();
}

void VoiceState::setSteps(const QVariantList& steps)
{
    if (assignIfChanged(m_steps, steps))
        Q_EMIT stepsChanged();
}

void VoiceState::setLevel(double level)
{
    if (assignIfChanged(m_level, level))
        Q_EMIT levelChanged();
}

void VoiceState::setSpeaking(bool speaking)
{
    // Speaking overrides the phase in both color() and word(), so both are re-announced.
    if (!assignIfChanged(m_speaking, speaking))
        return;
    Q_EMIT speakingChanged();
    Q_EMIT colorChanged();
    Q_EMIT wordChanged();
}

void VoiceState::setProblem(const QString& text)
{
    if (assignIfChanged(m_problem, text))
        Q_EMIT problemChanged();
}

// Speaking wins over every phase. Off, listening and done share the default colour.
QColor VoiceState::color() const
{
    if (m_speaking)
        return PanelColors::lime();
    switch (m_phase) {
    case Phase::thinking:
        return QColor(245, 165, 36);
    case Phase::working:
        return QColor(183, 240, 98);
    case Phase::error:
        return QColor(255, 85, 119);
    case Phase::off:
    case Phase::listening:
    case Phase::done:
        break;
    }
    return QColor(52, 211, 153);
}

// While speaking the word is "Speaking" whatever the phase. Off reads "Listening" as well, since
// wake listening may be running then.
QString VoiceState::word() const
{
    if (m_speaking)
        return QStringLiteral("Speaking");
    switch (m_phase) {
    case Phase::off:
    case Phase::listening:
        return QStringLiteral("Listening");
    case Phase::thinking:
        return QStringLiteral("Thinking");
    case Phase::working:
        return QStringLiteral("Working");
    case Phase::done:
        return QStringLiteral("Done");
    case Phase::error:
        return QStringLiteral("Error");
    }
    return {};
}

// The request cycle.

void VoiceState::start()
{
    // Quiet start: no cue and no message. When unauthorized, enableWake is not called at all, so
    // the stored preference stays as it was.
    if (m_wakeEnabled && authorized())
        enableWake(true, true);
}

void VoiceState::wakeHeard()
{
    // Checks run in order: a wake test first, then a signed-in user at an unlocked screen.
    // Anything else restarts wake listening.
    qCDebug(lcVoice) << "wake phrase heard";
    // The persona's wake test only counts what it hears.
    if (m_pemble && m_pemble->wakeTesting()) {
        m_pemble->addWakeHit();
        return;
    }
    if (signedIn() && !isLocked()) {
        woke();
        return;
    }
    // Nobody to answer: back to waiting, dropping the request just begun.
    m_listener->begin(SpeechListener::Mode::wake);
}

// Clears everything the last request published and cancels its pending close. supersede() keeps a
// late save outcome from that request off the new one. Callers start the listener themselves:
// command mode from beginListening(), while the wake path already has the listener running.
void VoiceState::woke()
{
    m_closeTask.reset();
    supersede();
    setHeard({});
    setReply({});
    setDoing({});
    setAppName({});
    setSteps({});
    setLevel(0);
    setPhase(Phase::listening);
    if (m_services.settings->chimeOnWake())
        play(int(SoundKit::Cue::listen));
}

void VoiceState::heardAll(const QString& text)
{
    // Only a transcript that arrives while listening is acted on.
    if (m_phase != Phase::listening) {
        // The panel closed or the user signed out while the words were on their
        // way: listening ends instead of being left half open.
        if (m_phase == Phase::off)
            close();
        return;
    }
    qCDebug(lcVoice).noquote() << "heard:" << text;
    setLevel(0);
    // The listener stops before the request is handled, so nothing said afterwards, including the
    // spoken reply, is taken as a new command.
    m_listener->stop();
    if (!signedIn()) {
        close();
        return;
    }
    // An empty transcript means nothing was said: the close cue plays and the panel closes without
    // an answer.
    if (!text.isEmpty()) {
        setHeard(text);
        play(int(SoundKit::Cue::heard));
        handle(text, Source::voice);
    } else {
        play(int(SoundKit::Cue::close));
        close();
    }
}

// The single talk control does three things by phase: it stops a running request, cuts listening
// short so the words so far are used, or opens a new listening turn.
void VoiceState::talk()
{
    if (!signedIn())
        return;
    switch (m_phase) {
    case Phase::thinking:
    case Phase::working:
        stop();
        return;
    case Phase::listening:
        m_listener->finishNow();
        return;
    case Phase::off:
    case Phase::done:
    case Phase::error:
        beginListening();
        return;
    }
}

// Without permission the user gets a spoken error instead. The speaker is stopped so a reply still
// playing is not heard as the new command.
void VoiceState::beginListening()
{
    if (!signedIn())
        return;
    if (!authorized()) {
        tell(QStringLiteral(
            "Allow Microphone and Speech Recognition in Quelby, Settings, Permissions, then try again."));
        return;
    }
    m_closeTask.reset();
    m_speaker->stop();
    woke();
    m_listener->begin(SpeechListener::Mode::command);
}

// Entry point for both spoken and typed text, with source saying which. Routines are matched
// first. Otherwise the parsed intent runs, and perform() returns nothing when it has already
// answered or handed the goal to an agent.
void VoiceState::handle(const QString& text, Source source)
{
    if (!signedIn())
        return;
    m_closeTask.reset();
    // A newer request: an older one's weather, still on its way, is not its answer.
    m_weatherTask.reset();
    supersede();
    setHeard(text);
    setReply({});
    setSteps({});
    if (m_pemble)
        m_pemble->setNext(source, std::nullopt);
    // The routine's goal is trimmed and cut to at most 1000 UTF-16 units before an agent sees it.
    if (const auto routine = routineFor(text)) {
        if (m_pemble)
            m_pemble->setNext(source, QStringLiteral("Routine: ") + routine->name);
        startGoal(cutToWholeCharacters(routine->goal.trimmed(), 1000), source);
        return;
    }
    if (auto given = perform(VoiceIntent::parse(text.toStdString()), text))
        answer(std::move(*given));
}

// The generation is captured now. Any later supersede(), from a new request, close(), a card or
// finish() itself, makes the reply lambda return without touching the panel.
void VoiceState::answer(Answer given)
{
    const int generation = m_answerGeneration;
    if (!given.saved) {
        finish(given.text, given.success);
        return;
    }
    // A future that ended without a result counts as cancelled. The unsaved wording replaces the
    // answer only when the save failed and an unsaved message was given; otherwise the normal text
    // and success stand.
    const auto reply = [this, generation, given](const QFuture<std::error_code>& saved) {
        if (generation != m_answerGeneration)
            return;
        m_slowSaveTask.reset();
        const std::error_code error =
            saved.resultCount() > 0 ? saved.result() : std::make_error_code(std::errc::operation_canceled);
        if (error && given.unsaved)
            finish(given.unsaved(error), false);
        else
            finish(given.text, given.success);
    };
    // A save that has already finished is answered at once, with no watcher or slow notice.
    const QFuture<std::error_code> saved = *given.saved;
    if (saved.isFinished()) {
        reply(saved);
        return;
    }
    // A disk that hangs (frozen, dying, a stalled share) could hold the
    // answer for as long as it lasts: the user hears why it takes so long.
    if (!given.slow.isEmpty()) {
        // If the save is still pending after slowSaveDelay, the panel shows and says the slow
        // text; the generation check drops it once a newer request took over.
        m_slowSaveTask = m_services.delays->after(slowSaveDelay, [this, generation, slow = given.slow] {
            if (generation == m_answerGeneration)
                stillSaving(slow);
        });
    }
    // The save is made off the GUI thread; its outcome comes back here.
    auto* watch = new QFutureWatcher<std::error_code>(this);
    connect(watch, &QFutureWatcherBase::finished, this, [watch, reply] {
        watch->deleteLater();
        reply(watch->future());
    });
    watch->setFuture(saved);
}

// Returns whether a task really began. The computer agent is preferred when agentStarter is set;
// otherwise the coding agent runs.
bool VoiceState::startGoal(const QString& goal, Source source)
{
    if (!agentStarter) {
        // No computer agent: the coding agent takes the goal; one that could
        // not start has answered already, and nothing began.
        return startAgent(goal);
    }
    supersede();
    setPhase(Phase::thinking);
    setDoing(QStringLiteral("Thinking"));
    // An answer at once means the agent did not take the goal ("already
    // working on something"): a refusal, never a successful run.
    if (const auto answer = agentStarter(goal, source)) {
        finish(*answer, false);
        return false;
    }
    // The persona records the task only after the agent accepted it.
    if (m_pemble)
        m_pemble->beginTask(goal);
    return true;
}

// supersede() runs first, so a pending slow notice or save result for this answer cannot arrive
// after it.
void VoiceState::finish(const QString& reply, bool success)
{
    supersede();
    // Any step still open is ticked off at the current time, so its tick pops as the answer
    // appears.
    setSteps(finishedAt(m_steps, double(now().toMSecsSinceEpoch())));
    setReply(reply);
    // The heard and reply pair is kept for the next agent context and the persona's follow-ups.
    m_lastExchange = std::pair(m_heard, m_reply);
    // With logAnswers each answer also goes to stdout as one line, for example "PEMBLE done:
    // Muted.", and is flushed at once.
    if (m_services.logAnswers) {
        std::fprintf(stdout, "PEMBLE %s: %s\n", success ? "done" : "error", reply.toUtf8().constData());
        std::fflush(stdout);
    }
    setPhase(success ? Phase::done : Phase::error);
    if (success) {
        Q_EMIT bounce();
        play(int(SoundKit::Cue::success));
    } else {
        Q_EMIT shake();
    }
    m_speaker->say(reply);
    // A quiet speaker gets its own close timer here with mutedCloseDelay.
    if (m_speaker->quiet())
        scheduleClose(mutedCloseDelay);
}

// The phase goes to working with waitingForDisk set. Because scheduleClose() ignores the working
// phase, the speaker's finish does not close the panel before the real outcome arrives.
void VoiceState::stillSaving(const QString& text)
{
    // Not the answer yet: working keeps the panel open after the speech, so
    // the answer of the save's outcome is still heard.
    setReply(text);
    setDoing(QStringLiteral("Still saving: the disk is slow"));
    if (m_services.logAnswers) {
        std::fprintf(stdout, "PEMBLE saving: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    }
    setPhase(Phase::working, true);
    m_speaker->say(text);
}

// Cancels the slow-save notice and bumps the generation that answer()'s callbacks compare against,
// so every answer still in flight is dropped.
void VoiceState::supersede()
{
    m_slowSaveTask.reset();
    ++m_answerGeneration;
    // Whatever comes now is shown, not the wait for that save.
    if (assignIfChanged(m_waitingForDisk, false))
        Q_EMIT waitingForDiskChanged();
}

// Shows the problem and ends the request as a failure. Heard text and steps are cleared so the
// message stands alone.
void VoiceState::tell(const QString& text)
{
    setProblem(text);
    setHeard({});
    setSteps({});
    finish(text, false);
}

// Only a finished request closes by itself. The new handle replaces any earlier pending close.
void VoiceState::scheduleClose(double seconds)
{
    if (m_phase != Phase::done && m_phase != Phase::error)
        return;
    m_closeTask = m_services.delays->after(seconds, [this] { close(); });
}

// Full teardown back to the off phase. The typing and controlling signals are emitted even when
// nothing changed, and the key request is withdrawn.
void VoiceState::close()
{
    m_closeTask.reset();
    m_weatherTask.reset();
    supersede();
    cancelTyping();
    m_typing = false;
    Q_EMIT typingChanged();
    m_controlling = false;
    Q_EMIT controllingChanged();
    if (!m_card.isEmpty()) {
        m_card.clear();
        Q_EMIT cardChanged();
    }
    if (wantsKey)
        wantsKey(false);
    setLevel(0);
    setSpeaking(false);
    setPhase(Phase::off);
    // Wake listening resumes only if it is enabled, this is not a demo and permission is given;
    // otherwise the listener stops.
    if (m_wakeEnabled && !m_demo && authorized())
        m_listener->begin(SpeechListener::Mode::wake);
    else
        m_listener->stop();
}

// Stops every source of activity, the computer agent, the coding agent, speech and listening,
// before the squeeze animation and close().
void VoiceState::stop()
{
    cancelTyping();
    if (m_computer)
        m_computer->stop();
    if (m_agent)
        m_agent->stop();
    m_speaker->stop();
    m_listener->stop();
    Q_EMIT squeeze();
    close();
}

// Handles that test false are pruned before the new one is added.
void VoiceState::later(double seconds, std::function<void()> action)
{
    // Kept only so they end with this object; they run even if the panel closed.
    std::erase_if(m_laterTasks, [](const auto& task) { return !task; });
    m_laterTasks.push_back(m_services.delays->after(seconds, std::move(action)));
}

void VoiceState::toggleWake()
{
    enableWake(!m_wakeEnabled, false);
}

void VoiceState::setWake(bool on)
{
    if (on != m_wakeEnabled)
        enableWake(on, false);
}

// Turning wake on without permission forces it off and stores that. quietly suppresses both the
// cue and the spoken message.
void VoiceState::enableWake(bool on, bool quietly)
{
    if (on && !authorized()) {
        if (assignIfChanged(m_wakeEnabled, false))
            Q_EMIT wakeEnabledChanged();
        m_services.defaults->setBool(QStringLiteral("voice.wake"), false);
        if (!quietly)
            tell(QStringLiteral(
                "Allow Microphone and Speech Recognition in Quelby, Settings, Permissions, then try again."));
        return;
    }
    // Any earlier permission problem is cleared once the switch succeeds.
    setProblem({});
    if (assignIfChanged(m_wakeEnabled, on))
        Q_EMIT wakeEnabledChanged();
    m_services.defaults->setBool(QStringLiteral("voice.wake"), on);
    if (!quietly)
        play(int(on ? SoundKit::Cue::on : SoundKit::Cue::off));
    // While the panel is open the listener belongs to the request; close() applies the switch.
    if (m_phase != Phase::off)
        return;
    if (on && !m_demo)
        m_listener->begin(SpeechListener::Mode::wake);
    else
        m_listener->stop();
}

// The persona and the agents.

void VoiceState::attachPemble(PembleState& pemble)
{
    m_pemble = &pemble;
    const QPointer<VoiceState> self(this);
    const QPointer<PembleState> persona(&pemble);
    // The wake phrase counts only for a signed-in user at an unlocked screen;
    // the settings are read afresh on every transcript.
    m_listener->matcher = [persona](const QString& text) -> std::optional<QString> {
        if (!persona || !persona->signedIn() || persona->isLocked())
            return std::nullopt;
        const auto found = WakeMatcher::match(text, persona->settings().wakeConfig());
        return found ? std::optional(found->command) : std::nullopt;
    };
    m_listener->onHeard = [persona](const QString& text) {
        if (persona && persona->wakeTesting())
            persona->setWakeHeardText(text);
    };
    // The persona can start a goal only through runGoal(), which refuses while a request is open.
    pemble.starter = [self](const QString& goal) { return self && self->runGoal(goal); };
    // When this object is gone the persona is told it is busy, so it does not try to start
    // anything.
    pemble.isBusy = [self] {
        return !self || (self->m_computer && self->m_computer->running()) ||
               self->m_phase == Phase::listening || self->m_phase == Phase::thinking ||
               self->m_phase == Phase::working;
    };
    pemble.wakeTestControl = [self](bool on) {
        if (self)
            self->setWakeTest(on);
    };
    pemble.setWakeEnabled = [self](bool on) {
        if (self)
            self->setWake(on);
    };
    pemble.setWakeOn(m_wakeEnabled);
    pemble.setBusyNow(m_phase != Phase::off);
    // The persona mirrors wake and busy state from these signals. The connections use the persona
    // as receiver, so they end when it is destroyed.
    connect(this, &VoiceState::wakeEnabledChanged, &pemble,
            [this, persona] { persona->setWakeOn(m_wakeEnabled); });
    connect(this, &VoiceState::phaseChanged, &pemble,
            [this, persona] { persona->setBusyNow(m_phase != Phase::off); });
}

// Refuses when either side is signed out, a request is listening, thinking or working, or the
// computer agent is still running. Otherwise the panel is reset as woke() would be, but without
// listening, and the goal goes straight to startGoal().
bool VoiceState::runGoal(const QString& goal)
{
    if (!m_pemble || !m_pemble->signedIn() || !signedIn())
        return false;
    if (m_phase != Phase::off && m_phase != Phase::done && m_phase != Phase::error)
        return false;
    if (m_computer && m_computer->running())
        return false;
    m_closeTask.reset();
    m_speaker->stop();
    m_listener->stop();
    setHeard(goal);
    setReply({});
    setDoing({});
    setAppName({});
    setSteps({});
    setLevel(0);
    if (m_services.settings->chimeOnWake())
        play(int(SoundKit::Cue::listen));
    return startGoal(goal, m_pemble->nextSource());
}

// Controlling and typing are cleared before the answer, so the overlay drops as the reply appears.
void VoiceState::agentFinished(const QString& summary, bool success, int steps)
{
    if (assignIfChanged(m_controlling, false))
        Q_EMIT controllingChanged();
    if (assignIfChanged(m_typing, false))
        Q_EMIT typingChanged();
    if (m_pemble)
        m_pemble->endTask(summary, success, steps);
    finish(summary, success);
}

// The persona always records the stop. The panel is stopped only if it is still open; a panel
// already off needs nothing more.
void VoiceState::agentStopped(int steps)
{
    if (m_pemble)
        m_pemble->endTask(QStringLiteral("Stopped."), false, steps);
    if (m_phase != Phase::off)
        stop();
}

// The persona builds the context from the goal and the last heard request, or an empty string when
// there was none.
QString VoiceState::agentContext(const QString& goal) const
{
    if (!m_pemble)
        return {};
    return m_pemble->agentContext(goal, m_lastExchange ? m_lastExchange->first : QString());
}

// The panel enters thinking before the check, so a missing agent still shows a failure answer. The
// return value is whether the agent is still running after run(), so a run that ended at once
// reports false.
bool VoiceState::startAgent(const QString& text)
{
    supersede();
    setPhase(Phase::thinking);
    setDoing(QStringLiteral("Thinking"));
    if (!m_agent) {
        finish(QStringLiteral("I need Claude Code on this computer for that one."), false);
        return false;
    }
    m_agent->run(text, context());
    return m_agent->running();
}

// Collects the facts an agent is told about this computer and day; sources that are not attached
// are left out.
QString VoiceState::context() const
{
    using namespace VoiceContext;
    Facts facts;
    if (m_services.computer) {
        facts.computer = m_services.computer();
    } else {
        QFile release(QStringLiteral("/etc/os-release"));
        const QString system = osName(
            release.open(QIODevice::ReadOnly) ? QString::fromUtf8(release.read(64 * 1024)) : QString());
        facts.computer = QSysInfo::machineHostName() + QStringLiteral(", running ") + system;
    }
    if (m_desktop.frontApp)
        if (const auto front = m_desktop.frontApp())
            facts.frontApp = front->name;
    if (MediaState* media = m_targets.media)
        facts.media = Facts::Playing{media->title(), media->artist(), media->isPlaying()};
    // Calendar events and reminders are included only when access was granted.
    if (CalendarNext* calendar = m_targets.calendar; calendar && calendar->allowed()) {
        std::vector<Meeting> meetings;
        for (const CalendarNext::Event& event : calendar->events())
            meetings.push_back({event.title, dateTimeOf(event.start), dateTimeOf(event.end)});
        facts.meetings = std::move(meetings);
    }
    // A missing due time stays empty instead of becoming a date.
    auto when = [](const std::optional<corvel::SysTime>& due) -> std::optional<QDateTime> {
        if (!due)
            return std::nullopt;
        return dateTimeOf(*due);
    };
    if (TasksState* tasks = m_targets.tasks; tasks && tasks->allowed()) {
        std::vector<Dated> reminders;
        for (const TasksState::Item& item : tasks->items())
            reminders.push_back({item.title, when(item.due), item.hasTime, false, 0});
        facts.reminders = std::move(reminders);
        facts.doneToday = tasks->doneToday();
    }
    if (PlannerStore* planner = m_targets.planner)
        for (const PlannerStore::Task& task : planner->today())
            facts.planner.push_back({task.title, when(task.due), task.hasTime,
                                     task.status == PlannerStore::Status::done, task.priority});
    if (MailState* mail = m_targets.mail)
        for (const MailState::Mail& message : mail->unread())
            facts.unread.emplace_back(message.sender, message.subject);
    if (FocusSession* focus = m_targets.focus)
        facts.focusMinutes = focus->minutesToday();
    facts.lastExchange = m_lastExchange;
    return text(facts, now());
}

// The first step moves thinking to working. Earlier open steps are ticked at the current time, the
// new one is open, and only the newest 8 are kept; for example an 8th step plus a new one drops
// the oldest.
void VoiceState::agentStep(const QString& text, const std::optional<QString>& app)
{
    if (m_phase == Phase::thinking)
        setPhase(Phase::working);
    QVariantList steps = finishedAt(m_steps, double(now().toMSecsSinceEpoch()));
    steps.push_back(makeStep(text, false, longAgoMs));
    while (steps.size() > 8)
        steps.pop_front();
    setSteps(steps);
    setDoing(text);
    // A change of app updates the name and, when the desktop finds the app, shows its launch badge
    // with its icon.
    if (app && *app != m_appName) {
        setAppName(*app);
        if (m_desktop.findApp)
            if (const auto found = m_desktop.findApp(*app))
                launched(found->icon);
    }
}

// Any status puts the panel into working and marks it as controlling the computer. An empty app
// name keeps the current one.
void VoiceState::computerStatus(const QString& text, const QString& app)
{
    if (m_phase != Phase::working)
        setPhase(Phase::working);
    if (assignIfChanged(m_controlling, true))
        Q_EMIT controllingChanged();
    setDoing(text);
    if (!app.isEmpty() && app != m_appName)
        setAppName(app);
}

// Unlike agentStep(), the new step is added already done with the current time, so its tick pops,
// and earlier steps are left as they are. The list is capped at 8 the same way.
void VoiceState::computerStepDone(const QString& text)
{
    QVariantList steps = m_steps;
    steps.push_back(makeStep(text, true, double(now().toMSecsSinceEpoch())));
    while (steps.size() > 8)
        steps.pop_front();
    setSteps(steps);
}

// nullopt means typing ended. The last typed text stays for the view to fade out, and is replaced
// only when new text arrives.
void VoiceState::computerTyping(const std::optional<QString>& text)
{
    if (text && assignIfChanged(m_typed, *text))
        Q_EMIT typedChanged();
    if (assignIfChanged(m_typing, text.has_value()))
        Q_EMIT typingChanged();
}

void VoiceState::computerOpenedApp(const QString& name, const QString& icon)
{
    setAppName(name);
    launched(icon);
}

// An empty card clears the card and withdraws the key request. A non-empty card puts the panel
// into working.
void VoiceState::setCard(const QVariantMap& card)
{
    // A card waits for the user: no late word about a save may come over it.
    if (!card.isEmpty())
        supersede();
    if (!card.isEmpty() && m_phase != Phase::working)
        setPhase(Phase::working);
    if (assignIfChanged(m_card, card))
        Q_EMIT cardChanged();
    const QString kind = card.value(QStringLiteral("kind")).toString();
    // The keyboard is wanted only for an "ask" card. A "confirm" card plays the heard cue, and
    // both kinds speak their question.
    if (wantsKey)
        wantsKey(kind == QStringLiteral("ask"));
    if (kind == QStringLiteral("confirm"))
        play(int(SoundKit::Cue::heard));
    if (kind == QStringLiteral("confirm") || kind == QStringLiteral("ask"))
        m_speaker->say(card.value(QStringLiteral("question")).toString());
}

// Setting agentStarter makes startGoal() use this computer agent instead of the coding agent from
// now on.
void VoiceState::attachComputer(ComputerAgent& agent)
{
    m_computer = &agent;
    Q_EMIT computerChanged();
    const QPointer<VoiceState> self(this);
    const QPointer<ComputerAgent> computer(&agent);
    agentStarter = [self, computer](const QString& goal, Source) -> std::optional<QString> {
        if (!self || !computer)
            return QStringLiteral("I can't do that here.");
        self->setDoing(QStringLiteral("Looking at your screen"));
        const ComputerAgent::StartOutcome outcome = computer->start(goal, self->agentContext(goal));
        // "busy" becomes a refusal that startGoal() reports as a failure. "started" marks the
        // panel as controlling, while "waiting" answers nothing and leaves controlling unset.
        switch (outcome.kind) {
        case ComputerAgent::StartOutcome::Kind::busy:
            return QStringLiteral("I'm already working on something. Say stop first.");
        case ComputerAgent::StartOutcome::Kind::started:
            if (assignIfChanged(self->m_controlling, true))
                Q_EMIT self->controllingChanged();
            return std::nullopt;
        case ComputerAgent::StartOutcome::Kind::waiting:
            return std::nullopt;
        }
        return std::nullopt;
    };
    agent.sink.status = [self](const QString& text, const QString& app) {
        if (self)
            self->computerStatus(text, app);
    };
    agent.sink.stepDone = [self](const QString& text) {
        if (self)
            self->computerStepDone(text);
    };
    agent.sink.typing = [self](const std::optional<QString>& text) {
        if (self)
            self->computerTyping(text);
    };
    agent.sink.openedApp = [self](const QString& name, const QString& path) {
        if (!self)
            return;
        // The icon comes from the desktop's app lookup by name; the path the agent reports is not
        // used.
        const auto found = self->m_desktop.findApp ? self->m_desktop.findApp(name) : std::nullopt;
        Q_UNUSED(path);
        self->computerOpenedApp(name, found ? found->icon : QString());
    };
    agent.sink.card = [self](const std::optional<ComputerCard>& card) {
        if (self)
            self->setCard(card ? card->toMap() : QVariantMap());
    };
    // The step count is read while the agent still exists, else 0. A failed run always finishes as
    // unsuccessful, while a completed run carries its own success flag.
    agent.sink.finished = [self, computer](const ComputerEnd& end) {
        if (!self)
            return;
        const int steps = computer ? computer->stepNo() : 0;
        switch (end.kind) {
        case ComputerEnd::Kind::stopped:
            self->agentStopped(steps);
            return;
        case ComputerEnd::Kind::failed:
            self->agentFinished(end.text, false, steps);
            return;
        case ComputerEnd::Kind::done:
            self->agentFinished(end.text, end.success, steps);
            return;
        }
    };
}

// testOnly is set first and turned back off on each refusal, since leaving it on would stop later
// wake phrases from opening the panel.
void VoiceState::setWakeTest(bool on)
{
    m_listener->testOnly = on;
    if (on) {
        if (m_phase != Phase::off) {
            // Left on, the switch would keep a later wake phrase from opening the panel.
            m_listener->testOnly = false;
            if (m_pemble) {
                m_pemble->setWakeTesting(false);
                m_pemble->setWakeTestNote(QStringLiteral("Pemble is busy. Try again in a moment."));
            }
            return;
        }
        if (!authorized()) {
            m_listener->testOnly = false;
            if (m_pemble) {
                m_pemble->setWakeTesting(false);
                m_pemble->setWakeTestNote(QStringLiteral(
                    "Allow Microphone and Speech Recognition in Quelby, Settings, Permissions first."));
            }
            return;
        }
        // The test listens in wake mode only if the persona really started testing.
        if (m_pemble && m_pemble->wakeTesting()) {
            // A late answer spoken now would be heard by the test.
            supersede();
            m_listener->begin(SpeechListener::Mode::wake);
        }
        return;
    }
    // The test ended: back to normal wake listening, or none.
    if (m_phase != Phase::off)
        return;
    if (m_wakeEnabled && !m_demo && authorized())
        m_listener->begin(SpeechListener::Mode::wake);
    else
        m_listener->stop();
}

// Only valid http, https and mailto URLs may be opened; the scheme check ignores case.
bool VoiceState::openableScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

// Dispatch.

std::optional<VoiceState::Answer> VoiceState::perform(const VoiceIntent& intent, const QString& text)
{
    using Kind = VoiceIntent::Kind;
    const QString payload = QString::fromStdString(intent.text);
    SystemState* system = m_targets.system;
    MediaState* media = m_targets.media;
    switch (intent.kind) {
    case Kind::volume: {
        if (!system)
            break;
        // Sound is unmuted before the new level is set, so the change can be heard. For example
        // 0.5 with "up" becomes 0.625 and is reported as 63 percent.
        const double level = stepped(intent.level, system->volume());
        if (system->isMuted())
            system->toggleMute();
        system->setVolume(level);
        return QStringLiteral("Volume is at %1 percent.").arg(percent(level));
    }
    case Kind::status:
        if (!system)
            break;
        // The payload "brightness" asks for the display. Any other status reports muted sound or
        // the volume.
        if (payload == QLatin1String("brightness")) {
            if (!system->brightnessAvailable())
                return Answer{QStringLiteral("I can't read the brightness of this display."), false};
            return QStringLiteral("Brightness is at %1 percent.").arg(percent(system->brightness()));
        }
        if (system->isMuted())
            return QStringLiteral("Sound is muted.");
        return QStringLiteral("Volume is at %1 percent.").arg(percent(system->volume()));
    case Kind::mute:
        if (!system)
            break;
        // Mute and unmute only toggle when the state differs, so saying either twice does not flip
        // the sound back.
        if (!system->isMuted())
            system->toggleMute();
        return QStringLiteral("Muted.");
    case Kind::unmute:
        if (!system)
            break;
        if (system->isMuted())
            system->toggleMute();
        return QStringLiteral("Sound is back on.");
    case Kind::note: {
        if (!m_targets.notes)
            break;
        // Only a note that was kept is confirmed, and as saved once it is on disk.
        if (!m_targets.notes->add(payload))
            return Answer{QStringLiteral("What should the note say?"), false};
        Answer saved{QStringLiteral("Saved to your notes.")};
        // The answer waits for the note's save. If the save fails it becomes the unsaved message,
        // and if the disk is slow the slow text is spoken first.
        saved.saved = m_targets.notes->lastSave();
        saved.slow = QStringLiteral("Your disk is slow, so your note is still being saved.");
        saved.unsaved = [](const std::error_code& error) {
            return QStringLiteral("Your note is kept only until Quelby quits: %1.")
                .arg(VoiceActions::unsavedReason(QStringLiteral("notes"), error));
        };
        return saved;
    }
    case Kind::focus:
        if (!m_targets.focus)
            break;
        // Starting does not restart a session that is already running; the reply states the
        // configured minutes either way.
        if (intent.start) {
            if (!m_targets.focus->running())
                m_targets.focus->startFocus();
            return QStringLiteral("Focus started: %1 minutes. I'll stay quiet.")
                .arg(m_targets.focus->focusMinutes());
        }
        m_targets.focus->stop();
        return QStringLiteral("Focus session ended.");
    case Kind::timer:
        if (!m_targets.timer)
            break;
        // The confirmation speaks the duration in words, as the command parser spells it.
        m_targets.timer->start(intent.seconds);
        return QStringLiteral("Timer set for %1.")
            .arg(QString::fromStdString(corvel::CommandParser::spoken(intent.seconds)));
    case Kind::cancelTimer:
        if (!m_targets.timer)
            break;
        if (!m_targets.timer->isActive())
            return QStringLiteral("There's no timer running.");
        m_targets.timer->cancel();
        return QStringLiteral("Timer cancelled.");
    case Kind::web:
    case Kind::youtube: {
        const bool web = intent.kind == Kind::web;
        const QUrl url(web ? webSearch(QStringLiteral("duckduckgo.com"), QStringLiteral("/search"),
                                       QStringLiteral("q"), payload)
                           : webSearch(QStringLiteral("www.youtube.com"), QStringLiteral("/results"),
                                       QStringLiteral("search_query"), payload));
        // The launch badge is shown, with no icon, before the browser is asked to open.
        launched({});
        // This fails when there is no launcher, the scheme is refused or the launcher reports
        // failure.
        if (!m_targets.launcher || !openableScheme(url) || !m_targets.launcher->openUrl(url))
            return Answer{QStringLiteral("I couldn't open the browser."), false};
        return web ? QStringLiteral("Here's what the web says about %1.").arg(payload)
                   : QStringLiteral("Here's %1 on YouTube.").arg(payload);
    }
    case Kind::play:
        if (!media)
            break;
        // Play and pause send the transport command only when the state differs, and update the
        // published state first.
        if (!media->isPlaying()) {
            media->setPlaying(true);
            media->transport(QStringLiteral("playpause"), 16);
        }
        return media->title().isEmpty() ? QStringLiteral("Playing.")
                                        : QStringLiteral("Playing %1.").arg(media->title());
    case Kind::pause:
        if (!media)
            break;
        if (media->isPlaying()) {
            media->setPlaying(false);
            media->transport(QStringLiteral("playpause"), 16);
        }
        return QStringLiteral("Paused.");
    case Kind::nextTrack:
        if (!media)
            break;
        media->transport(QStringLiteral("next track"), 17);
        return QStringLiteral("Next song.");
    case Kind::previousTrack:
        if (!media)
            break;
        media->transport(QStringLiteral("previous track"), 18);
        return QStringLiteral("Previous song.");
    case Kind::time:
        // Always in US English, whatever the system locale; for example 14:05 is spoken as "2:05
        // PM".
        return QStringLiteral("It's %1.")
            .arg(QLocale(QLocale::English, QLocale::UnitedStates)
                     .toString(now().time(), QStringLiteral("h:mm AP")));
    case Kind::date:
        // Also in US English, as the weekday, day number and month name.
        return QStringLiteral("Today is %1.")
            .arg(QLocale(QLocale::English, QLocale::UnitedStates)
                     .toString(now().date(), QStringLiteral("dddd, d MMMM")));
    case Kind::battery: {
        if (!system)
            break;
        if (!system->hasBattery())
            return QStringLiteral("This computer has no battery.");
        // Charging takes precedence over being on AC power; on battery nothing is added after the
        // percentage.
        const QString state = system->isCharging()  ? QStringLiteral(", and charging")
                              : system->onACPower() ? QStringLiteral(", on power")
                                                    : QString();
        return QStringLiteral("Battery is at %1 percent%2.").arg(system->batteryPercent()).arg(state);
    }
    case Kind::nowPlaying:
        if (!media)
            break;
        if (media->title().isEmpty())
            return QStringLiteral("Nothing is playing right now.");
        if (media->artist().isEmpty())
            return QStringLiteral("This is %1.").arg(media->title());
        return QStringLiteral("This is %1, by %2.").arg(media->title(), media->artist());
    case Kind::cancel:
        // Closing is the whole answer, so nothing is spoken.
        close();
        return std::nullopt;
    case Kind::agent:
        // An agent intent with no payload passes the whole spoken text as its goal.
        startGoal(payload.isEmpty() ? text : payload, Source::voice);
        return std::nullopt;
    default:
        break;
    }
    return performOnDesktop(intent, text);
}

void VoiceState::demoLaunch()
{
    // Notes opens again and again, a little further apart than the launch
    // badge's run lasts, so a picture taken at any moment shows the badge.
    m_demoLaunch = m_services.delays->after(1.15, [this] {
        launched(demoNotesIcon());
        demoLaunch();
    });
}

void VoiceState::loadDemo(const QString& name)
{
    // m_demo keeps close(), enableWake() and the wake test from starting wake listening during a
    // demonstration. Each name stages one panel state, and any unknown name shows the done state.
    m_demo = true;
    setHeard(QStringLiteral("Open Notes and write a note saying buy milk"));
    // Finished long before the picture, so no tick pops.
    auto step = [](const char* text, bool done) { return makeStep(QString::fromUtf8(text), done, longAgoMs); };
    if (name == QLatin1String("listening")) {
        setHeard(QStringLiteral("Open Notes and write a note saying"));
        setLevel(0.6);
        setPhase(Phase::listening);
    } else if (name == QLatin1String("working")) {
        setPhase(Phase::working);
        setAppName(QStringLiteral("Notes"));
        launched(demoNotesIcon());
        setDoing(QStringLiteral("Writing the note"));
        setSteps(
            {step("Opening Notes", true), step("Making a new note", true), step("Writing the note", false)});
    } else if (name == QLatin1String("opening")) {
        setPhase(Phase::working);
        setAppName(QStringLiteral("Notes"));
        setDoing(QStringLiteral("Making a new note"));
        setSteps({step("Opening Notes", true), step("Making a new note", false)});
        demoLaunch();
    } else if (name == QLatin1String("permission")) {
        setPhase(Phase::working);
        setCard(
            ComputerCard::permission({ComputerPermission::screenRecording, ComputerPermission::accessibility})
                .toMap());
    } else if (name == QLatin1String("computer")) {
        setPhase(Phase::working);
        m_controlling = true;
        Q_EMIT controllingChanged();
        setAppName(QStringLiteral("Notes"));
        setDoing(QStringLiteral("Clicking New Note"));
        setSteps({step("Opened Notes", true), step("Pressed ctrl+n", true), step("Clicked the title", true)});
    } else if (name == QLatin1String("confirm")) {
        setPhase(Phase::working);
        m_controlling = true;
        Q_EMIT controllingChanged();
        setAppName(QStringLiteral("Mail"));
        // The card is set directly rather than through setCard(), so the question is not spoken
        // and no cue plays.
        m_card = ComputerCard::confirming(
                     {QStringLiteral("Send this email to Tavrin now?"), std::nullopt, QStringLiteral("Send")})
                     .toMap();
        Q_EMIT cardChanged();
    } else if (name == QLatin1String("ask")) {
        setPhase(Phase::working);
        m_controlling = true;
        Q_EMIT controllingChanged();
        setAppName(QStringLiteral("Calendar"));
        // As with the confirm card, the field is set directly, so no key request, speech or
        // supersede happens.
        m_card = ComputerCard::asking(QStringLiteral("Which day should I put the dentist on?")).toMap();
        Q_EMIT cardChanged();
    } else if (name == QLatin1String("typing")) {
        setPhase(Phase::working);
        setAppName(QStringLiteral("Notes"));
        setDoing(QStringLiteral("Typing"));
        m_typing = true;
        Q_EMIT typingChanged();
        m_typed = QStringLiteral("Call mom about Sunday lunch");
        Q_EMIT typedChanged();
    } else if (name == QLatin1String("thinking")) {
        setPhase(Phase::thinking);
        setDoing(QStringLiteral("Thinking"));
    } else if (name == QLatin1String("error")) {
        setReply(QStringLiteral("Sorry, I couldn't find Notes on this computer."));
        setPhase(Phase::error);
    } else {
        setAppName(QStringLiteral("Notes"));
        launched(demoNotesIcon());
        setReply(QStringLiteral("Your note “buy milk” is saved in Notes."));
        setPhase(Phase::done);
    }
}
