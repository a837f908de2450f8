#include "CorvelCore/AtomicFile.h"
#include "CorvelCore/PrivateFiles.h"
#include "CorvelCore/WriteHold.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel::AtomicFile {

namespace {

namespace fs = std::filesystem;

// The kernel's own limit on links followed in one lookup.
constexpr int maxLinkHops = 40;
constexpr int maxAsideAttempts = 100;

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

constexpr std::string_view temporaryMark = ".tmp-";

// ".<name>.tmp-<pid>-<n>": the writer's pid lets a later start tell a file
// left by a killed writer from one that is being written right now. Built by
// appending, as GCC 12 warns falsely (-Wrestrict) about `"." + std::string`.
std::string temporaryName(const std::filesystem::path& target)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    std::string name(1, '.');
    name += target.filename().string();
    name += temporaryMark;
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(random() % 100000000u);
    return name;
}

bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The writer's pid of a name temporaryName() gives (0 for the earlier form
// ".<name>.tmp-<n>", which carries none); nothing for every other name.
std::optional<pid_t> temporaryWriter(std::string_view name)
{
    const std::size_t mark = name.rfind(temporaryMark);
    if (name.size() < 2 || name.front() != '.' || mark == std::string_view::npos || mark < 2)
        return std::nullopt;
    const std::string_view tail = name.substr(mark + temporaryMark.size());
    const std::size_t dash = tail.find('-');
    if (dash == std::string_view::npos)
        return allDigits(tail) ? std::optional<pid_t>(0) : std::nullopt;
    const std::string_view pid = tail.substr(0, dash);
    if (!allDigits(pid) || !allDigits(tail.substr(dash + 1)) || pid.size() > 9)
        return std::nullopt;
    pid_t value = 0;
    for (const char digit : pid)
        value = value * 10 + (digit - '0');
    return value > 0 ? std::optional<pid_t>(value) : std::nullopt;
}

bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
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

// The file a chain of symbolic links at `path` ends in, which may not exist
// yet; `path` itself when it is no link. The last component is followed by
// hand: a rename onto the link would replace the link, not its file.
std::error_code followLinks(const fs::path& path, fs::path& file)
{
    fs::path current = path;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            file = current; // a lookup error shows again at the call that uses the path
            return {};
        }
        std::error_code error;
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            return error;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

std::error_code typeError(mode_t mode)
{
    if (S_ISDIR(mode))
        return std::make_error_code(std::errc::is_a_directory);
    return FileError::notRegularFile;
}

std::error_code readAll(const SystemCalls& calls, int fd, std::string& bytes, std::size_t maxBytes)
{
    char buffer[16384];
    for (;;) {
        // One byte beyond the cap is enough to tell that the file is too large.
        std::size_t want = sizeof buffer;
        if (maxBytes - bytes.size() < want)
            want = maxBytes - bytes.size() + 1;
        const ssize_t count = retrying([&] { return calls.read(fd, buffer, want); });
        if (count < 0)
            return lastError();
        if (count == 0)
            return {};
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > maxBytes)
            return std::make_error_code(std::errc::file_too_large);
    }
}

} // namespace

namespace {

const SystemCalls systemOwn{
    sysOpen, ::write, ::fsync, ::fchmod, ::rename, ::unlink, ::close, ::read, PrivateFiles::renameNoReplace};
std::atomic<const SystemCalls*> current{&systemOwn};

} // namespace

const SystemCalls& systemCalls()
{
    return *current.load();
}

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& calls)
    : m_calls(calls), m_previous(current.exchange(&m_calls))
{}

ScopedSystemCalls::~ScopedSystemCalls()
{
    current.store(m_previous);
}

