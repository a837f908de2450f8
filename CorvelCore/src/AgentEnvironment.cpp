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

// Desktop entries are small; anything larger is not one.
constexpr std::uintmax_t maxEntryBytes = 256 * 1024;
constexpr int maxFolderDepth = 4;
constexpr std::size_t maxCommandLineBytes = 64 * 1024;

std::vector<std::string> splitList(const char* value)
{
    std::vector<std::string> pieces;
    std::string_view rest = value != nullptr ? value : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view piece = rest.substr(0, colon);
        if (!piece.empty())
            pieces.emplace_back(piece);
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return pieces;
}

std::string baseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool executable(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool tryExecFound(const std::string& tryExec, const std::vector<std::string>& path)
{
    if (tryExec.empty())
        return true;
    if (tryExec.find('/') != std::string::npos)
        return executable(tryExec);
    return std::any_of(path.begin(), path.end(),
                       [&](const std::string& folder) { return executable(folder + "/" + tryExec); });
}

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
    locations.path = splitList(std::getenv("PATH"));

    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && fs::path(dataHome).is_absolute())
        locations.applicationFolders.push_back(std::string(dataHome) + "/applications");
    else
        locations.applicationFolders.push_back(locations.home + "/.local/share/applications");
    std::vector<std::string> dataDirs;
    for (std::string& dir : splitList(std::getenv("XDG_DATA_DIRS"))) {
        if (fs::path(dir).is_absolute())
            dataDirs.push_back(std::move(dir));
    }
    if (dataDirs.empty())
        dataDirs = {"/usr/local/share", "/usr/share"};
    for (const std::string& dir : dataDirs)
        locations.applicationFolders.push_back(dir + "/applications");
    return locations;
}

SystemAgentEnvironment::SystemAgentEnvironment(Locations locations) : m_locations(std::move(locations))
{
    // Desktop entries: the first folder that holds an id decides it, even when
    // that entry hides the application or is not one.
    std::set<std::string> seenIDs;
    for (const std::string& folder : m_locations.applicationFolders) {
        std::error_code error;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it.depth() >= maxFolderDepth)
                it.disable_recursion_pending();
            const fs::path& file = it->path();
            std::error_code statError;
            if (file.extension() != ".desktop" || !it->is_regular_file(statError) ||
                it->file_size(statError) > maxEntryBytes || statError)
                continue;
            std::string id = file.lexically_relative(folder).string();
            std::replace(id.begin(), id.end(), '/', '-');
            if (!seenIDs.insert(id).second)
                continue;
            std::string text;
            if (AtomicFile::read(file, text))
                continue;
            const DesktopEntry entry = DesktopEntry::parse(text);
            if (entry.hidden || (!entry.type.empty() && entry.type != "Application") ||
                !tryExecFound(entry.tryExec, m_locations.path))
                continue;
            m_applications.push_back({file.string(), id, entry.name, DesktopEntry::program(entry.exec)});
        }
    }

    // Processes: their command lines, and the program names an application's
    // Exec line is matched against (the executable when readable, else argv[0]).
    if (!m_locations.readProcesses)
        return;
    std::set<std::string> programs;
    std::error_code error;
    for (fs::directory_iterator it(m_locations.procRoot, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        if (!isDigits(it->path().filename().string()))
            continue;
        std::string raw;
        if (AtomicFile::read(it->path() / "cmdline", raw) || raw.empty())
            continue; // gone meanwhile, or a kernel thread
        if (raw.size() > maxCommandLineBytes)
            raw.resize(maxCommandLineBytes);
        while (!raw.empty() && raw.back() == '\0')
            raw.pop_back();
        std::replace(raw.begin(), raw.end(), '\0', ' ');
        if (raw.empty())
            continue;
        programs.insert(baseName(std::string_view(raw).substr(0, raw.find(' '))));
        std::error_code linkError;
        std::string exe = fs::read_symlink(it->path() / "exe", linkError).string();
        if (!linkError) {
            constexpr std::string_view deleted = " (deleted)";
            if (exe.ends_with(deleted))
                exe.erase(exe.size() - deleted.size());
            programs.insert(baseName(exe));
        }
        m_commandLines.push_back(std::move(raw));
    }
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
    if (wanted.empty())
        return std::nullopt;
    for (const Application& application : m_applications) {
        if (Text::fold(application.name) == wanted)
            return application.path;
    }
    return std::nullopt;
}

bool SystemAgentEnvironment::fileExists(const std::string& path) const
{
    std::error_code error;
    return fs::exists(path, error);
}

bool SystemAgentEnvironment::isExecutable(const std::string& path) const
{
    return executable(path);
}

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
