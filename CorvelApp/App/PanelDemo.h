#pragma once

#include "Base/CorvelPage.h"
#include "Panel/CorvelAlert.h"

#include <chrono>
#include <optional>
#include <string>

class Features;

// The development demonstrations the app can put on the panel.
namespace PanelDemo {

using TimePoint = std::chrono::system_clock::time_point;

// A playing song (titled `title` when given), a working coding agent, a
// meeting in eight minutes and a running five-minute timer, at `now`.
void fill(Features& features, TimePoint now, const std::optional<std::string>& title = std::nullopt);

// The sample banner of a name ("mail", "calendar", "github", "shield",
// "digest", "notice", "input", "done"); nothing for any other name.
std::optional<CorvelAlert> alert(const std::string& name);

// The coding-agent banner of a kind: waiting for input or finished.
CorvelAlert agentAlert(AgentAlertKind kind);

} // namespace PanelDemo
