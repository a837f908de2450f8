#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

// Whole-file reads and writes: replacement that a reader never sees half
// done, and one-time creation that never touches an existing file.
namespace corvel::AtomicFile {

// The system calls the writer makes, so tests can inject failures (EINTR, ENOSPC).
struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* bytes, std::size_t count);
    int (*fsync)(int fd);
    int (*fchmod)(int fd, mode_t mode);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*close)(int fd);
};

const SystemCalls& systemCalls();

// Replaces the file at `path` (the file itself, not a link to it) with
// `bytes`: a temporary file in the same folder, fsync, rename over the target,
// fsync of the folder. The new file keeps the replaced file's permission bits;
// a file that did not exist gets `newFileMode`, or 0666 less the umask. The
// folder must exist. On failure the earlier file is left as it was and the
// error is returned.
std::error_code write(const std::filesystem::path& path, std::string_view bytes,
                      std::optional<mode_t> newFileMode = std::nullopt,
                      const SystemCalls& calls = systemCalls());

// Creates a new file holding `bytes` with exactly `mode`; fails with EEXIST
// when anything, even a dangling link, is at `path`. A file that could not be
// written completely is removed again.
std::error_code create(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                       const SystemCalls& calls = systemCalls());

// Reads the whole file into `bytes`; ENOENT when there is none.
std::error_code read(const std::filesystem::path& path, std::string& bytes);

} // namespace corvel::AtomicFile
