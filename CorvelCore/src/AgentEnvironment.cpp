/*
 * Answers the agent detector's questions on Linux from the system itself: desktop entries stand in
 * for installed applications and /proc for running processes. The constructor takes all the
 * readings once, the installed applications and, when asked to, every process's command line and
 * the matching running applications; the query methods then only search these stored lists, apart
 * from the file checks, which go to the disk on each call. `currentLocations` gathers the home
 * folder, PATH and application folders that the constructor reads from.
 */
#include "CorvelCore/AgentEnvironment.h"

#include "CorvelCore/AtomicFile.h"
#include "CorvelCore/CorvelPaths.h"
#include "CorvelCore/DesktopEntry.h"
#include "CorvelCore/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace corvel {

namespace fs = std::filesystem;

namespace {

// A single command line is cut to 64 KiB, which is enough to see the program and its first
// arguments.
constexpr std::size_t maxCommandLineBytes = 64 * 1024;

std::string baseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// `stat` follows symlinks, so a link to an executable counts, while a directory with its search
// bit set does not.
bool executable(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Only all-digit names in the proc folder are process ids; the others, such as "self" or "sys",
// are skipped.
bool isDigits(const std::string& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

SystemAgentEnvironment::Locations SystemAgentEnvironment::currentLocations()
{
    Locations locations;
    locations.home = CorvelPaths::homeDirectory().string();
    locations.path = DesktopEntries::splitList(std::getenv("PATH"));
    locations.applicationFolders = DesktopEntries::currentApplicationFolders(locations.home);
    return locations;
}

SystemAgentEnvironment::SystemAgentEnvironment(Locations locations) : m_locations(std::move(locations))
{
    // Desktop entries: the first folder that holds an id decides it, even when
    // that entry hides the application or is not one. Untranslated names are
    // compared, so no locale is read.
    for (DesktopEntry& entry : DesktopEntries::scan(m_locations.applicationFolders)) {
        if (!DesktopEntries::installed(entry, m_locations.path))
            continue;
        m_applications.push_back(
            {std::move(entry.path), std::move(entry.id), std::move(entry.name), DesktopEntries::execProgram(entry.exec)});
    }

    // Processes: their command lines, and the program names an application's
    // Exec line is matched against (the executable when readable, else argv[0]).
    if (!m_locations.readProcesses)
        return;
    // Holds program base names from both argv[0] and the executable link, so an application
    // matches whichever of the two its Exec line names.
    std::set<std::string> programs;
    std::error_code error;
    for (fs::directory_iterator it(m_locations.procRoot, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        if (!isDigits(it->path().filename().string()))
            continue;
        std::string raw;
        // A failed read or an empty result skips the entry.
        if (AtomicFile::read(it->path() / "cmdline", raw) || raw.empty())
            continue; // gone meanwhile, or a kernel thread
        if (raw.size() > maxCommandLineBytes)
            raw.resize(maxCommandLineBytes);
        // Arguments in cmdline are separated by NUL bytes and end with one; the trailing ones are
        // cut before the rest become spaces, so "a\0b\0" gives "a b" with no trailing space.
        while (!raw.empty() && raw.back() == '\0')
            raw.pop_back();
        std::replace(raw.begin(), raw.end(), '\0', ' ');
        if (raw.empty())
            continue;
        // argv[0] is the text before the first space, reduced to its base name.
        programs.insert(baseName(std::string_view(raw).substr(0, raw.find(' '))));
        std::error_code linkError;
        std::string exe = fs::read_symlink(it->path() / "exe", linkError).string();
        if (!linkError) {
            constexpr std::string_view deleted = " (deleted)";
            // The kernel adds " (deleted)" to the link of an executable that was replaced or
            // removed; stripping it keeps the program's name matchable.
            if (exe.ends_with(deleted))
                exe.erase(exe.size() - deleted.size());
            programs.insert(baseName(exe));
        }
        m_commandLines.push_back(std::move(raw));
    }
    // An application counts as running when its Exec program's name matches any process, so two
    // applications with the same program name both count.
    for (const Application& application : m_applications) {
        if (!application.program.empty() && programs.contains(application.program))
            m_running.insert(application.path);
    }
}

std::optional<std::string> SystemAgentEnvironment::applicationURL(const std::string& bundleID) const
{
    // Reverse-domain desktop ids ("dev.zed.Zed.desktop") are the Linux form of a bundle identifier.
    const std::string wanted = Text::fold(bundleID + ".desktop");
    for (const Application& application : m_applications) {
        if (Text::fold(application.id) == wanted)
            return application.path;
    }
    return std::nullopt;
}

std::optional<std::string> SystemAgentEnvironment::applicationNamed(const std::string& appName) const
{
    std::string_view name = appName;
    if (name.ends_with(".app"))
        name.remove_suffix(4);
    const std::string wanted = Text::fold(name);
    // A bare ".app" or an empty name would otherwise match every entry that has an empty name.
    if (wanted.empty())
        return std::nullopt;
    // The first application in scan order whose untranslated name matches, ignoring case, is
    // returned; "Editor.app" looks for "editor".
    for (const Application& application : m_applications) {
        if (Text::fold(application.name) == wanted)
            return application.path;
    }
    return std::nullopt;
}

bool SystemAgentEnvironment::fileExists(const std::string& path) const
{
    std::error_code error;
    // Any error, such as a permission failure, is reported as absent rather than thrown.
    return fs::exists(path, error);
}

bool SystemAgentEnvironment::isExecutable(const std::string& path) const
{
    return executable(path);
}

// Returns bare entry names, in the order the iterator gives them; a missing or unreadable folder
// gives an empty list, and an error partway through keeps the names read so far.
std::vector<std::string> SystemAgentEnvironment::contentsOfDirectory(const std::string& path) const
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(path, error); !error && it != fs::directory_iterator();
         it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

} // namespace corvel
