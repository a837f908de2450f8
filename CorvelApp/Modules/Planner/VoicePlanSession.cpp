/*
 * Runs a spoken planning conversation one turn at a time. A turn goes from listening to
 * finishedListening, which appends the trimmed transcript to m_said, moves to thinking and hands
 * every turn to the planner. The answer leads to confirm, with the reply read aloud, or to failed.
 * start(), listen() and cancel() each bump m_generation, and late callbacks compare the value they
 * captured against it. m_holding tracks the microphone taken through holdsMicrophone until
 * release().
 */
#include "Modules/Planner/VoicePlanSession.h"

#include "Base/Defaults.h"
#include "Modules/Voice/SpeechListener.h"
#include "Platform/SpeechOutput.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QVariantMap>

#include <chrono>
#include <limits>

namespace {

// The assistant's speaker counts its tags up from 1 on the same output; the
// session's own range keeps each from taking the other's end for its own.
constexpr int firstTag = 1 << 30;

} // namespace

VoicePlanSession::VoicePlanSession(const Services& services, QObject* parent)
    : QObject(parent), m_services(services), m_planner(services.planner),
      m_listener(std::make_unique<SpeechListener>(services.recognizer, services.delays))
{
    m_lastTag = firstTag;
    m_listener->silencePause = silencePause;
    // Every transcript is taken as it is: there is no wake phrase to find in it.
    m_listener->matcher = [](const QString& text) { return std::optional<QString>(text); };
    // The listener's callbacks hold a QPointer, so one that arrives after the session is destroyed
    // does nothing.
    QPointer<VoicePlanSession> self(this);
    m_listener->onPartial = [self](const QString& text) {
        // Partial text is shown only while listening, so a late partial after the turn ended or
        // was cancelled leaves heard as it was.
        if (self && self->m_phase == Phase::listening)
            self->setHeard(text);
    };
    m_listener->onLevel = [self](double value) {
        if (self)
            self->setLevel(value);
    };
    m_listener->onFinal = [self](const QString& text) {
        if (self)
            self->finishedListening(text);
    };
    // Only the end of the current reading clears it; an older tag or one from the assistant's
    // range leaves speaking() as it was.
    connect(&m_services.output, &SpeechOutput::ended, this, [this](int tag) {
        if (tag == m_speakingTag)
            m_speakingTag = 0;
    });
    m_planner.changed = [self] {
        if (self)
            Q_EMIT self->proposalChanged();
    };
}

VoicePlanSession::~VoicePlanSession()
{
    // The callbacks are dropped before stopping, so nothing the listener reports while it stops
    // reaches a session being destroyed.
    m_listener->onPartial = nullptr;
    m_listener->onLevel = nullptr;
    m_listener->onFinal = nullptr;
    if (m_listener->mode() != SpeechListener::Mode::off)
        m_listener->stop();
    release();
}

bool VoicePlanSession::speaks(const Defaults* defaults)
{
    if (!defaults)
        return true;
    return defaults->boolean(QStringLiteral("plan.voice.speaks")).value_or(true);
}

QString VoicePlanSession::timeText(const VoicePlanItem& item)
{
    if (!item.start)
        return QStringLiteral("Today");
    // The moment is turned into milliseconds since the epoch and shown as a local time of day in
    // the default locale's short form.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(item.start->time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).time(), QLocale::ShortFormat);
}

QVariantList VoicePlanSession::itemList() const
{
    QVariantList list;
    for (const VoicePlanItem& item : m_planner.items()) {
        QVariantMap row;
        row[QStringLiteral("id")] = item.id.toString(QUuid::WithoutBraces);
        row[QStringLiteral("title")] = item.title;
        row[QStringLiteral("time")] = timeText(item);
        row[QStringLiteral("minutes")] = item.minutes;
        list.push_back(row);
    }
    return list;
}

void VoicePlanSession::start()
{
    ++m_generation;
    m_said.clear();
    m_planner.clear();
    listen();
}

void VoicePlanSession::listen()
{
    // A new turn: whatever the previous one still had coming belongs to it.
    ++m_generation;
    stopSpeaking();
    setHeard({});
    if (allowed && allowed()) {
        beginListening();
        return;
    }
    setPhase(Phase::needsPermission);
    const quint64 generation = m_generation;
    // requestAccess runs before this returns; if it leads to cancel() or another listen() first,
    // the generation has moved and this turn stops. When access is still missing after asking, the
    // session stays in needsPermission.
    if (requestAccess)
        requestAccess();
    if (generation != m_generation)
        return; // cancelled while asking
    if (allowed && allowed())
        beginListening();
}

