#pragma once

#include "Modules/Planner/TodayTasks.h"

#include <CorvelCore/Calendar.h>

#include <optional>
#include <string>
#include <vector>

// Why the panel considers asking the user to plan the day.
enum class PlanEvent { firstSignIn, launch, dayChanged, wake, unlock, firstActivity, tick };

// What the morning prompt's rule reads.
struct PlanContext {
    corvel::SysTime now;
    bool signedIn = false;
    bool promptOn = true;
    bool hasPlanToday = false; // today's plan exists and holds at least one task
    std::optional<std::string> lastPromptDay;
    std::optional<corvel::SysTime> snoozedUntil;
    int snoozes = 0;
    bool focusRunning = false;
    bool commandOrVoiceOpen = false;
    PlanEvent event = PlanEvent::tick;
    corvel::Calendar calendar = corvel::Calendar::current();
};

// When the panel asks "Plan your day?": once a day from 04:00 on (the first
// sign-in at any hour) while no plan with tasks exists, never on the day change
// itself nor first on the periodic tick; after a snooze once it has run out, at
// most twice a day.
namespace PlanTrigger {

bool shouldPrompt(const PlanContext& context);

} // namespace PlanTrigger

// The order today's items are offered in when planning: yesterday's open and
// carried entries first, then overdue items, then planner tasks, then reminders;
// each item once.
namespace PlanSuggestions {

std::vector<TodayItem> order(const std::vector<TaskRef>& yesterday, const std::vector<TodayItem>& items);

} // namespace PlanSuggestions
