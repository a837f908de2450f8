/*
 * Keeps a small per-user lock file that tells later launches where the running copy listens: an
 * activation socket path on the first line, then optional hooks= and host= lines. publish encodes
 * a Notice, checks that it decodes back unchanged, writes it to a temporary and renames that into
 * place, returning the file's device and inode. withdraw later empties the file only if it still
 * has that identity. read accepts only a regular file owned by the effective user and hands its
 * bytes to decode, and hooksElsewhere uses the host line to pass over paths published on another
 * machine.
 */
#include "CorvelCore/RunningCopy.h"

#include "CorvelCore/CorvelPaths.h"
#include "CorvelCore/UniqueFD.h"
#include "CorvelCore/UnixSocket.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel::RunningCopy {

namespace {

constexpr std::string_view hooksKey = "hooks=";
constexpr std::string_view hostKey = "host=";

// A path fit for a Unix socket address: absolute, free of NUL bytes and strictly shorter than
// UnixSocket::pathCapacity.
bool socketPath(std::string_view path)
{
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos &&
           path.size() < UnixSocket::pathCapacity;
}

} // namespace

std::filesystem::path dataLockFile()
{
    return CorvelPaths::supportDirectory() / lockName;
}

std::string encode(const Notice& notice)
{
    std::string text = notice.activation + '\n';
    if (notice.hooks)
        text += std::string(hooksKey) + *notice.hooks + '\n';
    if (notice.host)
        text += std::string(hostKey) + *notice.host + '\n';
    return text;
}

// The first line must be a socket path or there is no notice; later lines that are unknown,
// invalid or not ended by a newline are skipped, and a repeated key keeps its last valid value.
// For example "/run/a\nhost=\n" yields no host, since host= needs at least one character.
std::optional<Notice> decode(std::string_view bytes)
{
    std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos || !socketPath(bytes.substr(0, end)))
        return std::nullopt;
    Notice notice{std::string(bytes.substr(0, end)), std::nullopt, std::nullopt};
    bytes.remove_prefix(end + 1);
    while ((end = bytes.find('\n')) != std::string_view::npos) {
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        if (line.starts_with(hooksKey) && socketPath(line.substr(hooksKey.size())))
            notice.hooks = std::string(line.substr(hooksKey.size()));
        else if (line.starts_with(hostKey) && line.size() > hostKey.size() &&
                 line.find('\0') == std::string_view::npos)
            notice.host = std::string(line.substr(hostKey.size()));
    }
    return notice;
}

std::optional<Notice> read(const std::filesystem::path& lockFile)
{
    // O_NONBLOCK: a FIFO in the file's place must not hold anyone up.
    const UniqueFD fd(::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        return std::nullopt;
    struct stat status {};
    // Anything but a regular file owned by the effective user is read as no notice.
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return std::nullopt;
    char bytes[maxBytes];
    ssize_t n = -1;
    do {
        n = ::pread(fd.get(), bytes, sizeof bytes, 0);
    } while (n < 0 && errno == EINTR);
    // An empty file is one that withdraw truncated, so it means no running copy.
    if (n <= 0)
        return std::nullopt;
    return decode(std::string_view(bytes, static_cast<std::size_t>(n)));
}

std::optional<Published> publish(const std::filesystem::path& lockFile, const Notice& notice,
                                 std::error_code& error)
{
    const std::string text = encode(notice);
    // The round trip rejects what decode would drop or read differently, such as an activation
    // that is no socket path, an empty host or a value holding a newline.
    if (text.size() > maxBytes || decode(text) != notice) {
        error = std::make_error_code(std::errc::filename_too_long);
        return std::nullopt;
    }
    // Named as the atomic writer names its temporaries, so a start after a
    // crash mid-way clears it away with theirs.
    const std::filesystem::path temporary =
        lockFile.parent_path() /
        ("." + lockFile.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-0");
    ::unlink(temporary.c_str()); // a crashed process of the same pid left it
    const UniqueFD fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!fd) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    int failure = 0;
    for (std::size_t done = 0; done < text.size() && failure == 0;) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would otherwise loop forever, so it counts as EIO.
        if (n <= 0)
            failure = n < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(n);
    }
    struct stat status {};
    // The identity comes from the temporary before the rename; rename keeps the inode, so it is
    // the identity of the published file.
    if (failure == 0 && ::fstat(fd.get(), &status) != 0)
        failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), lockFile.c_str()) != 0)
        failure = errno;
    // Every failure removes the temporary, leaving the lock file as it was.
    if (failure != 0) {
        ::unlink(temporary.c_str());
        error = std::error_code(failure, std::generic_category());
        return std::nullopt;
    }
    error.clear();
    return Published{status.st_dev, status.st_ino};
}

void withdraw(const std::filesystem::path& lockFile, const Published& published)
{
    // O_NONBLOCK: a FIFO in the file's place must not hold the quit up.
    const UniqueFD fd(::open(lockFile.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_dev != published.device || status.st_ino != published.inode)
        return;
    // Emptying through the checked descriptor acts on exactly the file whose identity matched,
    // even if a newer copy renamed its own file into place meanwhile.
    [[maybe_unused]] const int ignored = ::ftruncate(fd.get(), 0);
}

std::string thisHost()
{
    char name[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the zeroed buffer keeps the name NUL-terminated even when it is
    // cut short.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

bool onAnotherMachine(const Notice& notice, std::string_view host)
{
    // An empty host argument means this machine's name; a notice without a host, or an unknown
    // local name, counts as this machine.
    const std::string here = host.empty() ? thisHost() : std::string(host);
    return notice.host && !here.empty() && *notice.host != here;
}

std::optional<std::string> hooksElsewhere(const std::optional<Notice>& notice, std::string_view tried,
                                          std::string_view host)
{
    // A path on another machine names nothing of this one's, or something else.
    if (!notice || !notice->hooks || *notice->hooks == tried || onAnotherMachine(*notice, host))
        return std::nullopt;
    return notice->hooks;
}

} // namespace corvel::RunningCopy