void VoicePlanSession::beginListening()
{
    // The microphone is taken once per session: later turns find m_holding set and do not call
    // holdsMicrophone again until release().
    if (!m_holding) {
        m_holding = true;
        if (holdsMicrophone)
            holdsMicrophone(true);
    }
    setPhase(Phase::listening);
    m_listener->begin(SpeechListener::Mode::command);
}

void VoicePlanSession::finishNow()
{
    m_listener->finishNow();
}

void VoicePlanSession::finishedListening(const QString& text)
{
    // A final transcript that arrives outside listening, such as one after cancel(), is ignored.
    if (m_phase != Phase::listening)
        return;
    const QString words = text.trimmed();
    if (words.isEmpty()) {
        // An empty first turn fails; an empty later turn returns to confirm and keeps the plan
        // made from the earlier turns.
        if (m_said.isEmpty())
            setPhase(Phase::failed, notHeard());
        else
            setPhase(Phase::confirm);
        return;
    }
    // Every turn so far goes to the planner, so a correction is planned together with what was
    // said before.
    m_said.push_back(words);
    setPhase(Phase::thinking);
    const quint64 generation = m_generation;
    QPointer<VoicePlanSession> self(this);
    m_planner.plan(m_said, [self, generation](bool made) {
        // Cancelled, confirmed, typed instead or listening again: the answer is too late.
        if (!self || self->m_generation != generation || self->m_phase != Phase::thinking)
            return;
        if (made) {
            self->setPhase(Phase::confirm);
            self->speak(self->m_planner.say());
        } else {
            const QString tip = self->m_planner.tip();
            self->setPhase(Phase::failed, tip.isEmpty() ? noPlan() : tip);
        }
    });
}

void VoicePlanSession::speak(const QString& text)
{
    if (!speaks(m_services.defaults) || text.isEmpty())
        return;
    m_speakingTag = ++m_lastTag;
    // Wrap: when the tag just used is the largest int, the counter resets and the next tag is
    // firstTag + 1 again. Tags stay positive, so 0 keeps meaning no reading.
    if (m_lastTag == std::numeric_limits<int>::max())
        m_lastTag = firstTag;
    // Rate 0 is the engine's normal speed; the voice is the desktop's for the session's language.
    m_services.output.say(m_speakingTag, text, SpeechStyle{});
}

void VoicePlanSession::stopSpeaking()
{
    if (m_speakingTag == 0)
        return;
    // The tag is cleared before stopping, so speaking() turns false at once, whenever the ended
    // signal comes.
    m_speakingTag = 0;
    m_services.output.stop();
}

void VoicePlanSession::cancel()
{
    ++m_generation;
    // Stopping an idle listener would close the microphone under the assistant's wake search.
    if (m_holding || m_listener->mode() != SpeechListener::Mode::off)
        m_listener->stop();
    stopSpeaking();
    release();
    setPhase(Phase::idle);
    setHeard({});
    m_said.clear();
}

void VoicePlanSession::release()
{
    if (!m_holding)
        return;
    m_holding = false;
    if (holdsMicrophone)
        holdsMicrophone(false);
}

void VoicePlanSession::showDemo(Phase phase, const QString& heard, const QString& message)
{
    setHeard(heard);
    setLevel(0.75);
    // A message is kept only for failed, which keeps message() empty in every other phase.
    setPhase(phase, phase == Phase::failed ? message : QString());
}

void VoicePlanSession::setPhase(Phase phase, const QString& message)
{
    // phaseChanged also covers message, so a new message in the same phase still signals.
    if (phase == m_phase && message == m_message)
        return;
    m_phase = phase;
    m_message = message;
    Q_EMIT phaseChanged();
}

void VoicePlanSession::setHeard(const QString& text)
{
    if (text == m_heard)
        return;
    m_heard = text;
    Q_EMIT heardChanged();
}

void VoicePlanSession::setLevel(double level)
{
    if (level == m_level)
        return;
    m_level = level;
    Q_EMIT levelChanged();
}
