#pragma once

#include "CorvelCore/AgentRegistry.h"

#include <filesystem>
#include <optional>
#include <string>

// Shared file locations. Every member reads the environment afresh and creates nothing.
namespace corvel::CorvelPaths {

// The user's home folder: $HOME, else the user's line in /etc/passwd, else "/".
std::filesystem::path homeDirectory();

// The home folder field of `uid`'s line in a passwd(5) file; nothing when the
// file cannot be read or holds no such line. Read as plain text rather than
// through getpwuid, which a statically linked program (the hook tool) cannot
// use without the C library's shared modules.
std::optional<std::filesystem::path> passwdHome(unsigned uid,
                                                const std::filesystem::path& file = "/etc/passwd");

// $XDG_DATA_HOME (when absolute) or ~/.local/share, with "Corvel" appended.
std::filesystem::path supportDirectory();

// The session's runtime folder: `xdgRuntimeDir` when it is an absolute path to
// a folder; otherwise (unset, empty, relative or missing, as under su, sudo
// -u, cron or ssh without a session) the user's own "<usersRuntimeRoot>/<uid>"
// when it is a real folder (no link) of `uid`'s with mode 0700; else nothing.
std::optional<std::filesystem::path> sessionRuntimeFolder(const char* xdgRuntimeDir,
                                                          const std::filesystem::path& usersRuntimeRoot,
                                                          unsigned uid);

// The private folder that holds the app's sockets: "Corvel" under
// $XDG_RUNTIME_DIR when it is an absolute path; without one (su, env -i, cron)
// in the user's own /run/user/<uid> as sessionRuntimeFolder() finds it, as
// the app's does; else "run" inside the support folder. Never a predictable path in /tmp.
std::filesystem::path runtimeDirectory();

// $CORVEL_SOCKET when set and not empty, unchanged; else "corvel.sock" in runtimeDirectory().
std::string socketPath();

// $CORVEL_CLAUDE_SETTINGS when set and not empty; else ~/.claude/settings.json.
std::filesystem::path claudeSettingsURL();

// The hook file of an agent: Claude's settings for claudeSettings, else the
// row's hookFile under `home`; nothing when the row has none.
std::optional<std::filesystem::path> hookFileURL(const AgentSpec& spec, const std::filesystem::path& home);

} // namespace corvel::CorvelPaths
