/*
 * Turns a focus session's facts into what the timer card shows. state() ranks the facts into a
 * single State, and words() and buttons() then read only that State plus a few flags, so they
 * should be given the state() result for the same facts. The minute helpers keep lengths in range:
 * plantMinutes() clamps a setting to 10 to 180, while the dial, its accessibility step and the
 * idle fill work on a 120-minute turn. All are free functions with no shared state.
 */
#include "UI/Main/Focus/FocusCard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace FocusCard {

// Checked in this order, so a break outranks everything: longBreak wins even when running is also
// true, and a session that needs resuming reads as waiting even if it is paused.
State state(const Facts& f)
{
    if (f.longBreak)
        return State::longBreak;
    if (f.shortBreak)
        return State::shortBreak;
    if (f.needsResume)
        return State::waiting;
    if (!f.running)
        return State::ready;
    return f.paused ? State::resting : State::running;
}

Words words(State state, bool stopwatchMode, bool isStopwatch)
{
    // The two break states share this title and detail; only their label differs.
    const QString breather = QStringLiteral("Take a breather");
    const QString stretch = QStringLiteral("Stretch, drink some water. The next tree can wait.");
    const QString growing = QStringLiteral("Your tree is growing. Leave it alone and it will be done soon.");
    switch (state) {
    case State::longBreak:
        return {QStringLiteral("Long break"), breather, stretch};
    case State::shortBreak:
        return {QStringLiteral("Break"), breather, stretch};
    case State::waiting:
        return {QStringLiteral("Paused"), QStringLiteral("Welcome back"),
                QStringLiteral("Your computer slept. The time asleep is not counted.")};
    case State::ready:
        // In ready, stopwatchMode (the next session's mode) picks all three words; in running,
        // isStopwatch (the current session's mode) changes only the label.
        if (stopwatchMode)
            return {QStringLiteral("Stopwatch"), QStringLiteral("Start the clock"),
                    QStringLiteral("Work as long as you like. Ten minutes or more grows a tree.")};
        return {
            QStringLiteral("Ready"), QStringLiteral("Plant a tree"),
            QStringLiteral("Drag the ring to choose the time. Finish it and the tree stays in your forest.")};
    case State::running:
        return {isStopwatch ? QStringLiteral("Stopwatch") : QStringLiteral("Growing"),
                QStringLiteral("Stay with it"), growing};
    case State::resting:
        return {QStringLiteral("Paused"), QStringLiteral("Resting"),
                QStringLiteral("The tree is safe while you rest.")};
    }
    // Reached only when state holds a value outside the enum, since every listed case returns
    // above.
    return {};
}

int plantMinutes(int setting)
{
    // For example 5 becomes 10, 240 becomes 180 and 45 passes unchanged.
    return std::clamp(setting, 10, 180);
}

double idleFraction(int minutes)
{
    // 60 gives 0.5; 150 survives plantMinutes but the ratio 1.25 is capped at 1.0; a setting under
    // 10 is first raised to 10, giving about 0.083.
    return std::clamp(double(plantMinutes(minutes)) / 120, 0.0, 1.0);
}

PlantStage previewStage(bool stopwatchMode, int minutes)
{
    // The stopwatch preview is a full tree whatever the minutes.
    if (stopwatchMode)
        return PlantStage::fullTree;
    const int m = plantMinutes(minutes);
    // Thresholds on the clamped length: 10 to 24 sapling, 25 to 59 young tree, 60 to 89 full tree,
    // 90 to 180 blossom.
    if (m < 25)
        return PlantStage::sapling;
    if (m < 60)
        return PlantStage::youngTree;
    if (m < 90)
        return PlantStage::fullTree;
    return PlantStage::blossom;
}

int dialMinutes(double x, double y, double size)
{
    // Coordinates are taken from the centre with y flipped to point up, so atan2(dx, dy) measures
    // the angle clockwise from 12 o'clock: the top centre gives 0, the right middle gives π/2,
    // which is 30 minutes.
    const double dx = x - size / 2;
    const double dy = size / 2 - y;
    double a = std::atan2(dx, dy);
    // A NaN coordinate or size makes the angle non-finite; the dial then falls back to the
    // shortest length.
    if (!std::isfinite(a))
        return 10;
    // Moves the left half's negative angles to π..2π so minutes keep growing past 6 o'clock up to
    // a full turn.
    if (a < 0)
        a += 2 * std::numbers::pi;
    const double raw = a / (2 * std::numbers::pi) * 120;
    // Snaps to the nearest 5: raw 32.4 gives 6.48, rounds to 6, so 30. Just right of 12 o'clock
    // (raw under 7.5) yields 0 or 5, lifted to 10; just left of it reaches 120.
    const double steps = std::round(raw / 5); // halves away from zero
    return std::clamp(int(steps) * 5, 10, 120);
}

int adjusted(int minutes, int direction)
{
    // Any negative direction steps down 5, zero or positive steps up 5; the input is not snapped,
    // so adjusted(118, 1) gives 120 and adjusted(10, -1) stays 10.
    return std::clamp(minutes + (direction < 0 ? -5 : 5), 10, 120);
}

std::vector<Button> buttons(State state, const Controls& c)
{
    // Breaks, waiting and ready have fixed button sets; only running and resting build theirs from
    // the controls below.
    switch (state) {
    case State::longBreak:
    case State::shortBreak:
        return {{QStringLiteral("skip"), QStringLiteral("Skip break"), QStringLiteral("forward.end.fill"),
                 Style::secondary}};
    case State::waiting:
        return {
            {QStringLiteral("resume"), QStringLiteral("Resume"), QStringLiteral("play.fill"), Style::primary},
            {QStringLiteral("end"), QStringLiteral("End session"), QString(), Style::quiet}};
    case State::ready:
        return {
            {QStringLiteral("plant"), QStringLiteral("Plant"), QStringLiteral("leaf.fill"), Style::primary}};
    case State::running:
    case State::resting:
        break;
    }
    std::vector<Button> out;
    // Both titles use the "pause" key; paused wins over canPause, and with neither there is no
    // pause button.
    if (c.paused)
        out.push_back({QStringLiteral("pause"), QStringLiteral("Resume"), QStringLiteral("play.fill"),
                       Style::secondary});
    else if (c.canPause)
        out.push_back({QStringLiteral("pause"), QStringLiteral("Rest 5 min"), QStringLiteral("pause.fill"),
                       Style::secondary});
    if (c.isStopwatch)
        out.push_back({QStringLiteral("finish"), QStringLiteral("Finish"), QStringLiteral("checkmark"),
                       Style::secondary});
    // A free cancel replaces the give-up button; without one only a timed session gets Give up,
    // its title turning into a question while armed, so a stopwatch that cannot cancel free offers
    // just Finish and any pause button.
    if (c.canCancelFree)
        out.push_back({QStringLiteral("cancel"), QStringLiteral("Cancel"), QString(), Style::quiet});
    else if (!c.isStopwatch)
        out.push_back({QStringLiteral("giveUp"),
                       c.armed ? QStringLiteral("Give up?") : QStringLiteral("Give up"),
                       QStringLiteral("flag.fill"), Style::danger});
    return out;
}

} // namespace FocusCard
