#pragma once

#include "CorvelCore/FileError.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Whole-file reads and writes: replacement that a reader never sees half
// done, one-time creation that never touches an existing file, and moving a
// file aside without replacing anything. Every call follows a symbolic link at
// the path to the file it names, except create(), which refuses one.
namespace corvel::AtomicFile {

// The system calls the reader and writer make, so tests can inject failures
// (EINTR, EIO, ENOSPC, EROFS).
struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* bytes, std::size_t count);
    int (*fsync)(int fd);
    int (*fchmod)(int fd, mode_t mode);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* bytes, std::size_t count);
    // rename(2) that fails with EEXIST rather than replace what is at `to`.
    int (*renameNoReplace)(const char* from, const char* to);
};

// The calls every read and write makes unless given others: the system's own,
// or those of the innermost ScopedSystemCalls alive.
const SystemCalls& systemCalls();

// Puts `calls` in place of systemCalls() while it lives, for every caller on
// every thread (a test's slow or failing disk under code that takes no calls
// of its own). Made and ended on one thread, innermost last.
class ScopedSystemCalls {
public:
    explicit ScopedSystemCalls(const SystemCalls& calls);
    ~ScopedSystemCalls();
    ScopedSystemCalls(const ScopedSystemCalls&) = delete;
    ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

private:
    SystemCalls m_calls;
    const SystemCalls* m_previous;
};

// Which file stands at a path: the same device, inode, size and time of the
// last change mean the same file with the same bytes, as far as anyone can tell
// without reading it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identityOf(const struct ::stat& status);

// What write() checks and reports about the file it replaces.
struct Replacing {
    // Asked before the temporary file is made and again just before it takes
    // the path's place; an error leaves everything as it was and is returned.
    std::function<std::error_code()> stillOurs;
    // Receives the identity of the file written.
    FileIdentity* written = nullptr;
    // The file written keeps only the owner's permission bits of the one it
    // replaces, which must be this user's (FileError::notOwned otherwise):
    // private from its first byte, the replaced file left untouched until then.
    bool ownerOnly = false;
};

// What read() takes at most unless told otherwise: room for any settings file
// or document the app and the coding agents keep, small enough that a file
// which is not one cannot exhaust memory.
inline constexpr std::size_t defaultMaxBytes = 8u << 20;

// Replaces the file at `path` (a link's target when it is a link, created when
// the link dangles) with `bytes`: a temporary file in the same folder, fsync,
// rename over the target, fsync of the folder. The new file keeps the replaced
// file's permission bits; a file that did not exist gets `newFileMode`, or 0666
// less the umask. The folder must exist. Anything but a regular file at the
// path is refused (EISDIR, FileError::notRegularFile), a link loop gives ELOOP.
// On failure the earlier file is left as it was and the error is returned.
std::error_code write(const std::filesystem::path& path, std::string_view bytes,
                      std::optional<mode_t> newFileMode = std::nullopt,
                      const SystemCalls& calls = systemCalls(), const Replacing& replacing = {});

// Creates a new file holding `bytes` with exactly `mode`; fails with EEXIST
// when anything, even a dangling link, is at `path`. A file that could not be
// written completely is removed again.
std::error_code create(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                       const SystemCalls& calls = systemCalls());

// Reads the whole file into `bytes`. The file is opened without blocking and
// checked before a byte is read: ENOENT when there is none, EISDIR for a
// folder, FileError::notRegularFile for a FIFO, device or socket, EFBIG when it
// holds more than `maxBytes`. On any failure `bytes` is left empty. `identity`,
// when given, receives the identity of the file read.
std::error_code read(const std::filesystem::path& path, std::string& bytes,
                     std::size_t maxBytes = defaultMaxBytes, const SystemCalls& calls = systemCalls(),
                     FileIdentity* identity = nullptr);

// Where a set-aside copy's mark goes in the file's name.
enum class AsideName {
    afterName,       // "defaults.json" -> "defaults.json<mark>", "defaults.json<mark>-2", ...
    beforeExtension, // "focus.json" -> "focus<mark>.json", "focus<mark>-2.json", ...
};

// Moves the file at `path` (a link's target when it is a link) to the first
// free name `naming` gives in the same folder, trying up to 100 numbered names
// and never replacing anything there. On success `movedTo` receives the new
// path; on failure the file stays where it was and the error is returned.
std::error_code setAside(const std::filesystem::path& path, std::string_view mark, AsideName naming,
                         std::filesystem::path* movedTo = nullptr, const SystemCalls& calls = systemCalls());

// Removes from `folder` (not its subfolders) the temporary files write()
// leaves behind when its process dies mid-write: regular files named as write()
// names them (".<name>.tmp-<pid>-<n>", or ".<name>.tmp-<n>" from earlier
// builds) whose writer process is gone, or that were last changed more than
// `maxAge` before `now`. A file another process may be writing right now, and
// anything of another name or kind, is left alone. Returns what was removed.
std::vector<std::filesystem::path> removeStaleTemporaries(const std::filesystem::path& folder,
                                                          std::filesystem::file_time_type now,
                                                          std::chrono::seconds maxAge);

} // namespace corvel::AtomicFile
