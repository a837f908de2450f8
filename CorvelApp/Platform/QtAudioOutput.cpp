/*
 * Plays a mono float stream, rendered on demand, through a QAudioSink that pulls from a QIODevice.
 * QtStream owns a dedicated thread and a SinkWorker moved onto it. begin is queued there to create
 * the device and sink, and the destructor runs end there with a blocking call before stopping the
 * thread. Failures the worker signals are delivered to a context object on the thread that created
 * the stream, which calls the caller's failure callback.
 */
#include "Platform/QtAudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// What the sink reads: every read renders fresh samples, so there is always data.
class PullDevice final : public QIODevice {
public:
    explicit PullDevice(AudioOutput::Render render) : m_render(std::move(render)) {}

    bool isSequential() const override { return true; }
    // Reporting one chunk more than is buffered tells the sink data is always ready, since
    // readData can render any amount on demand.
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + qint64(sizeof m_chunk); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Only whole floats are produced. For example, maxSize 2050 gives 512 frames and returns
        // 2048 bytes.
        const auto frames = std::size_t(maxSize) / sizeof(float);
        // The sink's buffer need not be aligned for floats: render into our own and copy.
        std::size_t done = 0;
        while (done < frames) {
            // Rendering goes in pieces of at most 512 samples, the size of m_chunk.
            const std::size_t n = std::min(frames - done, m_chunk.size());
            m_render(m_chunk.data(), n);
            std::memcpy(data + done * sizeof(float), m_chunk.data(), n * sizeof(float));
            done += n;
        }
        return qint64(frames * sizeof(float));
    }

    // Writes are refused: the device only produces samples.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    AudioOutput::Render m_render;
    std::array<float, 512> m_chunk{};
};

// Lives on the stream's own thread: the sink and its device are made, fed and
// released there.
class SinkWorker final : public QObject {
    Q_OBJECT
public:
    SinkWorker(int sampleRate, AudioOutput::Render render)
        : m_sampleRate(sampleRate), m_render(std::move(render))
    {}

    void begin()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        QAudioFormat format;
        format.setSampleRate(m_sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        // With no default output, or no mono float support at this rate, failure is reported and
        // no sink is made, so end has nothing to stop.
        if (device.isNull() || !device.isFormatSupported(format)) {
            Q_EMIT failed();
            return;
        }
        // The render function is moved into the device, so begin can build a working device only
        // once per worker.
        m_device = std::make_unique<PullDevice>(std::move(m_render));
        m_device->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(device, format);
        // A tenth of a second keeps a volume change prompt without risking underruns.
        m_sink->setBufferSize(qsizetype(m_sampleRate / 10) * qsizetype(sizeof(float)));
        connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            // Only a stop that carries an error counts as a failure; a plain stop does not.
            if (state == QAudio::StoppedState && m_sink && m_sink->error() != QAudio::NoError)
                Q_EMIT failed();
        });
        m_sink->start(m_device.get());
        if (m_sink->error() != QAudio::NoError)
            Q_EMIT failed();
    }

    void end()
    {
        if (m_sink) {
            // Disconnecting first keeps the stop() below from reaching the stateChanged handler.
            m_sink->disconnect(this);
            m_sink->stop();
        }
        // The sink is released before the device it reads from.
        m_sink.reset();
        m_device.reset();
    }

Q_SIGNALS:
    void failed();

private:
    int m_sampleRate;
    AudioOutput::Render m_render;
    std::unique_ptr<PullDevice> m_device;
    std::unique_ptr<QAudioSink> m_sink;
};

class QtStream final : public AudioStream {
public:
    QtStream(int sampleRate, AudioOutput::Render render, AudioOutput::Failure failed)
        : m_worker(new SinkWorker(sampleRate, std::move(render)))
    {
        m_thread.setObjectName(QStringLiteral("ambient-audio"));
        m_worker->moveToThread(&m_thread);
        // The lambda runs on m_context's thread, so a failure raised on the audio thread reaches
        // the caller on the creating thread. An empty failure function is skipped.
        QObject::connect(m_worker, &SinkWorker::failed, &m_context, [failed = std::move(failed)] {
            if (failed)
                failed();
        });
        // The thread whose event loop services the sink's reads gets the highest priority.
        m_thread.start(QThread::TimeCriticalPriority);
        // begin is queued so it runs on the new thread once that thread's event loop is running.
        QMetaObject::invokeMethod(m_worker, &SinkWorker::begin, Qt::QueuedConnection);
    }

    ~QtStream() override
    {
        // After this the render function is never called again.
        QMetaObject::invokeMethod(m_worker, &SinkWorker::end, Qt::BlockingQueuedConnection);
        // The worker is deleted only after its thread has finished, so no queued call can still
        // reach it.
        m_thread.quit();
        m_thread.wait();
        delete m_worker;
    }

private:
    QObject m_context; // on the GUI thread: failure reports arrive there
    QThread m_thread;
    SinkWorker* m_worker;
};

} // namespace

std::unique_ptr<AudioStream> QtAudioOutput::start(int sampleRate, Render render, Failure failed)
{
    // Each call makes an independent stream with its own thread; destroying the returned object
    // stops playback.
    return std::make_unique<QtStream>(sampleRate, std::move(render), std::move(failed));
}

#include "QtAudioOutput.moc"
