#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one view of the command line for development launch options.
namespace DevArgs {

// The process arguments (program first), or nothing for an installed copy:
// an executable under /usr/ or /opt/ ignores every development option.
// Computed once, from /proc/self, on first use.
const std::vector<std::string>& list();

// The rule behind list(), for any argument list and executable path.
std::vector<std::string> filter(std::vector<std::string> arguments, std::string_view executablePath);

bool isInstalledCopy(std::string_view executablePath);

// The raw process arguments, unfiltered.
const std::vector<std::string>& raw();

// The option syntax every reader shares. A flag is an argument equal to its
// text; a value option is the rest of the first argument "--<name>=...".
bool flag(const std::vector<std::string>& arguments, std::string_view text);
std::optional<std::string> value(const std::vector<std::string>& arguments, std::string_view name);
// Whether any argument begins with `prefix`.
bool hasPrefix(const std::vector<std::string>& arguments, std::string_view prefix);

} // namespace DevArgs
