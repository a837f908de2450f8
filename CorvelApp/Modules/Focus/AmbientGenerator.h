#pragma once

#include "Modules/Focus/AmbientSound.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// Synthesises one ambient sound sample by sample from a seeded xorshift64*
// generator and a few filters; the same kind and seed give the same samples.
// render() runs on the audio thread and allocates nothing; setTarget() may be
// called from any thread and is the only thing shared between the two.
class AmbientGenerator {
public:
    // One rain drop slot: a short sine burst under a half-sine envelope.
    struct Drop {
        int left = 0; // samples still to play; 0 is a free slot
        int length = 1;
        double amp = 0;
        double phase = 0;
        double step = 0;
    };

    static constexpr std::uint64_t standardSeed = 0x9E3779B97F4A7C15ull;
    static constexpr double standardRate = 44'100;

    // A seed of 0 or 1 starts the generator at 1 (xorshift never leaves 0).
    AmbientGenerator(AmbientSound kind, double sampleRate, std::uint64_t seed);

    AmbientSound kind() const { return m_kind; }
    double sampleRate() const { return m_sampleRate; }

    // The gain the output glides to, at most 1 per 1.5 seconds.
    void setTarget(float gain) { m_target.store(gain, std::memory_order_relaxed); }
    float target() const { return m_target.load(std::memory_order_relaxed); }
    // The gain applied to the last frame rendered (audio thread).
    float gain() const { return m_gain; }

    // Fills `frames` samples: gain × tanh(sample()), 0 throughout for off.
    void render(float* out, std::size_t frames);

    // The next raw sample before the soft limit (audio thread).
    double sample();

    const std::array<Drop, 16>& drops() const { return m_drops; }
    std::uint64_t randomState() const { return m_rng; }

private:
    double step();  // the next uniform value in [0, 1)
    double white(); // the next value in [-1, 1)
    double uniform();
    double pink();
    double rain();
    double wind();

    AmbientSound m_kind;
    double m_sampleRate;
    std::uint64_t m_rng;
    std::atomic<float> m_target{0};
    float m_gain = 0;
    double m_brown = 0;
    double m_b0 = 0, m_b1 = 0, m_b2 = 0, m_b3 = 0, m_b4 = 0, m_b5 = 0, m_b6 = 0;
    double m_lfoPhase = 0;
    double m_lp1 = 0, m_lp2 = 0;
    double m_hp = 0, m_hpPrev = 0;
    std::array<Drop, 16> m_drops{};
};
