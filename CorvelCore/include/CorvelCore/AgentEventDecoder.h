#pragma once

#include "CorvelCore/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvel {

// Brings each agent's hook payload into the one event form the reducer reads
// (Claude Code's). Pure functions over JSON values.
namespace AgentEventDecoder {

// The event in the common form, or nothing when it is to be dropped.
std::optional<Json> normalize(std::string_view source, const Json& payload);

// A tool name in the common naming; unknown names pass unchanged.
std::optional<std::string> toolName(const std::optional<std::string>& name);

// Tool arguments as an object, with "file_path" and "command" filled from their aliases.
Json toolInput(const Json* value);

} // namespace AgentEventDecoder

// What each agent expects on its hook's standard output.
namespace HookReply {

std::string stdoutText(std::string_view source, const std::optional<std::string>& event);

} // namespace HookReply
} // namespace corvel
