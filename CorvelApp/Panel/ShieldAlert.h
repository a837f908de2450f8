#pragma once

#include "Modules/Shield/ShieldEngine.h"
#include "Panel/CorvelAlert.h"

#include <optional>

// The banner of one block: the blocked app or site, why it is blocked, and a
// way out unless the list is strict ("Open for 5 min" on a schedule or the
// block-now switch, "Open anyway" during a deep session, which ends it). Its
// actions reach the engine weakly.
namespace ShieldAlert {

// `secondsLeft`: what is left of a running timed focus session; none without
// one or for a stopwatch session.
CorvelAlert make(ShieldEngine& engine, const ShieldBlock& block, std::optional<double> secondsLeft);

} // namespace ShieldAlert
