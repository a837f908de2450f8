#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one view of the command line for development launch options.
namespace DevArgs {

// Hands over the process's own arguments, first thing in main(): with them
// the options are seen where /proc is hidden or not mounted (a sandbox, a
// small container). A program that never calls it is read from /proc/self.
void init(int argc, const char* const* argv);

// The process arguments (program first), or nothing for an installed copy:
// an executable under /usr/ or /opt/ ignores every development option.
// Computed once, on first use.
const std::vector<std::string>& list();

// The rule behind list(), for any argument list and executable path.
std::vector<std::string> filter(std::vector<std::string> arguments, std::string_view executablePath);

bool isInstalledCopy(std::string_view executablePath);

// The file a process started as `argv0` runs, found the way exec does:
// a name with a slash from `folder` (the process's current one), a bare
// name in the folders of `searchPath` (PATH) in turn; links followed to the
// file itself. Empty when no such program is found.
std::string executableOf(std::string_view argv0, std::string_view searchPath,
                         const std::filesystem::path& folder);

// The raw process arguments, unfiltered.
const std::vector<std::string>& raw();

// The option syntax every reader shares. A flag is an argument equal to its
// text; a value option is the rest of the first argument "--<name>=...".
bool flag(const std::vector<std::string>& arguments, std::string_view text);
std::optional<std::string> value(const std::vector<std::string>& arguments, std::string_view name);
// Whether any argument begins with `prefix`.
bool hasPrefix(const std::vector<std::string>& arguments, std::string_view prefix);

} // namespace DevArgs
