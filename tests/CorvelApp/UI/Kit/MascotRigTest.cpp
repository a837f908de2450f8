// The mascot's rig as tables over time: a seeded rig stepped frame by frame
// on a hand-driven clock, with a pointer the test places.
#include "UI/Kit/Mascot/MascotRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Pose = MascotRig::Pose;

constexpr double frame = 1.0 / 60;
// A start far from 0, as the app's clock is (seconds since 2001).
constexpr double t0 = 7.5e8;

// A pointer the test moves; one 1920 x 1080 screen unless told otherwise.
struct TestPointer {
    MascotRig::Point at{960, 540};
    std::vector<MascotRig::Rect> screens{{0, 0, 1920, 1080}};
    bool known = true;
    MascotRig::PointerSource source()
    {
        return [this](MascotRig::Pointer& into) {
            into.at = at;
            into.screens = screens;
            return known;
        };
    }
};

// Steps `rig` at 60 frames a second from `from` for `seconds`, calling `each` after every step.
template <typename Each>
double run(MascotRig& rig, double from, double seconds, MascotMode mode, double level, Each each)
{
    const int frames = int(std::lround(seconds / frame));
    double now = from;
    for (int i = 1; i <= frames; ++i) {
        now = from + i * frame;
        rig.step(now, mode, level);
        each(now, rig.pose());
    }
    return now;
}

double run(MascotRig& rig, double from, double seconds, MascotMode mode = MascotMode::listening, double level = 0)
{
    return run(rig, from, seconds, mode, level, [](double, const Pose&) {});
}

bool finite(const Pose& p)
{
    const double values[] = {p.hop,  p.tilt, p.sx,         p.sy,     p.earL,  p.earR,   p.pemble,
                             p.look.x, p.look.y, p.wide,   p.lid,    p.happy, p.mouthWidth, p.open,
                             p.smile, p.blush, p.spark,    p.dots[0], p.dots[1], p.dots[2]};
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

TEST(MascotRig, FirstStepSchedulesAndLeavesEasedValuesAlone)
{
    TestPointer pointer;
    for (std::uint32_t seed : {1u, 2u, 3u, 99u}) {
        SCOPED_TRACE(seed);
        MascotRig rig(pointer.source(), seed);
        rig.step(t0, MascotMode::idle, 0);
        EXPECT_GE(rig.nextBlink(), t0 + 1.2);
        EXPECT_LE(rig.nextBlink(), t0 + 3.5);
        EXPECT_GE(rig.nextAction(), t0 + 5);
        EXPECT_LE(rig.nextAction(), t0 + 9);
        const Pose& p = rig.pose();
        EXPECT_EQ(p.look, (MascotRig::Point{0, 0}));
        EXPECT_EQ(p.happy, 0);
        EXPECT_EQ(p.open, 0);
        EXPECT_EQ(p.smile, 14);
        EXPECT_EQ(p.mouthWidth, 46);
        EXPECT_EQ(p.blush, 0);
        EXPECT_EQ(p.lid, 1);
        EXPECT_EQ(p.hop, 0);
        EXPECT_EQ(p.earL, 0);
        EXPECT_EQ(p.earR, 0);
        EXPECT_EQ(p.pemble, 0);
    }
}

TEST(MascotRig, ClockAtZeroIsAnOrdinaryTime)
{
    // A clock that starts at 0 must not look "never stepped" on every frame.
    MascotRig rig({}, 5);
    rig.step(0, MascotMode::idle, 0);
    const double blink = rig.nextBlink();
    rig.step(0, MascotMode::idle, 0);
    EXPECT_EQ(rig.nextBlink(), blink);
}

TEST(MascotRig, BlinksAtRandomGapsAndSomeTwice)
{
    TestPointer pointer;
    MascotRig rig(pointer.source(), 7);
    rig.step(t0, MascotMode::listening, 0);
    std::vector<double> starts;
    double lowest = 1;
    double previousLid = 1;
    // Listening: no idle actions, so nothing makes the mascot happy.
    run(rig, t0, 300, MascotMode::listening, 0, [&](double now, const Pose& p) {
        if (p.lid < 1 && previousLid == 1)
            starts.push_back(now);
        lowest = std::min(lowest, p.lid);
        previousLid = p.lid;
    });
    ASSERT_GE(starts.size(), 50u);
    EXPECT_GE(starts.front() - t0, 1.2);
    EXPECT_LE(starts.front() - t0, 3.5 + frame);
    int doubles = 0;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const double gap = starts[i] - starts[i - 1];
        SCOPED_TRACE(i);
        if (gap < 0.3) {
            ++doubles;
            EXPECT_NEAR(gap, 0.16, 2 * frame) << "the quick second blink";
        } else {
            EXPECT_GE(gap, 2.2 - frame);
            EXPECT_LE(gap, 5.6 + 2 * frame);
        }
    }
    // About one blink in five is doubled.
    EXPECT_GT(doubles, int(starts.size()) / 12);
    EXPECT_LT(doubles, int(starts.size()) / 3);
    // Half-way through, the lid is nearly shut (1 - 0.92).
    EXPECT_NEAR(lowest, 0.08, 0.01);
}

