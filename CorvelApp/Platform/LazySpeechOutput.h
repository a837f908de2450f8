#pragma once

#include "Platform/SpeechOutput.h"

#include <functional>
#include <memory>

// Speech output whose engine is made the first time it is needed: starting
// one can spawn the speech daemon and load voices, which a launch should not
// wait for. Until then nothing is made; a factory that makes nothing leaves
// it silent (every utterance ends at once, queued).
class LazySpeechOutput final : public SpeechOutput {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<SpeechOutput>()>;
    explicit LazySpeechOutput(Factory factory, QObject* parent = nullptr);
    ~LazySpeechOutput() override;

    // Whether the engine has been made.
    bool made() const { return m_made; }

    bool available() const override;
    QList<SpeechVoice> voices() override;
    void say(int tag, const QString& text, const SpeechStyle& style) override;
    void stop() override;

private:
    SpeechOutput& output() const;

    mutable Factory m_factory;
    mutable std::unique_ptr<SpeechOutput> m_output;
    mutable bool m_made = false;
};
