/*
 * Decides whether the panel should ask the user to plan the day, and orders the items offered
 * while planning. The two functions share no state: shouldPrompt reads everything from the
 * PlanContext the caller fills in, including the last prompt's day and the snooze count, which the
 * caller must keep up to date. PlanSuggestions::order builds a ranked list in which each item key
 * appears once.
 */
#include "Modules/Planner/PlanTrigger.h"

#include "Modules/Garden/DayKey.h"

#include <QSet>

namespace PlanTrigger {

bool shouldPrompt(const PlanContext& ctx)
{
    // Any one of these blocks the prompt, whatever the event or snooze state.
    if (!ctx.promptOn || !ctx.signedIn || ctx.hasPlanToday || ctx.focusRunning || ctx.commandOrVoiceOpen)
        return false;
    if (ctx.event == PlanEvent::dayChanged)
        return false;
    // Before 04:00 local time only the first sign-in gets through; a launch at 03:30 returns
    // false.
    if (ctx.event != PlanEvent::firstSignIn && ctx.calendar.components(ctx.now).hour < 4)
        return false;
    // The first prompt of a day comes from any event except the periodic tick.
    if (!ctx.lastPromptDay || *ctx.lastPromptDay != DayKey::of(ctx.now, ctx.calendar))
        return ctx.event != PlanEvent::tick;
    // Once already prompted today, only an expired snooze reopens it, and only while snoozes is 0
    // or 1. Snoozed until 09:00 with one snooze gives true at 09:05; with two snoozes it gives
    // false.
    return ctx.snoozedUntil && *ctx.snoozedUntil <= ctx.now && ctx.snoozes < 2;
}

} // namespace PlanTrigger

namespace PlanSuggestions {

std::vector<TodayItem> order(const std::vector<TaskRef>& yesterday, const std::vector<TodayItem>& items)
{
    std::vector<TodayItem> out;
    QSet<QString> seen;
    // The first pass to reach a key places it; later passes skip it. Items that fit no pass are
    // left out.
    const auto add = [&](const TodayItem& item) {
        if (!seen.contains(item.key())) {
            seen.insert(item.key());
            out.push_back(item);
        }
    };
    for (const TaskRef& ref : yesterday) {
        // Refs missing from items are dropped, and the output follows yesterday's order.
        const auto found = std::find_if(items.begin(), items.end(), [&](const TodayItem& item) { return item.ref == ref; });
        if (found != items.end())
            add(*found);
    }
    for (const TodayItem& item : items)
        if (item.overdue)
            add(item);
    for (const TodayItem& item : items)
        if (item.source == TodayItem::Source::planner)
            add(item);
    for (const TodayItem& item : items)
        if (item.source == TodayItem::Source::reminders)
            add(item);
    return out;
}

} // namespace PlanSuggestions
