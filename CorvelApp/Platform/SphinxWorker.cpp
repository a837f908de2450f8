#include "Platform/SphinxWorker.h"

#include "Platform/EspeakPronouncer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QMediaDevices>

#include <cmath>
#include <cstring>

SphinxWorker::SphinxWorker(SphinxDecoder::Model model) : m_model(std::move(model)) {}

SphinxWorker::~SphinxWorker()
{
    closeAudio();
}

bool SphinxWorker::ensureDecoder()
{
    if (m_decoder)
        return true;
    std::string error;
    m_decoder = SphinxDecoder::create(m_model, &error);
    if (!m_decoder) {
        Q_EMIT failed(QString::fromStdString(error));
        return false;
    }
    // An invented name gets its pronunciation from espeak-ng, here in the worker.
    m_decoder->setPronouncer(
        [](const std::string& word) { return EspeakPronouncer::phones(QString::fromStdString(word)); });
    return true;
}

bool SphinxWorker::ensureAudio()
{
    if (m_source && m_source->state() != QAudio::StoppedState)
        return true;
    closeAudio();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    QAudioFormat format;
    format.setSampleRate(SphinxDecoder::sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isNull() || !device.isFormatSupported(format)) {
        Q_EMIT failed(QStringLiteral("No microphone"));
        return false;
    }
    m_source = std::make_unique<QAudioSource>(device, format);
    // The sound server hands audio over in pieces of this size (100 ms), so the
    // wake phrase is seen a tenth of a second after it ends rather than a
    // second. A busy decoder loses nothing meanwhile: the server queues a
    // recording stream's audio (minutes of it) until it is read, and the next
    // read takes all of it.
    m_source->setBufferSize(SphinxDecoder::sampleRate / 10 * 2);
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        closeAudio();
        Q_EMIT failed(QStringLiteral("No microphone"));
        return false;
    }
    connect(m_input, &QIODevice::readyRead, this, &SphinxWorker::readAudio);
    return true;
}

void SphinxWorker::closeAudio()
{
    if (m_source)
        m_source->stop();
    m_source.reset();
    m_input = nullptr;
    m_pending.clear();
}

void SphinxWorker::readAudio()
{
    if (!m_input)
        return;
    m_pending += m_input->readAll();
    const std::size_t count = std::size_t(m_pending.size()) / 2;
    if (count == 0)
        return;
    std::vector<std::int16_t> samples(count);
    std::memcpy(samples.data(), m_pending.constData(), count * 2);
    m_pending.remove(0, qsizetype(count * 2));
    take(samples.data(), count);
}

void SphinxWorker::take(const std::int16_t* samples, std::size_t count)
{
    // One level value every fourth piece: -52 dB is 0, -16 dB is 1.
    if (++m_chunks % 4 == 0) {
        double squares = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double sample = samples[i] / 32768.0;
            squares += sample * sample;
        }
        const double rms = count ? std::sqrt(squares / double(count)) : 0;
        const double value = (20 * std::log10(std::max(rms, 0.000001)) + 52) / 36;
        Q_EMIT level(std::clamp(value, 0.0, 1.0));
    }
    if (!m_decoder)
        return;
    for (const auto& event : m_decoder->feed(samples, count)) {
        const QString text = QString::fromStdString(event.text);
        if (event.kind == SphinxDecoder::Event::Kind::wake)
            Q_EMIT wake(text);
        else
            Q_EMIT partial(text);
    }
}

void SphinxWorker::listenForWake(const QList<SpeechRecognizer::WakePhrase>& phrases)
{
    if (!ensureDecoder())
        return;
    std::vector<SphinxDecoder::Phrase> searched;
    for (const auto& phrase : phrases)
        searched.push_back({phrase.words.toLower().toStdString(), phrase.threshold});
    if (!m_decoder->listenForWake(searched)) {
        Q_EMIT failed(QStringLiteral("The wake phrase has words the recogniser does not know."));
        return;
    }
    ensureAudio();
}

void SphinxWorker::listenForCommand()
{
    if (!ensureDecoder() || !ensureAudio()) {
        Q_EMIT finished(QString());
        return;
    }
    m_decoder->listenForCommand();
}

void SphinxWorker::finishCommand()
{
    // Whatever the microphone still holds belongs to the request.
    readAudio();
    const QString text = m_decoder ? QString::fromStdString(m_decoder->finishCommand()) : QString();
    Q_EMIT finished(text);
}

void SphinxWorker::addWord(const QString& word, const QString& phones)
{
    if (ensureDecoder())
        m_decoder->addWord(word.toLower().toStdString(), phones.toStdString());
}

void SphinxWorker::stop()
{
    if (m_decoder)
        m_decoder->idle();
    closeAudio();
}
