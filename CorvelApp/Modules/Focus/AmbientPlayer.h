#pragma once

#include "Modules/Focus/AmbientGenerator.h"
#include "Modules/Focus/AmbientSound.h"

#include "Base/Delays.h"

#include <memory>

class AudioOutput;
class AudioStream;

// Plays one ambient sound at a time through an audio output: a new sound
// fades in from silence, a volume change glides, stop() fades out and releases
// the output 1.7 seconds later. Full volume is a gain of 0.7. A stream that
// cannot start (no audio output) leaves the player halted and silent; the next
// play() tries again. GUI thread.
class AmbientPlayer final : public AmbientPlaying {
public:
    static constexpr double teardownSeconds = 1.7;

    // Without `delays` the teardown runs on a Qt timer.
    explicit AmbientPlayer(std::unique_ptr<AudioOutput> output, Delays* delays = nullptr);
    ~AmbientPlayer() override;

    void play(AmbientSound sound, double volume) override;
    void stop() override;

    AmbientSound sound() const { return m_sound; }
    bool isRunning() const { return m_running; }
    // An output stream is open (running or fading out).
    bool hasStream() const { return m_stream != nullptr; }
    bool teardownPending() const { return m_teardown != nullptr; }
    // The generator feeding the open stream; none when halted.
    const AmbientGenerator* generator() const { return m_generator.get(); }
    // Streams that reported they could not play.
    int failures() const { return m_failures; }

private:
    void halt();

    std::unique_ptr<AudioOutput> m_output;
    std::unique_ptr<Delays> m_ownDelays;
    Delays& m_delays;
    AmbientSound m_sound = AmbientSound::off;
    bool m_running = false;
    std::shared_ptr<AmbientGenerator> m_generator;
    std::unique_ptr<AudioStream> m_stream;
    std::unique_ptr<Delays::Pending> m_teardown;
    int m_failures = 0;
    std::uint64_t m_generation = 0;
};
