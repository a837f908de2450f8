#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The default sound output: its volume, mute and name. The source pushes a
// new reading whenever the sound server reports a change; nothing is polled.
class SoundOutput : public QObject {
    Q_OBJECT
public:
    struct Reading {
        bool hasDevice = false;
        std::optional<double> volume; // 0...1; none without a volume control
        std::optional<QString> name;
        bool muted = false;
        bool operator==(const Reading&) const = default;
    };

    using QObject::QObject;
    ~SoundOutput() override = default;

    // False when no sound server can be reached (it may come later).
    virtual bool isAvailable() const = 0;
    // The last reading; no device until the server has answered.
    virtual Reading reading() const = 0;
    // Writes to the default output; without one nothing happens.
    virtual void setVolume(double level) = 0;
    virtual void setMuted(bool muted) = 0;

Q_SIGNALS:
    void readingChanged();
    void availableChanged();
};

// Driven by hand: demonstration runs and tests. Writes change the reading
// at once, as a sound server would report them back.
class DemoSoundOutput final : public SoundOutput {
    Q_OBJECT
public:
    using SoundOutput::SoundOutput;

    bool isAvailable() const override { return true; }
    Reading reading() const override { return m_reading; }
    void setVolume(double level) override;
    void setMuted(bool muted) override;

    void setReading(const Reading& reading);
    int writes() const { return m_writes; }

private:
    Reading m_reading;
    int m_writes = 0;
};

// PulseAudio's client library on its own thread (PipeWire serves the same
// protocol): subscribes to sink and server changes and reads the default sink
// again on each. The same connection follows the capture sources and their
// recording streams, so the process needs no other one to know whether
// someone records. Without a server it retries now and then, quietly.
class PulseSoundOutput final : public SoundOutput {
    Q_OBJECT
public:
    // One capture source as the server describes it.
    struct CaptureSource {
        std::string name;
        std::optional<uint32_t> monitorOfSink; // the output it taps; none for a real input
        std::string deviceClass;               // the "device.class" property
        bool running = false;                  // some stream records from it
    };

    explicit PulseSoundOutput(QObject* parent = nullptr);
    ~PulseSoundOutput() override;

    bool isAvailable() const override { return m_available; }
    Reading reading() const override { return m_reading; }
    void setVolume(double level) override;
    void setMuted(bool muted) override;

    // A capture source other than an output's monitor is running: someone
    // records from a microphone. False without a server.
    bool isRecording() const { return m_recording; }
    // Whether the source counts for isRecording().
    static bool recordsInput(const CaptureSource& source);

    struct Connection;

Q_SIGNALS:
    void recordingChanged();

private:
    void connectServer();
    void publish(bool available, const Reading& reading);
    void publishRecording(bool recording);

    std::unique_ptr<Connection> m_connection;
    bool m_available = false;
    Reading m_reading;
    bool m_recording = false;
};
