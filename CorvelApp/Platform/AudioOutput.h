#pragma once

#include <cstddef>
#include <functional>
#include <memory>

// A stream of mono 32-bit float samples to the default audio output, pulled
// from a render function on the audio thread. Dropping the handle stops the
// stream; once the destructor returns, the render function is not called again.
class AudioStream {
public:
    virtual ~AudioStream() = default;
};

// Opens audio streams. Without an audio output (no device, no sound server)
// a stream is still handed out, stays silent and reports the failure.
class AudioOutput {
public:
    // Fills `frames` samples; runs on the audio thread, must not block or allocate.
    using Render = std::function<void(float* samples, std::size_t frames)>;
    // Runs on the GUI thread when the stream could not start or stopped by itself.
    using Failure = std::function<void()>;

    virtual ~AudioOutput() = default;

    // Starts a stream at `sampleRate`; does not wait for the device.
    virtual std::unique_ptr<AudioStream> start(int sampleRate, Render render, Failure failed) = 0;
};

// No audio at all: every stream fails at once. Demonstration runs and machines without sound.
class SilentAudioOutput final : public AudioOutput {
public:
    std::unique_ptr<AudioStream> start(int sampleRate, Render render, Failure failed) override;
};