TEST(MascotRig, BlinkLastsAboutAnEighthOfASecond)
{
    MascotRig rig({}, 11);
    rig.step(t0, MascotMode::listening, 0);
    std::vector<int> shut;
    int current = 0;
    run(rig, t0, 60, MascotMode::listening, 0, [&](double, const Pose& p) {
        if (p.lid < 1) {
            ++current;
        } else if (current > 0) {
            shut.push_back(current);
            current = 0;
        }
    });
    ASSERT_GE(shut.size(), 10u);
    // 1 / 7.5 s is 8 frames at 60 a second; the first of them already opens a little.
    for (int frames : shut) {
        EXPECT_GE(frames, 6);
        EXPECT_LE(frames, 8);
    }
}

TEST(MascotRig, PokeJumpsOnceFromTheGround)
{
    MascotRig rig({}, 3);
    double now = run(rig, t0, 1);
    rig.poke(now);
    double top = 0;
    double leftGround = 0;
    double landed = 0;
    double pokedInAir = 0;
    now = run(rig, now, 1.2, MascotMode::listening, 0, [&](double at, const Pose& p) {
        if (p.hop > 0 && leftGround == 0)
            leftGround = at;
        if (leftGround > 0 && p.hop == 0 && landed == 0)
            landed = at;
        top = std::max(top, p.hop);
        // A poke in the air waits for the landing.
        if (p.hop > 40 && pokedInAir == 0) {
            pokedInAir = at;
            rig.poke(at);
        }
    });
    // 630 units a second against 2600 of gravity: about 76 units high (less half a frame's
    // travel, as each step moves with the velocity after gravity), about half a second up and down.
    EXPECT_NEAR(top, 630.0 * 630 / (2 * 2600) - 630 * frame / 2, 1);
    EXPECT_NEAR(landed - leftGround, 2 * 630.0 / 2600, 0.05);
    EXPECT_GT(pokedInAir, 0);

    // The second jump started on the first step after the landing.
    MascotRig again({}, 3);
    now = run(again, t0, 1);
    again.poke(now);
    std::vector<double> hops;
    run(again, now, 0.4, MascotMode::listening, 0, [&](double, const Pose& p) { hops.push_back(p.hop); });
    again.poke(now + 0.4);
    bool relaunchedInAir = false;
    double previous = hops.back();
    bool sawGround = false;
    run(again, now + 0.4, 1, MascotMode::listening, 0, [&](double, const Pose& p) {
        if (!sawGround && p.hop > previous + 1e-9 && previous > 0.01)
            relaunchedInAir = true;
        if (p.hop == 0)
            sawGround = true;
        previous = p.hop;
    });
    EXPECT_FALSE(relaunchedInAir) << "no second jump in the air";
    EXPECT_TRUE(sawGround);
}

