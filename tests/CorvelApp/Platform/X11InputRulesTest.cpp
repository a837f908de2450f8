// The arithmetic between the X input extension's numbers and GlobalInput's.
#include "Platform/X11GlobalInput.h"
#include "Platform/X11InputRules.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

using namespace X11InputRules;

// The cases expect the integral part plus the fraction read as a share of 2^32: 0x40000000 is a
// quarter of 2^32, so 1 and it give 1.25, and 0x80000000 adds 0.5 even to a negative integral, so
// -2 and it give -1.5 rather than -2.5.
TEST(X11InputRules, ReadsFixedPointNumbers)
{
    struct Case {
        const char* name;
        std::int32_t integral;
        std::uint32_t fraction;
        double value;
    } const cases[] = {
        {"zero", 0, 0, 0},
        {"a half", 0, 0x80000000u, 0.5},
        {"one and a quarter", 1, 0x40000000u, 1.25},
        {"the fraction adds to a negative integral", -2, 0x80000000u, -1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every expected value here is exactly representable as a double, so the comparison does
        // not lean on the tolerance of EXPECT_DOUBLE_EQ.
        EXPECT_DOUBLE_EQ(fromFixed(c.integral, c.fraction), c.value);
    }
}

// valuators walks the mask as 32-bit words, so bit i of word w is valuator 32*w + i, and hands the
// values out in order to the set bits only. For {0b1, 0b100} that is valuator 0 and valuator 2 of
// the second word, 34. Set bits beyond the number of values are dropped.
TEST(X11InputRules, PairsValuatorsWithTheirValues)
{
    using Pairs = std::vector<std::pair<int, double>>;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> mask;
        std::vector<double> values;
        Pairs expected;
    } const cases[] = {
        {"nothing set", {0}, {}, {}},
        {"the position", {0b11}, {4, -2}, {{0, 4}, {1, -2}}},
        {"gaps keep the numbers", {0b1010}, {7, 9}, {{1, 7}, {3, 9}}},
        {"the second word counts from 32", {0b1, 0b100}, {1, 2}, {{0, 1}, {34, 2}}},
        {"bit 31 of the first word", {0x80000000u}, {3}, {{31, 3}}},
        {"a short event drops what it lacks", {0b111}, {5}, {{0, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valuators(c.mask, c.values), c.expected);
    }
}

// In these expectations a step is delta / |increment| * 15. Horizontal keeps its sign, vertical
// flips it, and the natural setting flips both. The synaptics case: 50 / 100 * 15 = 7.5, giving
// -7.5 as the fingers' y. A negative increment therefore changes nothing by itself. Valuators with
// no axis entry, 0, 1 and 5 here, add nothing.
TEST(X11InputRules, ScrollFollowsTheFingersWhateverTheSetting)
{
    // libinput's touchpad: horizontal on valuator 2, vertical on 3, 15 units a step.
    const std::vector<ScrollAxis> libinput{{2, 15, true}, {3, 15, false}};
    // synaptics with natural scrolling: negative distances.
    const std::vector<ScrollAxis> synapticsNatural{{2, -100, true}, {3, -100, false}};
    struct Case {
        const char* name;
        const std::vector<ScrollAxis>* axes;
        std::vector<std::pair<int, double>> deltas;
        bool natural;
        QPointF fingers;
    } const cases[] = {
        // Traditional: the view scrolls down (positive) as the fingers move down.
        {"traditional, view down: fingers down", &libinput, {{3, 15}}, false, {0, -15}},
        {"traditional, view up: fingers up", &libinput, {{3, -7.5}}, false, {0, 7.5}},
        {"traditional, view right: fingers right", &libinput, {{2, 30}}, false, {30, 0}},
        // Natural: the content follows the fingers, so the view goes the other way.
        {"natural, view down: fingers up", &libinput, {{3, 15}}, true, {0, 15}},
        {"natural, view right: fingers left", &libinput, {{2, 30}}, true, {-30, 0}},
        {"both axes in one event", &libinput, {{2, 3}, {3, 6}}, false, {3, -6}},
        {"position valuators are not scrolling", &libinput, {{0, 40}, {1, -12}}, false, {0, 0}},
        // The driver's own inversion: fingers down give positive deltas, a
        // negative step, so the view scrolls up.
        {"a negative increment is the driver's natural scrolling", &synapticsNatural, {{3, 50}}, false, {0, -7.5}},
        {"a negative increment and the setting cancel out", &synapticsNatural, {{3, 50}}, true, {0, 7.5}},
        {"an unknown valuator", &libinput, {{5, 100}}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is read the same way for every axis list, so only the axes, the deltas and
        // the flag differ between rows.
        const QPointF result = fingerTravel(*c.axes, c.deltas, c.natural);
        EXPECT_DOUBLE_EQ(result.x(), c.fingers.x());
        EXPECT_DOUBLE_EQ(result.y(), c.fingers.y());
    }
}

// Buttons 4 to 7 are the X wheel buttons, each click one step of 15. Button 4 gives +15 on y and
// button 5 gives -15, the same sign as fingers moving up and down above. Buttons 6 and 7 give -15
// and +15 on x. Any other button is no step.
TEST(X11InputRules, WheelButtonsAreSteps)
{
    struct Case {
        int button;
        std::optional<QPointF> step;
    } const cases[] = {
        {1, std::nullopt},     {3, std::nullopt},       {4, QPointF(0, 15)}, {5, QPointF(0, -15)},
        {6, QPointF(-15, 0)},  {7, QPointF(15, 0)},     {8, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(wheelStep(c.button), c.step);
    }
}

// The expected points are the screen's logical corner plus the device offset from it divided by
// the ratio. On the mixed layout's doubled screen, device x 1400 is 400 past the corner at 1000,
// so 1000 + 200 = 1200. Its far corner, 2919, is 1000 + 1919, so 1959.5.
TEST(X11InputRules, MapsDevicePixelsToQtCoordinates)
{
    // A screen is its logical rectangle and its pixel ratio. With ratio 1 the device and logical
    // rectangles coincide.
    const std::vector<Screen> single{{QRect(0, 0, 1512, 982), 1}};
    const std::vector<Screen> doubled{{QRect(0, 0, 960, 540), 2}};
    // A plain screen on the left, a doubled one to its right: Qt keeps its
    // corner at x 1000 and halves the rest.
    const std::vector<Screen> mixed{{QRect(0, 0, 1000, 800), 1}, {QRect(1000, 0, 960, 540), 2}};
    struct Case {
        const char* name;
        const std::vector<Screen>* screens;
        QPoint device;
        QPointF logical;
    } const cases[] = {
        {"ratio one keeps the position", &single, {700, 12}, {700, 12}},
        {"ratio two halves it", &doubled, {1800, 1000}, {900, 500}},
        {"the plain screen of two", &mixed, {999, 799}, {999, 799}},
        {"the doubled screen scales about its corner", &mixed, {1400, 200}, {1200, 100}},
        {"the doubled screen's far corner", &mixed, {2919, 1079}, {1959.5, 539.5}},
        {"outside every screen the first one's ratio", &doubled, {-10, 4000}, {-5, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toLogical(c.device, *c.screens), c.logical);
    }
    // An empty screen list leaves the point as it is, with no ratio applied.
    EXPECT_EQ(toLogical(QPoint(3, 4), {}), QPointF(3, 4)) << "without screens";
}

// The layer must report no X server when the application is not on the xcb platform. The assertion
// stops the test early if it runs on a real display, where the layer could connect.
TEST(X11GlobalInputFactory, WithoutAnXServerTheLayerSaysSo)
{
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test runs offscreen";
    // The factory is expected to hand back an object even when it cannot work, so the test calls
    // through it without a null check and reads the reason from it.
    const std::unique_ptr<GlobalInput> input = makeGlobalInput();
    EXPECT_FALSE(input->available());
    EXPECT_TRUE(input->unavailableReason().contains(QStringLiteral("no X server"))) << input->unavailableReason().toStdString();
}
