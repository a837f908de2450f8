#pragma once

#include "UI/PanelParts/Focus/FocusFacts.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

// What the focus and break activities show, from the focus facts at one moment.
namespace FocusRules {

// A tag's colour by its tint name: "leaf" the accent; "teal", "sun", "moss",
// "coral" and "plum" those colours; any other name lime.
QColor tagColor(const QString& tint);

// The linked planner task's title; none without a session, a task, for a
// reminder, or when no planner task has that id.
std::optional<QString> taskTitle(const FocusFacts& facts);
// The session's tag among the active tags, else among all (archived ones too).
std::optional<FocusFacts::Tag> tag(const FocusFacts& facts);

// The task, else the tag, else "Focus session".
QString title(const FocusFacts& facts);
QString subtitle(const FocusFacts& facts);
// The tag's colour; none without a tag.
std::optional<QColor> dot(const FocusFacts& facts);
QString spoken(const FocusFacts& facts);

// The clock: elapsed seconds for a stopwatch, else the seconds left.
double clockSeconds(const FocusFacts& facts);
QString clockText(const FocusFacts& facts);
// "Elapsed " or "Time left " and the clock.
QString clockLabel(const FocusFacts& facts);

// The buttons of the focus activity's row, in order.
enum class Action { resume, cancel, finish, pause, giveUp, holdToGiveUp };
struct Button {
    Action action;
    QString title;
    std::optional<QColor> tint;
    bool operator==(const Button&) const = default;
};
// `armed`: the give-up button was tapped once and waits for a second tap.
std::vector<Button> buttons(const FocusFacts& facts, bool armed);
// How long "Hold to give up" must be held.
inline constexpr double holdSeconds = 2;
// How long an armed give-up button waits for its second tap.
inline constexpr double confirmWindow = 3;

// What a tap on the give-up button does.
enum class GiveUp { stop, arm };
GiveUp giveUpTap(const FocusFacts& facts, bool armed);

// The break's clock label: "Break time left " and the clock.
QString breakClockLabel(const FocusFacts& facts);

// The breathing guide at `seconds` since 1 January 2001 (UTC): one breath
// of 10 units of seconds / factor, in for 4 and out for 6, each with a
// smooth step from 0.7 to 1 and back. Under reduced motion the circle stays
// at 0.85 and only the words change.
struct Breath {
    double scale = 1;
    bool inhaling = true;
    bool operator==(const Breath&) const = default;
};
Breath breathing(double seconds, double factor, bool reduced);

} // namespace FocusRules
