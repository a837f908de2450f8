#pragma once

#include "Modules/Focus/AmbientSound.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Garden/Trees.h"

#include <QString>

#include <optional>
#include <vector>

// What the focus page shows and decides, from plain values, so the rules are
// tested without a session or a window.
namespace FocusPageRules {

// 25m, 2h, 1h 5m.
QString duration(int minutes);
// "<today> of <goal>" in durations.
QString minutesText(int today, int goal);
// "1 tree today", else "<n> trees today".
QString treesText(int sessions);
// The goal bar's filled share: today ÷ goal (a goal of 0 counts as 1), at most 1.
double goalFraction(int today, int goal);

// The preset lengths offered, in order.
inline constexpr std::array<int, 4> presets{15, 25, 45, 60};
bool presetSelected(int preset, int storedMinutes, bool stopwatch);
QString plantTitle(bool stopwatch, int storedMinutes);
// The length a session is planted with: the stored one kept within 10 to 180.
int plantMinutes(int storedMinutes);
// The stored species when it is one and owned, else oak.
TreeSpecies plantSpecies(std::int64_t storedRaw, const std::vector<TreeSpecies>& owned);

// The ring's clock seconds and filled share.
struct Ring {
    double seconds = 0;
    double fraction = 0;
    bool operator==(const Ring&) const = default;
};
struct RingInput {
    bool idle = true;
    bool stopwatchToggle = false;
    int storedMinutes = 25;
    bool isStopwatch = false;
    double elapsed = 0;
    double remaining = 0;
    double progress = 0;
};
Ring ring(const RingInput& in);
// The length set by a drag at (x, y) of the 96-point ring: one turn is 120
// minutes from 12 o'clock, in steps of 5, from 10 to 120.
int minutesAt(double x, double y);
// The tree an idle ring shows: the stage a completed session of that length reaches.
PlantStage idleStage(int storedMinutes, bool stopwatchToggle);
// The owned species after `current`, wrapping; none with fewer than two owned or `current` not owned.
std::optional<TreeSpecies> nextSpecies(const std::vector<TreeSpecies>& owned, TreeSpecies current);
// The trees of this cycle of four: all during a long break.
int cycleDots(int sessionsToday, bool longBreak);

// The short state text.
struct PhaseInput {
    FocusSession::Phase phase = FocusSession::Phase::idle;
    bool needsResume = false;
    bool paused = false;
    bool isStopwatch = false;
    bool stopwatchToggle = false;
};
QString phaseName(const PhaseInput& in);

// The buttons of the session controls, by the first case that applies.
enum class Controls { skipBreak, resumeOrEnd, resumeOrGiveUp, finishOrGiveUp, pauseOrGiveUp, cancel };
struct ControlsInput {
    bool onBreak = false;
    bool needsResume = false;
    bool paused = false;
    bool canCancelFree = false;
    bool isStopwatch = false;
};
Controls controls(const ControlsInput& in);

// The background sound's names, by the stored raw value (unknown: off).
AmbientSound soundOf(const QString& raw);
QString soundName(AmbientSound sound);
QString soundTitle(AmbientSound sound);
QString soundSymbol(AmbientSound sound);
AmbientSound nextSound(AmbientSound sound);

// The active tag after the selected one, wrapping; the first when the
// selected one is missing or not active; none without active tags.
std::optional<QString> nextTag(const std::vector<QString>& activeIDs, const std::optional<QString>& selected);

} // namespace FocusPageRules
