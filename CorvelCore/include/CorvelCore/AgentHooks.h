#pragma once

#include "CorvelCore/AgentRegistry.h"
#include "CorvelCore/HookInstaller.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Connects and disconnects coding agents by editing their hook files, one
// entry point per operation for all five file styles.
namespace corvel::AgentHookInstaller {

// The events installed for a style, in order.
const std::vector<std::string>& events(HookMechanism mechanism);

// The word the hook tool is started with.
std::string_view source(HookMechanism mechanism);

// The helper path as one single-quoted shell word, a space and `word`.
std::string shellCommand(std::string_view helperPath, std::string_view word);

// The shell command of one event: the helper path and the source word
// ("copilot <event>" for Copilot). The Claude settings file itself holds the
// bare path with the word as an argument (HookInstaller::handler).
std::string command(HookMechanism mechanism, std::string_view event, std::string_view helperPath);

// Never fails; every problem reads as not installed. Without a helper path any
// command of the tool counts.
bool isInstalled(HookMechanism mechanism, const std::filesystem::path& file,
                 const std::optional<std::string>& helperPath);

// Writes the tool's entries; installing again replaces them.
HookResult install(HookMechanism mechanism, const std::filesystem::path& file, const std::string& helperPath);

// Takes the tool's entries out again; the Copilot file, which only the tool
// writes, is deleted.
HookResult uninstall(HookMechanism mechanism, const std::filesystem::path& file);

} // namespace corvel::AgentHookInstaller
