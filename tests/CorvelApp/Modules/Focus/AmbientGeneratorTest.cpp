// The synthesised ambient sounds, sample by sample, without any audio device.
#include "Modules/Focus/AmbientGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Every test uses the generator's standard seed, so the samples are the same on every run.
constexpr std::uint64_t seed = AmbientGenerator::standardSeed;

// Fills a fresh buffer with one float per frame, so the buffer's length equals the frame count.
std::vector<float> render(AmbientGenerator& g, std::size_t frames)
{
    std::vector<float> out(frames);
    g.render(out.data(), frames);
    return out;
}

} // namespace

TEST(AmbientGenerator, TheSameSeedGivesTheSameSamples)
{
    for (const AmbientSound kind :
         {AmbientSound::rain, AmbientSound::brown, AmbientSound::pink, AmbientSound::wind}) {
        SCOPED_TRACE(AmbientSounds::rawValue(kind));
        // Three generators of the same kind and rate: a and b share the seed and other differs by
        // one. Equal output shows the generator is deterministic, and unequal output shows the
        // seed matters.
        AmbientGenerator a(kind, 44'100, seed), b(kind, 44'100, seed), other(kind, 44'100, seed + 1);
        a.setTarget(0.7f);
        b.setTarget(0.7f);
        other.setTarget(0.7f);
        const auto first = render(a, 20'000);
        EXPECT_EQ(first, render(b, 20'000));
        EXPECT_NE(first, render(other, 20'000));
    }
    // Seed 0 becomes state 1, so seeds 0 and 1 give the same stream. An xorshift state of zero
    // would otherwise produce zeros forever.
    AmbientGenerator zero(AmbientSound::pink, 44'100, 0), one(AmbientSound::pink, 44'100, 1);
    EXPECT_EQ(zero.randomState(), 1u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(zero.sample(), one.sample());
}

TEST(AmbientGenerator, TheFirstRandomStepsFollowXorshiftStar)
{
    // Worked out by hand from the recurrence for the state 1.
    AmbientGenerator g(AmbientSound::brown, 44'100, 1);
    std::uint64_t x = 1;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    // The shift keeps the top 53 bits of the 64-bit product, and the division maps them into [0,
    // 1). white then spreads that value over [-1, 1).
    const double r = double((x * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
    const double white = r + r - 1;
    // The first brown sample must equal exactly this expression of one draw, and the stored state
    // must equal the hand-advanced x, which proves one draw is taken per sample.
    EXPECT_DOUBLE_EQ(g.sample(), 3.5 * (0.02 * white / 1.02));
    EXPECT_EQ(g.randomState(), x);
}

TEST(AmbientGenerator, TenSecondsOfEverySoundStayFiniteAndUnclipped)
{
    // Runs every sound, off included, for ten seconds at full target.
    for (const AmbientSound kind : AmbientSounds::all) {
        SCOPED_TRACE(AmbientSounds::rawValue(kind));
        AmbientGenerator g(kind, 44'100, seed);
        g.setTarget(1.0f);
        const auto samples = render(g, 441'000);
        double energy = 0;
        for (const float s : samples) {
            ASSERT_TRUE(std::isfinite(s));
            ASSERT_LE(std::abs(s), 1.0f);
            energy += double(s) * s;
        }
        // off must render exact silence, while every other sound needs a mean square above 1e-4,
        // which is an RMS of 0.01.
        if (kind == AmbientSound::off)
            EXPECT_EQ(energy, 0);
        else
            EXPECT_GT(energy / double(samples.size()), 1e-4) << "audible";
    }
}

TEST(AmbientGenerator, GainGlidesAtMostOnePerOneAndAHalfSeconds)
{
    AmbientGenerator g(AmbientSound::pink, 44'100, seed);
    g.setTarget(0.7f);
    // 0.7 × 1.5 s × 44,100 frames is 46,305 frames (1.05 s) of fade-in.
    render(g, 46'000);
    EXPECT_LT(g.gain(), 0.7f);
    // At 1 per 1.5 s the gain after 46,000 frames is 46,000 / 66,150 ≈ 0.695: just below 0.7, but
    // within 0.01 of it.
    EXPECT_NEAR(g.gain(), 0.7f, 1e-2f);
    // 1,000 more frames pass the 46,305 needed, and the gain must land on 0.7 exactly rather than
    // overshoot.
    render(g, 1'000);
    EXPECT_EQ(g.gain(), 0.7f);

    g.setTarget(0.35f); // a volume change glides down, no faster
    // Falling by 0.35 takes 0.35 × 66,150 ≈ 23,153 frames. After 22,000 frames the gain is about
    // 0.367, still above target, and 2,000 more frames reach it.
    render(g, 22'000);
    EXPECT_GT(g.gain(), 0.35f);
    render(g, 2'000);
    EXPECT_EQ(g.gain(), 0.35f);

    g.setTarget(0);
    // The same 23,153-frame glide takes the gain to zero, after which every sample is exactly 0.
    render(g, 24'000);
    EXPECT_EQ(g.gain(), 0.0f);
    for (const float s : render(g, 512))
        EXPECT_EQ(s, 0.0f);
}

TEST(AmbientGenerator, RainDropsAreShortBurstsInSixteenSlots)
{
    AmbientGenerator g(AmbientSound::rain, 44'100, seed);
    int started = 0;
    for (int i = 0; i < 44'100 * 20; ++i) {
        // before is a copy, because auto drops the reference, while after refers to the live
        // slots. That is why the two can differ across one sample() call.
        const auto before = g.drops();
        g.sample();
        const auto& after = g.drops();
        int sounding = 0;
        for (std::size_t k = 0; k < 16; ++k) {
            if (before[k].left == 0 && after[k].left > 0) {
                // A new drop played its first sample in this call: L - 1 remain.
                ++started;
                // A drop lasts 88 to 352 samples, which is about 2 to 8 ms at 44.1 kHz.
                EXPECT_GE(after[k].length, 88);
                EXPECT_LE(after[k].length, 352);
                EXPECT_EQ(after[k].left, after[k].length - 1);
                EXPECT_DOUBLE_EQ(after[k].phase, after[k].step); // the first sample was at phase 0
            } else if (before[k].left > 0) {
                // A drop that is already sounding loses exactly one sample per call.
                EXPECT_EQ(after[k].left, before[k].left - 1);
            }
            sounding += after[k].left > 0;
        }
        ASSERT_LE(sounding, 16);
    }
    // About 30 to 60 drops a second.
    EXPECT_GT(started, 20 * 25);
    EXPECT_LT(started, 20 * 65);
}
