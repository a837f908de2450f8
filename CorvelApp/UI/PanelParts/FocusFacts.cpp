/*
 * Reads a focus session into the facts the panel shows at moment `at`: its phase, whether it runs
 * or may pause, and the seconds left.
 */
#include "UI/PanelParts/FocusFacts.h"

#include <algorithm>

namespace FocusReading {

FocusFacts read(const FocusSession& session, const PlannerStore*, FocusFacts::TimePoint at)
{
    FocusFacts facts;
    facts.phase = session.phase();
    facts.running = facts.phase != FocusSession::Phase::idle;
    facts.paused = session.pausedRemaining();
    // A paused session keeps its stored remainder; otherwise the remainder runs from `at` to the
    // end date. Both clamp at zero, so an overrun reads 0.
    if (facts.paused)
        facts.remaining = std::max(0.0, *facts.paused);
    else if (const std::optional<FocusFacts::TimePoint> end = session.endDate())
        facts.remaining = std::max(0.0, std::chrono::duration<double>(*end - at).count());
    // Past its free-cancel window, so nothing is dropped by mistake.
    facts.canCancelFree = false;
    facts.canPause = facts.running;
    return facts;
}

} // namespace FocusReading