TEST(MascotRig, LookAtFollowsThePointerWithinBounds)
{
    struct Row {
        const char* name;
        MascotRig::Point at;
        MascotRig::Point look;
    };
    // One 1920 x 1080 screen: x by (x - 960) / 576, y by (y - 40) / 324, clamped.
    const Row rows[] = {
        {"centre of the top band", {960, 40}, {0, 0}},
        {"a little right and down", {1248, 202}, {0.5, 0.5}},
        {"far right, far down", {1919, 1079}, {1, 1}},
        {"far left, at the top edge", {0, 0}, {-1, -40.0 / 324}},
        {"beyond the screen: the main screen's frame", {-5000, -5000}, {-1, -1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestPointer pointer;
        pointer.at = {0, 0};
        MascotRig rig(pointer.source(), 1);
        rig.step(t0, MascotMode::idle, 0);
        pointer.at = row.at;
        run(rig, t0, 2, MascotMode::listening, 0);
        EXPECT_NEAR(rig.pose().look.x, row.look.x, 1e-3);
        EXPECT_NEAR(rig.pose().look.y, row.look.y, 1e-3);
    }
}

TEST(MascotRig, LookAtPicksTheScreenUnderThePointer)
{
    TestPointer pointer;
    pointer.screens = {{0, 0, 1920, 1080}, {1920, 0, 800, 600}};
    pointer.at = {0, 0};
    MascotRig rig(pointer.source(), 1);
    rig.step(t0, MascotMode::idle, 0);
    // The second screen: the minimum spans (240 and 200 points) apply.
    pointer.at = {1920 + 400 + 120, 40 + 100};
    run(rig, t0, 2);
    EXPECT_NEAR(rig.pose().look.x, 0.5, 1e-3);
    EXPECT_NEAR(rig.pose().look.y, 0.5, 1e-3);
}

TEST(MascotRig, StillPointerLetsTheGazeWander)
{
    TestPointer pointer;
    MascotRig rig(pointer.source(), 21);
    rig.step(t0, MascotMode::idle, 0);
    double now = run(rig, t0, 4.1);
    std::vector<double> changes;
    double last = rig.nextWander();
    run(rig, now, 30, MascotMode::listening, 0, [&](double at, const Pose&) {
        if (rig.nextWander() != last) {
            changes.push_back(at);
            last = rig.nextWander();
            EXPECT_GE(rig.wander().x, -0.7);
            EXPECT_LE(rig.wander().x, 0.7);
            EXPECT_GE(rig.wander().y, -0.4);
            EXPECT_LE(rig.wander().y, 0.35);
        }
    });
    ASSERT_GE(changes.size(), 8u);
    for (std::size_t i = 1; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(changes[i] - changes[i - 1], 1.4 - frame);
        EXPECT_LE(changes[i] - changes[i - 1], 3.6 + 2 * frame);
    }

    // Without any pointer at all the gaze wanders too.
    MascotRig blind({}, 21);
    blind.step(t0, MascotMode::idle, 0);
    run(blind, t0, 10);
    EXPECT_NE(blind.pose().look, (MascotRig::Point{0, 0}));
}

TEST(MascotRig, ModesSetTheFaceAndGaze)
{
    struct Row {
        const char* name;
        MascotMode mode;
        double level;
        double open, smile, width, wide, scale, blush;
    };
    // Settled values; speaking's mouth flutters, so only its resting parts are listed.
    const Row rows[] = {
        {"idle", MascotMode::idle, 0, 0, 14, 46, 1, 1, 0},
        {"listening, silent", MascotMode::listening, 0, 0.08, 10, 34, 1.08, 1.03, 0},
        {"listening, loud", MascotMode::listening, 1, 0.28, 10, 34, 1.08, 1.08, 0},
        {"thinking", MascotMode::thinking, 0, 0, 5, 30, 1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MascotRig rig({}, 4);
        rig.step(t0, row.mode, row.level);
        // Idle would act on its own after 5 s; 4 s settle the face.
        run(rig, t0, 4, row.mode, row.level);
        const Pose& p = rig.pose();
        EXPECT_NEAR(p.open, row.open, 1e-3);
        EXPECT_NEAR(p.smile, row.smile, 0.01);
        EXPECT_NEAR(p.mouthWidth, row.width, 0.01);
        EXPECT_NEAR(p.wide, row.wide, 1e-9);
        EXPECT_NEAR(p.blush, row.blush, 1e-3);
        // The breathing stays within 1.4 % of the mode's scale.
        EXPECT_NEAR(p.sy, row.scale, 0.016 * row.scale);
    }

    // Speaking: the mouth flutters up to 0.9 open, the cheeks blush a little.
    MascotRig talker({}, 4);
    talker.step(t0, MascotMode::speaking, 0);
    double opened = 0;
    double closed = 1;
    double now = run(talker, t0, 3, MascotMode::speaking, 0);
    run(talker, now, 5, MascotMode::speaking, 0, [&](double, const Pose& p) {
        opened = std::max(opened, p.open);
        closed = std::min(closed, p.open);
    });
    EXPECT_GT(opened, 0.6);
    EXPECT_LE(opened, 0.9 + 1e-6);
    EXPECT_LT(closed, 0.05);
    EXPECT_NEAR(talker.pose().blush, 0.35, 0.01);
}

TEST(MascotRig, ThinkingLooksUpAndPulsesDotsThatFadeAfterwards)
{
    TestPointer pointer;
    MascotRig rig(pointer.source(), 8);
    rig.step(t0, MascotMode::thinking, 0);
    double low = 1;
    double high = 0;
    double now = run(rig, t0, 2, MascotMode::thinking);
    now = run(rig, now, 3, MascotMode::thinking, 0, [&](double, const Pose& p) {
        EXPECT_NEAR(p.look.y, -0.8, 1e-3);
        EXPECT_GE(p.look.x, 0.4 - 1e-3);
        EXPECT_LE(p.look.x, 0.7 + 1e-3);
        low = std::min(low, p.dots[1]);
        high = std::max(high, p.dots[1]);
    });
    // Between 0.35 and 1, in sequence rather than together.
    EXPECT_GT(low, 0.3);
    EXPECT_GT(high, 0.9);
    EXPECT_NE(rig.pose().dots[0], rig.pose().dots[2]);

    run(rig, now, 1, MascotMode::listening);
    for (double d : rig.pose().dots)
        EXPECT_LT(d, 1e-4);
}

TEST(MascotRig, SpringsSettleAfterALandingAndStayClamped)
{
    MascotRig rig({}, 12);
    double now = run(rig, t0, 1);
    rig.poke(now);
    now = run(rig, now, 0.6);
    // Ears and body bounce on landing...
    now = run(rig, now, 3, MascotMode::listening, 0, [&](double, const Pose& p) {
        EXPECT_GE(p.earL, -7);
        EXPECT_LE(p.earL, 4.5);
        EXPECT_GE(p.earR, -4.5);
        EXPECT_LE(p.earR, 7);
        EXPECT_GE(p.pemble, -8);
        EXPECT_LE(p.pemble, 8);
    });
    // ...and come back to rest: the squash is gone, the body only breathes.
    const double breath = std::sin(2.1 * now) * 0.014;
    EXPECT_NEAR(rig.pose().sy, 1.03 * (1 + breath), 2e-3);
    EXPECT_NEAR(rig.pose().hop, 0, 1e-12);
    // The ears hang near their listening angle (5 x 0.5 - 2 = 0.5, plus a 0.8 sway).
    EXPECT_NEAR(rig.pose().earL, 0.5, 1.3);

    // Under a storm of pokes nothing leaves its range.
    for (int i = 0; i < 40; ++i) {
        rig.poke(now);
        now = run(rig, now, 0.37, MascotMode::idle, 0, [&](double, const Pose& p) {
            ASSERT_GE(p.earL, -7);
            ASSERT_LE(p.earL, 4.5);
            ASSERT_GE(p.earR, -4.5);
            ASSERT_LE(p.earR, 7);
            ASSERT_GE(p.pemble, -8);
            ASSERT_LE(p.pemble, 8);
        });
    }
}

TEST(MascotRig, PokeMakesItHappyAndSparkle)
{
    MascotRig rig({}, 13);
    double now = run(rig, t0, 1);
    rig.poke(now);
    now = run(rig, now, 0.05);
    EXPECT_NEAR(rig.pose().spark, 1 - 1.1 * 0.05, 1e-6);
    now = run(rig, now, 1.0);
    EXPECT_GT(rig.pose().happy, 0.9);
    EXPECT_GT(rig.pose().blush, 0.5);
    EXPECT_GT(rig.pose().open, 0.3) << "a happy open mouth";
    EXPECT_EQ(rig.pose().spark, 0);
    // 1.6 s after the poke the face relaxes.
    run(rig, now, 3);
    EXPECT_LT(rig.pose().happy, 0.01);
}

TEST(MascotRig, NoBlinkStartsWhileHappy)
{
    MascotRig rig({}, 14);
    double now = run(rig, t0, 0.5);
    double previousLid = 1;
    int blinksWhileHappy = 0;
    for (int i = 0; i < 20; ++i) {
        rig.poke(now);
        now = run(rig, now, 1.5, MascotMode::listening, 0, [&](double, const Pose& p) {
            if (p.lid < 1 && previousLid == 1 && p.happy >= 0.5)
                ++blinksWhileHappy;
            previousLid = p.lid;
        });
    }
    EXPECT_EQ(blinksWhileHappy, 0);
}

TEST(MascotRig, FivePokesSomersaultOnce)
{
    MascotRig rig({}, 15);
    double now = run(rig, t0, 1);
    for (int i = 0; i < 4; ++i) {
        rig.poke(now + 0.3 * i);
        EXPECT_EQ(rig.tapCount(), std::size_t(i + 1));
    }
    rig.poke(now + 1.2);
    EXPECT_EQ(rig.tapCount(), 0u) << "the fifth poke flips and clears the count";
    double most = 0;
    now = run(rig, now + 1.2, 1, MascotMode::listening, 0,
              [&](double, const Pose& p) { most = std::max(most, p.tilt); });
    // A whole turn over 1 / 1.6 s.
    EXPECT_GT(most, 300);
    EXPECT_LT(std::abs(rig.pose().tilt), 10) << "back upright";
    rig.poke(now);
    EXPECT_EQ(rig.tapCount(), 1u) << "a sixth poke starts a new count";

    // Taps further apart than 1.6 s never add up.
    MascotRig slow({}, 15);
    for (int i = 0; i < 10; ++i)
        slow.poke(t0 + 1.7 * i);
    EXPECT_EQ(slow.tapCount(), 1u);
}

TEST(MascotRig, LongGapAdvancesSpringsByAtMostAFrameOfFiftyMilliseconds)
{
    MascotRig a({}, 16);
    MascotRig b({}, 16);
    a.step(t0, MascotMode::listening, 0);
    b.step(t0, MascotMode::listening, 0);
    a.poke(t0);
    b.poke(t0);
    a.step(t0 + 10, MascotMode::listening, 0);
    b.step(t0 + 0.05, MascotMode::listening, 0);
    // Launched at 630 units a second, one 0.05 s step of gravity: 0.05 x (630 - 130).
    EXPECT_NEAR(a.pose().hop, 25, 1e-9);
    EXPECT_NEAR(b.pose().hop, 25, 1e-4) << "(t0 + 0.05) - t0 is 0.05 to a few digits";
}

TEST(MascotRig, NoNaNForAnyFrameTimeOrInput)
{
    TestPointer pointer;
    MascotRig rig(pointer.source(), 17);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Step {
        double now;
        MascotMode mode;
        double level;
    };
    const Step steps[] = {
        {t0, MascotMode::idle, 0},
        {t0, MascotMode::idle, 0},          // zero frame time
        {t0, MascotMode::speaking, 0},      // zero again, another mode
        {t0 + 1e9, MascotMode::thinking, 0}, // a huge gap
        {t0 - 5, MascotMode::listening, 1}, // the clock went back
        {nan, MascotMode::idle, 0},
        {inf, MascotMode::idle, 0},
        {t0 + 1e9 + 1, MascotMode::listening, nan},
        {t0 + 1e9 + 2, MascotMode::listening, inf},
        {t0 + 1e9 + 3, MascotMode::listening, -inf},
        {1e300, MascotMode::speaking, 0.5},
    };
    for (const Step& s : steps) {
        rig.poke(s.now);
        rig.step(s.now, s.mode, s.level);
        ASSERT_TRUE(finite(rig.pose())) << "at " << s.now;
    }
    pointer.at = {nan, inf};
    rig.step(1e300 + 1, MascotMode::idle, 0);
    EXPECT_TRUE(finite(rig.pose()));
    pointer.screens = {{0, 0, 0, 0}};
    pointer.at = {0, 0};
    rig.step(1e300 + 2, MascotMode::idle, 0);
    EXPECT_TRUE(finite(rig.pose()));
    // Thousands of ordinary frames after all that.
    run(rig, t0 + 2e9, 60, MascotMode::idle, 0, [](double, const Pose& p) { ASSERT_TRUE(finite(p)); });
}

TEST(MascotRig, IdleActsOnItsOwn)
{
    // Over a few minutes of idling the mascot flicks its ears, waggles and hops by itself.
    MascotRig rig({}, 18);
    rig.step(t0, MascotMode::idle, 0);
    double highest = 0;
    double tilted = 0;
    double lastAction = rig.nextAction();
    int actions = 0;
    run(rig, t0, 180, MascotMode::idle, 0, [&](double, const Pose& p) {
        highest = std::max(highest, p.hop);
        tilted = std::max(tilted, std::abs(p.tilt));
        if (rig.nextAction() != lastAction) {
            const double gap = rig.nextAction() - lastAction;
            EXPECT_GE(gap, 6 - 2 * frame);
            EXPECT_LE(gap, 11 + 2 * frame);
            lastAction = rig.nextAction();
            ++actions;
        }
    });
    EXPECT_GE(actions, 15);
    // A small hop: 0.45 x 300 + 330 = 465 units a second, about 42 units high.
    EXPECT_NEAR(highest, 465.0 * 465 / (2 * 2600) - 465 * frame / 2, 1);
    // A waggle tilts by up to 5 degrees beyond the sway.
    EXPECT_GT(tilted, 2);

    // No idle actions in the other modes.
    MascotRig busy({}, 18);
    busy.step(t0, MascotMode::thinking, 0);
    const double scheduled = busy.nextAction();
    run(busy, t0, 60, MascotMode::thinking, 0);
    EXPECT_EQ(busy.nextAction(), scheduled);
    EXPECT_EQ(busy.pose().hop, 0);
}

} // namespace
