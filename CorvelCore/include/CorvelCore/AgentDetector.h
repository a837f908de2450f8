#pragma once

#include "CorvelCore/AgentEnvironment.h"
#include "CorvelCore/AgentRegistry.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

// What detection found for one agent.
struct AgentDetection {
    bool installed = false;
    std::optional<std::string> appURL;
    std::optional<std::string> cliPath;
    // Why the agent counts as installed: "code.desktop", a command path, "~/.codex", ...
    std::optional<std::string> evidence;
    std::optional<std::string> iconURL;

    friend bool operator==(const AgentDetection&, const AgentDetection&) = default;
};

// Decides from an environment whether an agent is installed and running.
// Stateless; safe on any thread as far as the environment is.
namespace AgentDetector {

// Programs that run an agent's script: the words after them are looked at too.
inline constexpr std::array<std::string_view, 9> interpreterNames{"node", "python", "python3", "bun", "deno",
                                                                  "ruby", "npx",    "uv",      "uvx"};

AgentDetection detect(const AgentSpec& spec, const AgentEnvironment& environment);

bool isRunning(const AgentSpec& spec, const AgentEnvironment& environment);

} // namespace AgentDetector
} // namespace corvel
