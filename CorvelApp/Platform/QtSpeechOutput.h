#pragma once

#include "Platform/SpeechOutput.h"

#include <QLocale>
#include <QVoice>

#include <memory>
#include <optional>
#include <vector>

class QTextToSpeech;

// Speech through Qt's text to speech: speech-dispatcher when it answers, else
// flite. The engine speaks one utterance at a time and names none, so the end
// it reports belongs to the utterance that was last seen speaking. Qt's flite
// engine fails every utterance after its voice or pitch changed once it has
// spoken, so there the first utterance's voice and pitch stay for the run.
class QtSpeechOutput final : public SpeechOutput {
    Q_OBJECT
public:
    // Nothing when no engine is installed or no audio output is there.
    static std::unique_ptr<QtSpeechOutput> make(QObject* parent = nullptr);
    ~QtSpeechOutput() override;

    bool available() const override { return true; }
    QList<SpeechVoice> voices() override;
    void say(int tag, const QString& text, const SpeechStyle& style) override;
    void stop() override;
    QString engine() const { return m_engine; }
    // The voice the engine speaks with now, as voices() names it.
    QString currentVoice() const;

private:
    struct Known {
        SpeechVoice voice;
        QLocale locale;
        QVoice engineVoice;
    };

    QtSpeechOutput(std::unique_ptr<QTextToSpeech> speech, QString engine, QObject* parent);
    void stateChanged();
    const std::vector<Known>& known();
    void applyVoice(const SpeechStyle& style);

    std::unique_ptr<QTextToSpeech> m_speech;
    QString m_engine;
    std::optional<std::vector<Known>> m_known; // read on first use
    bool m_spoken = false;
    int m_tag = 0;
    bool m_waiting = false; // a tagged utterance has not ended yet
    bool m_started = false; // it has been seen speaking
};
