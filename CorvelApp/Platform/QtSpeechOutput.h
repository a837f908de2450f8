#pragma once

#include "Platform/SpeechOutput.h"

#include <memory>

class QTextToSpeech;

// Speech through Qt's text to speech: speech-dispatcher when it answers, else
// flite. The engine speaks one utterance at a time and names none, so the end
// it reports belongs to the utterance that was last seen speaking.
class QtSpeechOutput final : public SpeechOutput {
    Q_OBJECT
public:
    // Nothing when no engine is installed or no audio output is there.
    static std::unique_ptr<QtSpeechOutput> make(QObject* parent = nullptr);
    ~QtSpeechOutput() override;

    bool available() const override { return true; }
    void say(int tag, const QString& text, double rate) override;
    void stop() override;
    QString engine() const { return m_engine; }

private:
    QtSpeechOutput(std::unique_ptr<QTextToSpeech> speech, QString engine, QObject* parent);
    void stateChanged();

    std::unique_ptr<QTextToSpeech> m_speech;
    QString m_engine;
    int m_tag = 0;
    bool m_waiting = false; // a tagged utterance has not ended yet
    bool m_started = false; // it has been seen speaking
};
