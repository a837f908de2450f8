#pragma once

#include <filesystem>
#include <system_error>

// The log's line for a save that failed, said once per file while the
// trouble lasts: the same failure of the same file again says nothing, a
// save that writes forgets it, so trouble that comes back is said again. A
// store that saves after every change (the garden after each finished run)
// would otherwise fill the log while a disk is away. Any thread.
namespace SaveLog {

// How the save of `file` went: empty when it was written.
void outcome(const std::filesystem::path& file, std::error_code error);

} // namespace SaveLog
