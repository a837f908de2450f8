/*
 * Implements the sound names and the per-sample synthesis behind AmbientGenerator. Every kind
 * draws from one xorshift state through step(); white(), uniform() and pink() shape that stream,
 * and rain() and wind() add filters, an LFO and drop bursts on top of pink(). sample() picks the
 * kind's path, and render() applies the gliding gain and a tanh limit to each frame.
 */
#include "Modules/Focus/AmbientGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace AmbientSounds {

std::string_view rawValue(AmbientSound sound)
{
    switch (sound) {
    case AmbientSound::off:
        return "off";
    case AmbientSound::rain:
        return "rain";
    case AmbientSound::brown:
        return "brown";
    case AmbientSound::pink:
        return "pink";
    case AmbientSound::wind:
        return "wind";
    }
    // Reached only for a value outside the five enumerators, which then reads back as off.
    return "off";
}

std::optional<AmbientSound> fromRaw(std::string_view raw)
{
    // Exact, case-sensitive comparison against each name in `all`, so "Rain" gives nothing.
    for (const AmbientSound sound : all)
        if (rawValue(sound) == raw)
            return sound;
    return std::nullopt;
}

} // namespace AmbientSounds

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

} // namespace

AmbientGenerator::AmbientGenerator(AmbientSound kind, double sampleRate, std::uint64_t seed)
    : m_kind(kind), m_sampleRate(sampleRate), m_rng(seed <= 1 ? 1 : seed)
{}

double AmbientGenerator::step()
{
    // The shift-xor steps advance the state; the top 53 bits of the multiplied result, divided by
    // 2^53, give a value in [0, 1).
    std::uint64_t x = m_rng;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    m_rng = x;
    return double((x * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0; // 2^53
}

double AmbientGenerator::white()
{
    const double r = step();
    return r + r - 1;
}

double AmbientGenerator::uniform()
{
    return 0.5 * white() + 0.5;
}

double AmbientGenerator::pink()
{
    const double w = white();
    // Six leaky filters of the same white sample, each with its own decay, are summed; m_b6 is
    // added before it is updated, so it carries the previous sample's term.
    m_b0 = 0.99886 * m_b0 + 0.0555179 * w;
    m_b1 = 0.99332 * m_b1 + 0.0750759 * w;
    m_b2 = 0.969 * m_b2 + 0.153852 * w;
    m_b3 = 0.8665 * m_b3 + 0.3104856 * w;
    m_b4 = 0.55 * m_b4 + 0.5329522 * w;
    m_b5 = -0.7616 * m_b5 - 0.016898 * w;
    const double out = (m_b0 + m_b1 + m_b2 + m_b3 + m_b4 + m_b5 + m_b6 + 0.5362 * w) * 0.11;
    m_b6 = 0.115926 * w;
    return out;
}

double AmbientGenerator::rain()
{
    const double sr = m_sampleRate;
    const double p = pink();

    // One-pole high-pass on the pink noise: at 44,100 Hz, k is about 0.566.
    const double k = std::exp(-twoPi * 4000 / sr);
    m_hp = k * (m_hp + p - m_hpPrev);
    m_hpPrev = p;

    const double s = std::sin(m_lfoPhase);
    m_lfoPhase += twoPi * 0.13 / sr;
    if (m_lfoPhase > twoPi)
        m_lfoPhase -= twoPi;

    // 30 to 60 drops a second, rising and falling over about 7.7 seconds.
    if (uniform() < (45 + 15 * s) / sr) {
        // A new drop takes the first free slot; when all 16 are sounding, the drop is skipped.
        for (Drop& drop : m_drops) {
            if (drop.left != 0)
                continue;
            const double u2 = uniform(), u3 = uniform(), u4 = uniform();
            // At 44,100 Hz a drop lasts 88 to 352 samples.
            drop.length = int(sr * (0.002 + 0.006 * u2));
            drop.left = drop.length;
            drop.amp = 0.04 + 0.12 * u3;
            drop.phase = 0;
            drop.step = twoPi * (1500 + 2700 * u4) / sr;
            break;
        }
    }

    double out = 0.9 * (p + m_hp);
    for (Drop& drop : m_drops) {
        if (drop.left < 1)
            continue;
        const int t = drop.length - drop.left;
        // Half-sine envelope: t runs from 0 to length-1, so the burst starts at 0 and peaks
        // midway.
        out += drop.amp * std::sin(std::numbers::pi * t / drop.length) * std::sin(drop.phase);
        drop.phase += drop.step;
        drop.left -= 1;
    }
    return out;
}

double AmbientGenerator::wind()
{
    const double sr = m_sampleRate;
    // A 0.08 Hz LFO sweeps two cascaded one-pole low-passes between 300 and 900 Hz and scales the
    // level with them.
    m_lfoPhase += twoPi * 0.08 / sr;
    if (m_lfoPhase > twoPi)
        m_lfoPhase -= twoPi;
    const double m = 0.5 + 0.5 * std::sin(m_lfoPhase);
    const double f = 300 + 600 * m;
    const double a = 1 - std::exp(-twoPi * f / sr);
    const double p = pink();
    m_lp1 = m_lp1 + a * (p - m_lp1);
    m_lp2 = m_lp2 + a * (m_lp1 - m_lp2);
    return (0.35 + 0.65 * m) * m_lp2 * 2.4;
}

double AmbientGenerator::sample()
{
    switch (m_kind) {
    case AmbientSound::off:
        return 0;
    case AmbientSound::brown:
        // Dividing by 1.02 each step pulls the value back toward 0, so it stays bounded.
        m_brown = (m_brown + 0.02 * white()) / 1.02;
        return 3.5 * m_brown;
    case AmbientSound::pink:
        return 1.4 * pink();
    case AmbientSound::rain:
        return rain();
    case AmbientSound::wind:
        return wind();
    }
    return 0;
}

void AmbientGenerator::render(float* out, std::size_t frames)
{
    const float target = m_target.load(std::memory_order_relaxed); // once per buffer
    // Gain moves at most 1/(1.5·sr) per frame and stops exactly at the target, so a glide from 0
    // to 0.7 takes 1.05 s.
    const float stepSize = float(1.0 / (1.5 * m_sampleRate));
    for (std::size_t i = 0; i < frames; ++i) {
        if (target > m_gain)
            m_gain = std::min(target, m_gain + stepSize);
        else if (target < m_gain)
            m_gain = std::max(target, m_gain - stepSize);
        // For off, sample() is not called, so the random state stays put; tanh keeps each frame's
        // magnitude below the gain.
        out[i] = m_kind == AmbientSound::off ? 0.0f : float(m_gain * std::tanh(sample()));
    }
}
