#pragma once

#include "Platform/SpeechRecognizer.h"
#include "Platform/SphinxDecoder.h"

#include <QThread>

#include <memory>

class SphinxWorker;

// The recogniser on pocketsphinx: the decoder and the microphone (QAudioSource
// at 16 kHz mono) run in a worker thread; calls are queued to it and its
// answers come back as this object's signals on the owner's thread.
class SphinxSpeechRecognizer final : public SpeechRecognizer {
    Q_OBJECT
public:
    explicit SphinxSpeechRecognizer(SphinxDecoder::Model model, QObject* parent = nullptr);
    ~SphinxSpeechRecognizer() override;

    // pocketsphinx when its US English model is installed, else the silent recogniser.
    static std::unique_ptr<SpeechRecognizer> make(QObject* parent = nullptr);

    bool available() const override { return true; }
    bool hasMicrophone() const override;
    bool knows(const QString& word) const override;
    void addWord(const QString& word, const QString& phones) override;
    void listenForWake(const QList<WakePhrase>& phrases) override;
    void listenForCommand() override;
    void finishCommand() override;
    void stop() override;

private:
    SphinxDecoder::Model m_model;
    QThread m_thread;
    SphinxWorker* m_worker; // lives in m_thread, deleted when it ends
};
