#include "Modules/Voice/Speaker.h"

#include "Modules/Pemble/PembleSettings.h"
#include "Platform/SpeechOutput.h"

Speaker::Speaker(SpeechOutput& output, const PembleSettings& settings, bool quiet, QObject* parent)
    : QObject(parent), m_output(output), m_settings(settings), m_quiet(quiet)
{
    connect(&m_output, &SpeechOutput::ended, this, &Speaker::ended);
}

void Speaker::say(const QString& text)
{
    // A new tag first, so the end the cut-off utterance reports is not this one's.
    const int tag = ++m_tag;
    if (m_speaking)
        m_output.stop();
    if (m_quiet || text.isEmpty()) {
        m_speaking = false;
        if (onFinish)
            onFinish();
        return;
    }
    m_speaking = true;
    if (onStart)
        onStart();
    const SpeakingVoice::Choice chosen = voice();
    SpeechStyle style;
    // The persona's 0.40 to 0.62 scale around 0.5 becomes the engine's -1 to 1 around 0.
    style.rate = (m_settings.speed() - 0.5) / 0.5;
    style.pitch = SpeakingVoice::pitch();
    style.voice = chosen.voice;
    style.language = chosen.language;
    m_output.say(tag, text, style);
}

SpeakingVoice::Choice Speaker::voice()
{
    if (!m_voices) {
        m_voices = m_output.voices();
        m_default = SpeakingVoice::defaultVoice(*m_voices);
    }
    // The user's choice is read afresh: it may change while the app runs.
    return SpeakingVoice::choose(*m_voices, m_settings.voiceID(), m_default);
}

void Speaker::stop()
{
    if (m_speaking)
        m_output.stop();
}

void Speaker::ended(int tag)
{
    if (tag != m_tag || !m_speaking)
        return;
    m_speaking = false;
    if (onFinish)
        onFinish();
}