FileIdentity identityOf(const struct ::stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size,
            std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

std::error_code write(const std::filesystem::path& link, std::string_view bytes,
                      std::optional<mode_t> newFileMode, const SystemCalls& calls, const Replacing& replacing)
{
    if (WriteHold::held(link))
        return std::make_error_code(std::errc::read_only_file_system);
    if (replacing.stillOurs)
        if (const std::error_code error = replacing.stillOurs())
            return error;
    fs::path path;
    if (const std::error_code error = followLinks(link, path))
        return error;
    std::optional<mode_t> mode = newFileMode;
    std::optional<std::pair<uid_t, gid_t>> owner;
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode))
            return typeError(old.st_mode);
        if (replacing.ownerOnly && old.st_uid != ::geteuid())
            return FileError::notOwned;
        mode = old.st_mode & (replacing.ownerOnly ? 0700 : 07777);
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
    if (replacing.written) {
        // A rename keeps the time of the last change: this is the file at the path once it is there.
        struct stat made {};
        if (::fstat(fd, &made) != 0)
            return fail(lastError());
        *replacing.written = identityOf(made);
    }
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    if (calls.close(fd) != 0 && errno != EINTR) {
        const std::error_code error = lastError();
        calls.unlink(temporary.c_str());
        return error;
    }
    // The disk may have been slow: what stands at the path is looked at again at the last moment.
    if (replacing.stillOurs) {
        if (const std::error_code error = replacing.stillOurs()) {
            calls.unlink(temporary.c_str());
            return error;
        }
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
    if (WriteHold::held(path))
        return std::make_error_code(std::errc::read_only_file_system);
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

std::error_code read(const std::filesystem::path& path, std::string& bytes, std::size_t maxBytes,
                     const SystemCalls& calls, FileIdentity* identity)
{
    bytes.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type check
    // below turns it away before any read.
    const int fd =
        retrying([&] { return calls.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0); });
    if (fd < 0)
        return lastError();
    std::error_code error;
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        error = lastError();
    else if (!S_ISREG(status.st_mode))
        error = typeError(status.st_mode);
    else if (static_cast<std::uintmax_t>(status.st_size) > maxBytes)
        error = std::make_error_code(std::errc::file_too_large);
    else
        error = readAll(calls, fd, bytes,
                        maxBytes); // files in /proc report no size, so the cap holds while reading
    if (!error && identity) {
        // Once read: a change made while it was read makes it another file.
        if (::fstat(fd, &status) == 0)
            *identity = identityOf(status);
        else
            error = lastError();
    }
    calls.close(fd);
    if (error)
        bytes.clear();
    return error;
}

std::error_code setAside(const std::filesystem::path& path, std::string_view mark, AsideName naming,
                         std::filesystem::path* movedTo, const SystemCalls& calls)
{
    fs::path file;
    if (const std::error_code error = followLinks(path, file))
        return error;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::string base = file.filename().string();
    std::string extension;
    if (naming == AsideName::beforeExtension) {
        base = file.stem().string();
        extension = file.extension().string();
    }
    for (int attempt = 1; attempt <= maxAsideAttempts; ++attempt) {
        std::string name = base;
        name += mark;
        if (attempt > 1) {
            name += '-';
            name += std::to_string(attempt);
        }
        name += extension;
        const fs::path to = folder / name;
        if (retrying([&] { return calls.renameNoReplace(file.c_str(), to.c_str()); }) == 0) {
            syncFolder(folder);
            if (movedTo)
                *movedTo = to;
            return {};
        }
        if (errno != EEXIST)
            return lastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

std::vector<std::filesystem::path> removeStaleTemporaries(const std::filesystem::path& folder,
                                                          std::filesystem::file_time_type now,
                                                          std::chrono::seconds maxAge)
{
    std::vector<fs::path> removed;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::optional<pid_t> writer = temporaryWriter(it->path().filename().native());
        // Only regular files of our own naming; a link or a folder of that name is not ours.
        if (!writer || it->is_symlink(error) || !it->is_regular_file(error))
            continue;
        const fs::file_time_type changed = fs::last_write_time(it->path(), error);
        if (error) {
            error.clear();
            continue;
        }
        const bool writerGone = *writer > 0 && processGone(*writer);
        if (!writerGone && now - changed <= maxAge)
            continue; // maybe being written right now, by this or another instance
        if (fs::remove(it->path(), error))
            removed.push_back(it->path());
        error.clear();
    }
    return removed;
}

} // namespace corvel::AtomicFile
