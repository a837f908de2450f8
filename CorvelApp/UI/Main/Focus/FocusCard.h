#pragma once

#include "Modules/Garden/Trees.h"

#include <QString>

#include <vector>

// The rules of the focus section's timer card: which state the session is
// in, its words, the dial and the tree it shows, and the buttons of each
// state. Pure; the session's facts are passed in.
namespace FocusCard {

enum class State { longBreak, shortBreak, waiting, ready, running, resting };

struct Facts {
    bool longBreak = false;
    bool shortBreak = false;
    bool needsResume = false;
    bool running = false; // a focus session is running (paused or not)
    bool paused = false;
};
State state(const Facts& facts);

struct Words {
    QString label;
    QString title;
    QString detail;
    bool operator==(const Words&) const = default;
};
// `stopwatchMode` is the mode chosen for the next session, `isStopwatch` that of the running one.
Words words(State state, bool stopwatchMode, bool isStopwatch);

// The length the card shows and plants: a session is 10 to 180 minutes long,
// so a setting outside that is shown as the length it will plant.
int plantMinutes(int setting);
// The idle dial's filled part: the length over a two-hour turn, never more than full.
double idleFraction(int minutes);
// What the tree the chosen length would grow looks like.
PlantStage previewStage(bool stopwatchMode, int minutes);

// The minutes a point of the dial stands for (0 at 12 o'clock, 120 a full
// turn clockwise), in steps of 5 from 10 to 120; the distance from the centre plays no part.
int dialMinutes(double x, double y, double size);
// The dial's accessibility step: 5 minutes up or down, kept in 10 to 120.
int adjusted(int minutes, int direction);

enum class Style { primary, secondary, danger, quiet }; // as MainButtonStyle
struct Button {
    QString key; // skip, resume, end, plant, pause, finish, cancel, giveUp
    QString title;
    QString symbol;
    Style style = Style::secondary;
    bool operator==(const Button&) const = default;
};
struct Controls {
    bool paused = false;
    bool canPause = false;
    bool isStopwatch = false;
    bool canCancelFree = false;
    bool armed = false; // the give-up confirmation waits for its second tap
};
std::vector<Button> buttons(State state, const Controls& controls);

} // namespace FocusCard
