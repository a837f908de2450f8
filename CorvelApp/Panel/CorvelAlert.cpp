/*
 * Looks up each alert kind's text name and priority in one table, and finds a kind by its exact
 * name.
 */
#include "Panel/CorvelAlert.h"

#include <array>

namespace {

struct KindRow {
    std::string_view name;
    int priority;
};

// In declaration order.
constexpr std::array<KindRow, 20> kindRows{{
    {"agentInput", 90},   {"meetingNow", 85},    {"shield", 80},        {"timerDone", 75},
    {"focusDone", 70},    {"focusWithered", 70}, {"focusResume", 70},   {"breakOver", 70},
    {"lowBattery", 65},   {"unlock", 60},        {"welcomeBack", 55},   {"agentDone", 50},
    {"liveCalendar", 45}, {"liveMail", 40},      {"liveGitHub", 35},    {"digest", 30},
    {"planPrompt", 25},   {"review", 20},        {"focusReminder", 15}, {"notice", 10},
}};

} // namespace

int CorvelAlert::priority(Kind kind)
{
    // The kind's underlying value indexes kindRows directly, so the table must keep the enum's
    // order. Example: lowBattery at 65 is above heldPriority 60 and is not held; unlock at 60 is.
    return kindRows[static_cast<std::size_t>(kind)].priority;
}

std::string_view CorvelAlert::rawValue(Kind kind)
{
    return kindRows[static_cast<std::size_t>(kind)].name;
}

std::optional<CorvelAlert::Kind> CorvelAlert::kindFromRaw(std::string_view raw)
{
    for (std::size_t i = 0; i < kindRows.size(); ++i)
        if (kindRows[i].name == raw)
            return static_cast<Kind>(i);
    return std::nullopt;
}
