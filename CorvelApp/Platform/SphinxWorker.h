#pragma once

#include "Platform/SpeechRecognizer.h"
#include "Platform/SphinxDecoder.h"

#include <QAudioSource>
#include <QObject>

#include <memory>

class QIODevice;

// The recogniser's half in its worker thread: the decoder and the microphone.
// Called only through queued calls; answers through its signals.
class SphinxWorker : public QObject {
    Q_OBJECT
public:
    explicit SphinxWorker(SphinxDecoder::Model model);
    ~SphinxWorker() override;

    void listenForWake(const QList<SpeechRecognizer::WakePhrase>& phrases);
    void listenForCommand();
    void finishCommand();
    void addWord(const QString& word, const QString& phones);
    void stop();

Q_SIGNALS:
    void wake(const QString& phrase);
    void partial(const QString& text);
    void finished(const QString& text);
    void level(double value);
    void failed(const QString& reason);

private:
    bool ensureDecoder();
    bool ensureAudio();
    void closeAudio();
    void readAudio();
    void take(const std::int16_t* samples, std::size_t count);

    SphinxDecoder::Model m_model;
    std::unique_ptr<SphinxDecoder> m_decoder;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_input = nullptr;
    QByteArray m_pending; // an odd byte left between reads
    int m_chunks = 0;
};
