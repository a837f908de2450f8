#pragma once

#include <filesystem>
#include <vector>

// Folders that must not be written again for the rest of the process: once
// the user has erased everything, the last saves of a quitting app would
// otherwise bring the erased data back. The atomic writes and the private
// folder helpers refuse anything inside a held folder with EROFS.
namespace corvel::WriteHold {

// Adds folders to the hold; it is never released.
void holdUnder(const std::vector<std::filesystem::path>& folders);
// True when `path` is a held folder or lies inside one.
bool held(const std::filesystem::path& path);

} // namespace corvel::WriteHold
