#pragma once

#include "Platform/SpeechOutput.h"

// Speech output where no synthesiser or sound server is available: nothing is
// heard and every utterance ends at once (queued, as a real one would).
class SilentSpeechOutput final : public SpeechOutput {
    Q_OBJECT
public:
    using SpeechOutput::SpeechOutput;

    bool available() const override { return false; }
    QList<SpeechVoice> voices() override { return {}; }
    void say(int tag, const QString& text, const SpeechStyle& style) override;
    void stop() override {}
};
