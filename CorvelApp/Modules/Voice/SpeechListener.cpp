/*
 * Drives a speech recogniser through three modes: waiting for a wake phrase, taking one spoken
 * request, or off. The recogniser's signals feed the heard* handlers, and each handler checks the
 * current mode first, so a late signal from an earlier mode is dropped. Two pending delays shape
 * each mode: a renewal that restarts the wake search, and a silence timer that calls finishNow so
 * the recogniser hands its final text to heardFinal. Results and progress leave only through the
 * optional callbacks, and any unset one is skipped.
 */
#include "Modules/Voice/SpeechListener.h"

#include "Base/Logging.h"

SpeechListener::SpeechListener(SpeechRecognizer& recognizer, Delays& delays, QObject* parent)
    : QObject(parent), m_recognizer(recognizer), m_delays(delays)
{
    connect(&m_recognizer, &SpeechRecognizer::wake, this, &SpeechListener::heardWake);
    connect(&m_recognizer, &SpeechRecognizer::partial, this, &SpeechListener::heardPartial);
    connect(&m_recognizer, &SpeechRecognizer::finished, this, &SpeechListener::heardFinal);
    connect(&m_recognizer, &SpeechRecognizer::level, this, [this](double value) {
        // Level readings in off mode are ignored, so m_hearing only turns true while a mode is
        // listening.
        if (m_mode == Mode::off)
            return;
        // The first level after the microphone opened: sound really arrives.
        if (!m_hearing) {
            m_hearing = true;
            qCDebug(lcVoice) << "the microphone is live";
        }
        if (onLevel)
            onLevel(value);
    });
    connect(&m_recognizer, &SpeechRecognizer::failed, this, [this](const QString& reason) {
        qCDebug(lcVoice).noquote() << "Corvel voice: microphone did not start:" << reason;
        // In command mode the recogniser still ends the request, empty.
        if (m_mode == Mode::wake) {
            cancelTimers();
            m_hearing = false;
            m_mode = Mode::off;
        }
    });
}

SpeechListener::~SpeechListener() = default;

void SpeechListener::cancelTimers()
{
    m_silence.reset();
    m_renew.reset();
}

void SpeechListener::begin(Mode mode)
{
    // Timers and any partial command from the earlier mode are cleared first, so calling this in
    // the middle of a request starts clean.
    cancelTimers();
    m_command.clear();
    m_finishing = false;
    m_mode = mode;
    if (mode == Mode::wake) {
        m_recognizer.listenForWake(wakePhrases ? wakePhrases() : QList<SpeechRecognizer::WakePhrase>{});
        scheduleRenewal();
    } else if (mode == Mode::command) {
        m_recognizer.listenForCommand();
        // true selects firstWordsWait (7 seconds) before anything is said, rather than the shorter
        // silencePause.
        armSilence(true);
    } else {
        m_hearing = false;
        m_recognizer.stop();
    }
}

void SpeechListener::stop()
{
    cancelTimers();
    m_hearing = false;
    m_mode = Mode::off;
    m_finishing = false;
    m_recognizer.stop();
}

void SpeechListener::finishNow()
{
    if (m_mode != Mode::command || m_finishing)
        return;
    cancelTimers();
    m_finishing = true;
    m_recognizer.finishCommand();
}

void SpeechListener::heardWake(const QString& phrase)
{
    if (m_mode != Mode::wake)
        return;
    if (onHeard && !phrase.isEmpty())
        onHeard(phrase);
    // With no matcher, every wake phrase counts and opens command mode with an empty command.
    const std::optional<QString> command = matcher ? matcher(phrase) : std::optional<QString>(QString());
    if (!command)
        return; // the search heard something the matcher does not take
    if (testOnly) {
        if (onWake)
            onWake();
        // The wake test restarts the wake search, which also schedules a fresh renewal.
        begin(Mode::wake);
        return;
    }
    cancelTimers();
    m_mode = Mode::command;
    m_command = *command;
    m_recognizer.listenForCommand();
    if (onWake)
        onWake();
    if (onPartial)
        onPartial(m_command);
    // Words spoken in one breath with the wake phrase already start the command, so the wait is
    // silencePause (1.4 s by default); an empty command gets the 7 s first-words wait.
    armSilence(m_command.isEmpty());
}

void SpeechListener::heardPartial(const QString& text)
{
    if (m_mode != Mode::command || m_finishing)
        return;
    // A transcript that repeats the wake phrase keeps only what follows it.
    const std::optional<QString> stripped = matcher ? matcher(text) : std::nullopt;
    const QString words = stripped ? *stripped : text;
    // An unchanged transcript does not re-arm the silence timer, so repeated identical partials
    // cannot hold the request open.
    if (words == m_command)
        return;
    m_command = words;
    if (onPartial)
        onPartial(words);
    armSilence(words.isEmpty());
}

void SpeechListener::heardFinal(const QString& text)
{
    if (m_mode != Mode::command)
        return;
    const std::optional<QString> stripped = matcher ? matcher(text) : std::nullopt;
    // The final pass usually reads better than the last partial; an empty one
    // (the microphone failed) keeps what was heard so far.
    const QString words = (stripped ? *stripped : text).trimmed();
    const QString result = words.isEmpty() ? m_command.trimmed() : words;
    cancelTimers();
    m_mode = Mode::off;
    m_finishing = false;
    if (onFinal)
        onFinal(result);
}

void SpeechListener::armSilence(bool first)
{
    m_silence = m_delays.after(first ? firstWordsWait : silencePause, [this] { finishNow(); });
}

void SpeechListener::scheduleRenewal()
{
    m_renew = m_delays.after(renewal, [this] {
        // The check keeps a renewal that fires after a switch to command or off from reopening the
        // wake search.
        if (m_mode == Mode::wake)
            begin(Mode::wake);
    });
}
