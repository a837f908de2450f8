#include "Modules/Focus/AmbientPlayer.h"

#include "Base/Logging.h"
#include "Platform/AudioOutput.h"

#include <algorithm>
#include <cmath>

namespace {

float gainFor(double volume)
{
    const double v = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    return std::clamp(float(v) * 0.7f, 0.0f, 1.0f);
}

} // namespace

AmbientPlayer::AmbientPlayer(std::unique_ptr<AudioOutput> output, Delays* delays)
    : m_output(std::move(output)), m_ownDelays(delays ? nullptr : std::make_unique<TimerDelays>()),
      m_delays(delays ? *delays : *m_ownDelays)
{}

AmbientPlayer::~AmbientPlayer()
{
    m_teardown.reset();
    halt();
}

void AmbientPlayer::play(AmbientSound sound, double volume)
{
    if (sound == AmbientSound::off) {
        stop();
        return;
    }
    m_teardown.reset();
    const float gain = gainFor(volume);
    if (sound == m_sound && m_running && m_generator) {
        m_generator->setTarget(gain); // the running sound glides to the new volume
        return;
    }

    halt();
    auto generator = std::make_shared<AmbientGenerator>(sound, AmbientGenerator::standardRate,
                                                        AmbientGenerator::standardSeed);
    generator->setTarget(gain);
    const std::uint64_t generation = ++m_generation;
    // The stream owns a reference, so the generator outlives the last render call.
    m_stream = m_output->start(
        int(AmbientGenerator::standardRate),
        [generator](float* samples, std::size_t frames) { generator->render(samples, frames); },
        [this, generation] {
            // Runs on the GUI thread and only while the stream that failed is still ours.
            if (generation != m_generation || !m_stream)
                return;
            ++m_failures;
            qCWarning(lcSound) << "No audio output: the ambient sound stays silent";
            m_teardown.reset();
            halt();
        });
    m_generator = std::move(generator);
    m_sound = sound;
    m_running = true;
}

void AmbientPlayer::stop()
{
    if (!m_running || !m_generator)
        return;
    m_generator->setTarget(0); // fades out within 1.05 seconds from full volume
    m_sound = AmbientSound::off;
    m_running = false;
    m_teardown.reset();
    m_teardown = m_delays.after(teardownSeconds, [this] {
        halt();
        m_teardown.reset();
    });
}

void AmbientPlayer::halt()
{
    ++m_generation;
    m_stream.reset(); // stops the audio thread's calls before the generator goes
    m_generator.reset();
    m_sound = AmbientSound::off;
    m_running = false;
}
