#pragma once

#include "Modules/Planner/TodayTasks.h"
#include "Modules/Planner/VoicePlanSession.h"

#include <CorvelCore/Calendar.h>

#include <QString>

#include <optional>

// The texts of the planning ritual's panel and its voice views. Pure: the
// clock and calendar (its zone and locale) are passed in.
namespace PlanningRules {

// How a label is coloured.
enum class Tone { secondary, coral, lime };

struct Label {
    QString text; // empty: no label
    Tone tone = Tone::secondary;
    bool operator==(const Label&) const = default;
};

// A candidate's trailing label: the AI slot's start and length when the item
// is picked and has one, else its due text ("Yesterday", "Tomorrow, 3:00 PM",
// "Mon, Mar 10"; a time today; nothing for an untimed today or no date).
Label candidateLabel(const TodayItem& item, bool picked, const std::optional<corvel::SysTime>& slotStart,
                     const QString& slotDuration, corvel::SysTime now, const corvel::Calendar& calendar);

// The subtitle's hint while picking.
QString pickHint(int picked);
// The review's line: "You finished 2 of 4 and focused 1h 30m."; `focused`
// is the duration text, none under a minute.
QString reviewLine(int done, int planned, const std::optional<QString>& focused);
// "Cancel" when today already has a plan with tasks (re-planning), else "Later".
QString leaveTitle(bool planWithTasks);
// The choice's title: "Change today's plan" or "What needs doing today?".
QString choiceTitle(bool planWithTasks);

// The voice panel's header by phase.
QString voiceTitle(VoicePlanSession::Phase phase);
QString voiceSubtitle(VoicePlanSession::Phase phase, const QString& say, const QString& message);

} // namespace PlanningRules
