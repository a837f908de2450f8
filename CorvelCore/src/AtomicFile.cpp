#include "CorvelCore/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel::AtomicFile {

namespace {

int sysOpen(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// Retries a call interrupted by a signal before it did anything.
template <typename Call> auto retrying(Call call)
{
    for (;;) {
        auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

std::error_code writeAll(const SystemCalls& calls, int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = retrying([&] { return calls.write(fd, bytes.data(), bytes.size()); });
        if (written < 0)
            return lastError();
        if (written == 0)
            return std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::string temporaryName(const std::filesystem::path& target)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    return "." + target.filename().string() + ".tmp-" + std::to_string(random() % 100000000u);
}

void syncFolder(const std::filesystem::path& folder)
{
    // The rename is only durable once the folder's entry is on disk; a folder
    // that cannot be opened or synced does not undo the replacement.
    const int fd = retrying([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

const SystemCalls& systemCalls()
{
    static const SystemCalls calls{sysOpen, ::write, ::fsync, ::fchmod, ::rename, ::unlink, ::close};
    return calls;
}

std::error_code write(const std::filesystem::path& path, std::string_view bytes,
                      std::optional<mode_t> newFileMode, const SystemCalls& calls)
{
    std::optional<mode_t> mode = newFileMode;
    std::optional<std::pair<uid_t, gid_t>> owner;
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode))
            return std::make_error_code(S_ISDIR(old.st_mode) ? std::errc::is_a_directory
                                                             : std::errc::invalid_argument);
        mode = old.st_mode & 07777;
        owner = std::pair{old.st_uid, old.st_gid};
    } else if (errno != ENOENT) {
        return lastError();
    }

    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder / temporaryName(path);
        fd = retrying([&] {
            return calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        });
        if (fd < 0 && (errno != EEXIST || attempt >= 100))
            return lastError();
    }

    auto fail = [&](std::error_code error) {
        calls.close(fd);
        calls.unlink(temporary.c_str());
        return error;
    };

    if (mode && retrying([&] { return calls.fchmod(fd, *mode); }) != 0)
        return fail(lastError());
    if (owner) {
        struct stat created {};
        // Best effort: only a privileged writer can hand the file back to its owner.
        if (::fstat(fd, &created) == 0 &&
            (created.st_uid != owner->first || created.st_gid != owner->second) &&
            ::fchown(fd, owner->first, owner->second) == 0 && mode) {
            calls.fchmod(fd, *mode); // chown clears set-id bits
        }
    }
    if (auto error = writeAll(calls, fd, bytes))
        return fail(error);
    if (retrying([&] { return calls.fsync(fd); }) != 0)
        return fail(lastError());
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    if (calls.close(fd) != 0 && errno != EINTR) {
        const std::error_code error = lastError();
        calls.unlink(temporary.c_str());
        return error;
    }
    if (retrying([&] { return calls.rename(temporary.c_str(), path.c_str()); }) != 0) {
        const std::error_code error = lastError();
        calls.unlink(temporary.c_str());
        return error;
    }
    syncFolder(folder);
    return {};
}

std::error_code create(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                       const SystemCalls& calls)
{
    const int fd = retrying(
        [&] { return calls.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode); });
    if (fd < 0)
        return lastError();
    std::error_code error;
    if (retrying([&] { return calls.fchmod(fd, mode); }) != 0) // the umask must not change the mode
        error = lastError();
    if (!error)
        error = writeAll(calls, fd, bytes);
    if (!error && retrying([&] { return calls.fsync(fd); }) != 0)
        error = lastError();
    if (calls.close(fd) != 0 && errno != EINTR && !error)
        error = lastError();
    if (error)
        calls.unlink(path.c_str());
    return error;
}

std::error_code read(const std::filesystem::path& path, std::string& bytes)
{
    bytes.clear();
    const int fd = retrying([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0)
        return lastError();
    char buffer[16384];
    for (;;) {
        const ssize_t count = retrying([&] { return ::read(fd, buffer, sizeof buffer); });
        if (count < 0) {
            const std::error_code error = lastError();
            ::close(fd);
            bytes.clear();
            return error;
        }
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return {};
}

} // namespace corvel::AtomicFile
