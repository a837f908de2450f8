/*
 * Forwards every speech call to an engine that output() makes on first use. output() runs the
 * factory once, falls back to a silent engine, and relays the engine's ended signal as this
 * object's own. stop only reaches an engine that has already been made.
 */
#include "Platform/LazySpeechOutput.h"

#include "Platform/SilentSpeechOutput.h"

LazySpeechOutput::LazySpeechOutput(Factory factory, QObject* parent)
    : SpeechOutput(parent), m_factory(std::move(factory))
{}

LazySpeechOutput::~LazySpeechOutput() = default;

SpeechOutput& LazySpeechOutput::output() const
{
    if (!m_made) {
        m_made = true;
        if (m_factory)
            m_output = m_factory();
        // The factory is dropped after its one call, so whatever it captured is released.
        m_factory = nullptr;
        if (!m_output)
            m_output = std::make_unique<SilentSpeechOutput>();
        // The engine's ends are this output's; the object stays the same for the run.
        auto* self = const_cast<LazySpeechOutput*>(this);
        // The connection is made once, together with the engine, so every ended signal is relayed
        // exactly once.
        connect(m_output.get(), &SpeechOutput::ended, self, &SpeechOutput::ended);
    }
    return *m_output;
}

bool LazySpeechOutput::available() const
{
    return output().available();
}

QList<SpeechVoice> LazySpeechOutput::voices()
{
    return output().voices();
}

void LazySpeechOutput::say(int tag, const QString& text, const SpeechStyle& style)
{
    output().say(tag, text, style);
}

void LazySpeechOutput::stop()
{
    // Nothing made has nothing to stop.
    if (m_made)
        m_output->stop();
}
