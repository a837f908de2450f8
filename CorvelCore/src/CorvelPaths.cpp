/*
 * Works out where the program keeps its data, its socket and an agent's hook file, reading
 * environment variables first and then falling back. homeDirectory prefers a non-empty HOME and
 * otherwise reads the account's home from a passwd file. supportDirectory and runtimeDirectory
 * build on it, and socketPath builds on runtimeDirectory. Several helpers first honour an override
 * variable of their own and skip every other source when it is set. Nothing here creates a folder;
 * callers receive paths only.
 */
#include "CorvelCore/CorvelPaths.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel::CorvelPaths {

namespace {

// An unset variable and one set to the empty string both count as absent, so an empty HOME or
// XDG_DATA_HOME falls through to the next source.
std::optional<std::string> env(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

} // namespace

std::filesystem::path homeDirectory()
{
    if (auto home = env("HOME"))
        return *home;
    // With HOME missing or empty, the passwd entry of the real user id is used; with neither, the
    // root folder is returned, so callers always get some path.
    if (auto home = passwdHome(::getuid()))
        return *home;
    return "/";
}

std::optional<std::filesystem::path> passwdHome(unsigned uid, const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // A passwd file is small; a larger one is not read past this.
    constexpr std::size_t limit = 4 << 20;
    std::string text;
    char buffer[8192];
    // Reads until end of file, an error or the size cap; EINTR retries the read, so a signal does
    // not cut the text short.
    while (text.size() < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);

    // name:password:uid:gid:comment:home:shell
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t feed = rest.find('\n');
        std::string_view line = rest.substr(0, feed);
        rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
        std::string_view fields[7];
        std::size_t count = 0;
        // Splits at most seven fields, and count ends as the number found. For example,
        // "u:x:1000:1000::/home/u" gives six fields, enough to reach the home field, while a
        // shorter line is skipped.
        for (; count < 7; ++count) {
            const std::size_t colon = line.find(':');
            fields[count] = line.substr(0, colon);
            if (colon == std::string_view::npos) {
                ++count;
                break;
            }
            line.remove_prefix(colon + 1);
        }
        if (count < 6)
            continue;
        unsigned lineUid = 0;
        const std::string_view uidText = fields[2];
        const auto [end, error] = std::from_chars(uidText.data(), uidText.data() + uidText.size(), lineUid);
        // The uid field must be non-empty and all digits; a value such as "12x" fails the end
        // check, and one too large for unsigned fails from_chars.
        if (error != std::errc() || end != uidText.data() + uidText.size() || uidText.empty() ||
            lineUid != uid)
            continue;
        // A matching line with an empty home field ends the search, so later lines with the same
        // uid are never consulted.
        if (fields[5].empty())
            return std::nullopt;
        return std::filesystem::path(std::string(fields[5]));
    }
    return std::nullopt;
}

std::filesystem::path supportDirectory()
{
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is ignored, and ~/.local/share under the home folder is used
    // instead.
    if (auto data = env("XDG_DATA_HOME"); data && std::filesystem::path(*data).is_absolute())
        base = *data;
    else
        base = homeDirectory() / ".local" / "share";
    return base / "Corvel";
}

std::optional<std::filesystem::path> sessionRuntimeFolder(const char* xdgRuntimeDir,
                                                          const std::filesystem::path& usersRuntimeRoot,
                                                          unsigned uid)
{
    struct stat status {};
    // The given folder is accepted only if it is absolute and stat() reports a directory; stat
    // follows links here, unlike the lstat check below.
    if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/' && ::stat(xdgRuntimeDir, &status) == 0 &&
        S_ISDIR(status.st_mode))
        return std::filesystem::path(xdgRuntimeDir);
    // The folder the login manager makes for the user's sessions, which the
    // session's programs use too: only the user's private one, never through a link.
    const std::filesystem::path users = usersRuntimeRoot / std::to_string(uid);
    // lstat does not follow a link, so a symlink fails S_ISDIR. The folder must also belong to uid
    // and have mode exactly 0700; for example, 0750 or any setgid or sticky bit rejects it.
    if (::lstat(users.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid &&
        (status.st_mode & 07777) == 0700)
        return users;
    return std::nullopt;
}

std::filesystem::path runtimeDirectory()
{
    // The session's folder as it names it, even while it is missing: a
    // socket is not made in a runtime folder made up in its place.
    if (auto runtime = env("XDG_RUNTIME_DIR"); runtime && std::filesystem::path(*runtime).is_absolute())
        return std::filesystem::path(*runtime) / "Corvel";
    // Passing nullptr means only the /run/user/<uid> check runs; the effective uid is used here,
    // while homeDirectory looks up the real uid.
    if (auto users = sessionRuntimeFolder(nullptr, "/run/user", ::geteuid()))
        return *users / "Corvel";
    return supportDirectory() / "run";
}

std::string socketPath()
{
    // A non-empty CORVEL_SOCKET is returned verbatim, with no check that it is absolute.
    if (auto over = env("CORVEL_SOCKET"))
        return *over;
    return (runtimeDirectory() / "corvel.sock").string();
}

std::filesystem::path claudeSettingsURL()
{
    if (auto over = env("CORVEL_CLAUDE_SETTINGS"))
        return *over;
    return homeDirectory() / ".claude" / "settings.json";
}

// A settings-based hook always uses the shared settings path and ignores home. Other agents
// resolve hookFile relative to home, and an agent with neither has no hook file.
std::optional<std::filesystem::path> hookFileURL(const AgentSpec& spec, const std::filesystem::path& home)
{
    if (spec.hook == HookMechanism::claudeSettings)
        return claudeSettingsURL();
    if (!spec.hookFile)
        return std::nullopt;
    return home / *spec.hookFile;
}

} // namespace corvel::CorvelPaths
