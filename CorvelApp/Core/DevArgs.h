#pragma once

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

} // namespace DevArgs
