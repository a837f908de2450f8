// The screen-edge glow: the looks by phase, their cross-fade and the ring's
// breathing as tables, and the controller's showing, cross-fading and fading
// out on hand-driven delays over a surface that records what it is asked.
#include "ManualDelays.h"

#include "Panel/GlowController.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using Phase = VoiceState::Phase;

TEST(GlowRules, LooksByPhase)
{
    EXPECT_EQ(GlowRules::forPhase(Phase::off), std::nullopt);
    EXPECT_EQ(GlowRules::forPhase(Phase::listening), GlowMode::Calm);
    EXPECT_EQ(GlowRules::forPhase(Phase::thinking), GlowMode::Thinking);
    EXPECT_EQ(GlowRules::forPhase(Phase::working), GlowMode::Thinking);
    EXPECT_EQ(GlowRules::forPhase(Phase::done), GlowMode::Done);
    EXPECT_EQ(GlowRules::forPhase(Phase::error), GlowMode::Error);
    EXPECT_DOUBLE_EQ(GlowRules::fadeOutSeconds(GlowMode::Done), 1.1);
    EXPECT_DOUBLE_EQ(GlowRules::fadeOutSeconds(GlowMode::Error), 1.1);
    EXPECT_DOUBLE_EQ(GlowRules::fadeOutSeconds(GlowMode::Thinking), 0.6);
}

TEST(GlowRules, ANewLookRisesAsTheOldOneFalls)
{
    using GlowRules::weight;
    const auto calm = GlowMode::Calm, thinking = GlowMode::Thinking, done = GlowMode::Done;
    struct Row {
        GlowMode::Value look;
        double t;
        double weight;
    };
    // thinking after calm, changed at 100
    const Row rows[] = {
        {thinking, 100, 0},   {calm, 100, 1},   {thinking, 100.3, 0.5}, {calm, 100.3, 0.5},
        {thinking, 100.6, 1}, {calm, 100.6, 0}, {thinking, 200, 1},     {done, 100.3, 0},
        {thinking, 99, 0}, // a clock before the change counts as the change
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.t);
        EXPECT_NEAR(weight(row.look, thinking, calm, 100, row.t), row.weight, 1e-12);
    }
    EXPECT_NEAR(weight(thinking, thinking, calm, 100, 100.15), 0.15625, 1e-12); // the smooth step
    // The first look, changed long ago, is at full strength at once.
    EXPECT_DOUBLE_EQ(weight(calm, calm, calm, -10, 0), 1);
    EXPECT_DOUBLE_EQ(weight(calm, thinking, calm, std::nan(""), 5), 1);
}

TEST(GlowRules, TheRingBreathes)
{
    EXPECT_DOUBLE_EQ(GlowRules::breath(1.234, true), 0.725);
    double low = 1, high = 0;
    for (double t = 0; t < 3.6; t += 0.001) {
        low = std::min(low, GlowRules::breath(t, false));
        high = std::max(high, GlowRules::breath(t, false));
    }
    EXPECT_NEAR(low, 0.5, 1e-6);
    EXPECT_NEAR(high, 0.95, 1e-6);
    EXPECT_NEAR(GlowRules::breath(0.7, false), GlowRules::breath(0.7 + 3.6, false), 1e-12);
}

class Glow : public ::testing::Test {
protected:
    corvel::test::ManualDelays delays;
    double now = 1000;
    GlowController glow{delays, [this] { return now; }};
    std::vector<QScreen*> placed;
    int removed = 0;
    bool screens = true;

    void SetUp() override
    {
        glow.surface.place = [this](QScreen* screen) {
            if (!screens)
                return false;
            placed.push_back(screen);
            return true;
        };
        glow.surface.remove = [this] { ++removed; };
    }
    void advance(double seconds)
    {
        now += seconds;
        delays.advance(seconds);
    }
};

TEST_F(Glow, ShowsCrossFadesAndFadesOut)
{
    glow.show(std::nullopt, nullptr); // hidden: nothing
    EXPECT_TRUE(placed.empty());
    EXPECT_FALSE(glow.active());

    glow.show(GlowMode::Calm, nullptr);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_TRUE(glow.showing());
    EXPECT_TRUE(glow.active());
    EXPECT_EQ(glow.mode(), GlowMode::Calm);
    EXPECT_DOUBLE_EQ(glow.modeAt(), -10); // the first calm ring is at full strength at once

    advance(1);
    glow.show(GlowMode::Calm, nullptr); // the same look again changes nothing
    EXPECT_DOUBLE_EQ(glow.modeAt(), -10);

    glow.show(GlowMode::Thinking, nullptr);
    EXPECT_EQ(glow.prevMode(), GlowMode::Calm);
    EXPECT_EQ(glow.mode(), GlowMode::Thinking);
    EXPECT_DOUBLE_EQ(glow.modeAt(), 1001);
    advance(0.3);
    glow.show(GlowMode::Done, nullptr); // within the cross-fade: the thinking ring fades out now
    EXPECT_EQ(glow.prevMode(), GlowMode::Thinking);
    EXPECT_EQ(glow.mode(), GlowMode::Done);
    EXPECT_EQ(placed.size(), 1u); // the window stays where it is

    glow.show(std::nullopt, nullptr);
    EXPECT_FALSE(glow.showing());
    EXPECT_TRUE(glow.active()); // still drawing while it fades
    advance(1.0);
    EXPECT_EQ(removed, 0); // after an answer the fade lasts 1.1 s
    advance(0.11);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(glow.active());
    EXPECT_EQ(glow.mode(), GlowMode::Calm);
    EXPECT_EQ(glow.prevMode(), GlowMode::Calm);
}

TEST_F(Glow, AShowDuringTheFadeOutTakesItOver)
{
    glow.show(GlowMode::Thinking, nullptr);
    glow.show(std::nullopt, nullptr);
    advance(0.3);
    glow.show(GlowMode::Calm, nullptr);
    EXPECT_EQ(placed.size(), 2u); // placed and raised again
    EXPECT_TRUE(glow.showing());
    advance(2);
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(glow.active());
}

TEST_F(Glow, WithoutAScreenTheLookWaitsForOne)
{
    screens = false;
    glow.show(GlowMode::Error, nullptr);
    EXPECT_FALSE(glow.showing());
    EXPECT_FALSE(glow.active());
    EXPECT_EQ(glow.mode(), GlowMode::Error);
    screens = true;
    glow.show(GlowMode::Error, QGuiApplication::primaryScreen());
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed.front(), QGuiApplication::primaryScreen());
    EXPECT_TRUE(glow.showing());
    glow.show(GlowMode::Error, nullptr); // another screen while showing: it stays
    EXPECT_EQ(placed.size(), 1u);
}

TEST_F(Glow, HidingTwiceFadesOnce)
{
    glow.show(GlowMode::Calm, nullptr);
    glow.show(std::nullopt, nullptr);
    glow.show(std::nullopt, nullptr);
    advance(0.6);
    EXPECT_EQ(removed, 1);
    advance(5);
    EXPECT_EQ(removed, 1);
}

} // namespace
