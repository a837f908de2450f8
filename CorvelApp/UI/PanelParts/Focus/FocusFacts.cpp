/*
 * Builds one FocusFacts snapshot from a FocusSession, and an optional PlannerStore, at one time
 * point. The rules then compare plain values instead of querying live objects. It copies the
 * phase, pause, clock values, plant stage and species, the running session's details, what may be
 * done, and the tag lists. It looks up only the linked task's title.
 */
#include "UI/PanelParts/Focus/FocusFacts.h"

#include "Modules/Planner/PlannerStore.h"

#include <algorithm>

namespace FocusReading {

namespace {

FocusFacts::Tag tagOf(const FocusTag& tag)
{
    return {tag.id, tag.name, tag.tint, tag.archived};
}

} // namespace

FocusFacts read(const FocusSession& session, const PlannerStore* planner, FocusFacts::TimePoint at)
{
    FocusFacts facts;
    facts.phase = session.phase();
    // Breaks count as running; only the idle phase does not.
    facts.running = facts.phase != FocusSession::Phase::idle;
    facts.paused = session.pausedRemaining();
    facts.stopwatch = session.isStopwatch();
    facts.elapsed = session.elapsedSeconds(at);
    // The end and the pause as published, so a view shown with those alone reads them too.
    if (facts.paused)
        facts.remaining = std::max(0.0, *facts.paused);
    else if (const std::optional<FocusFacts::TimePoint> end = session.endDate())
        facts.remaining = std::max(0.0, std::chrono::duration<double>(*end - at).count());
    else
        facts.remaining = std::max(0.0, session.remaining(at));
    facts.stage = PlantStages::raw(session.stage(at));
    facts.species = TreeSpeciesTable::raw(session.species());
    if (const std::optional<RunningFocus>& running = session.running()) {
        facts.tagID = running->tagID;
        facts.task = running->task;
        // Clamped to 0..1e9, so the conversion to int cannot overflow.
        facts.plannedSeconds = int(std::clamp<std::int64_t>(running->plannedSeconds, 0, 1'000'000'000));
        facts.strict = running->strict;
        // Only the linked task: the list may hold thousands.
        if (planner && running->task)
            if (const std::optional<QUuid> id = running->task->plannerID())
                if (const std::optional<PlannerStore::Task> task = planner->task(*id))
                    facts.plannerTasks.push_back({task->id, task->title});
    }
    facts.canPause = session.canPause();
    facts.canCancelFree = session.canCancelFree(at);
    facts.stopNeedsConfirm = session.stopNeedsConfirm(at);
    // bookTags takes every tag in the book; activeTags takes only what activeTags() returns.
    for (const FocusTag& tag : session.book().tags)
        facts.bookTags.push_back(tagOf(tag));
    for (const FocusTag& tag : session.activeTags())
        facts.activeTags.push_back(tagOf(tag));
    return facts;
}

} // namespace FocusReading
