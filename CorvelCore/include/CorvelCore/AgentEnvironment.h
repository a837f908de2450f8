#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvel {

// Everything agent detection asks of the machine. Implementations answer from
// the real system or from fixed data; detection itself never touches the system.
class AgentEnvironment {
public:
    virtual ~AgentEnvironment() = default;

    // Absolute path of the user's home folder.
    virtual std::string homePath() const = 0;
    // Folders of the command search path in search order, none empty.
    virtual std::vector<std::string> pathDirectories() const = 0;
    // The installed application with this identifier (on Linux: the path of
    // its desktop entry); nothing when none is known.
    virtual std::optional<std::string> applicationURL(const std::string& bundleID) const = 0;
    // The installed application shown under this name; a trailing ".app" is ignored.
    virtual std::optional<std::string> applicationNamed(const std::string& appName) const = 0;
    // Whether anything, file or folder, exists at the path.
    virtual bool fileExists(const std::string& path) const = 0;
    // Whether the path names an existing non-folder the user may execute.
    virtual bool isExecutable(const std::string& path) const = 0;
    // Entry names of a folder in listing order; empty when missing or unreadable.
    virtual std::vector<std::string> contentsOfDirectory(const std::string& path) const = 0;
    // The applications running now, named as the two lookups above name them.
    virtual std::set<std::string> runningApplications() const = 0;
    // Every running process's arguments joined by spaces.
    virtual std::vector<std::string> processCommandLines() const = 0;
};

// The real Linux machine. Applications are XDG desktop entries; running
// processes come from /proc. Installed and running applications and the
// command lines are captured once at construction, so one detection pass sees
// one snapshot; afterwards the object is read-only and may be shared between
// threads.
class SystemAgentEnvironment final : public AgentEnvironment {
public:
    struct Locations {
        std::string home;
        std::vector<std::string> path;
        // Folders holding desktop entries, highest precedence first.
        std::vector<std::string> applicationFolders;
        std::string procRoot = "/proc";
        // False: no process is read, so nothing runs and there are no
        // command lines (for fixed lists that only need what is installed).
        bool readProcesses = true;
    };

    // This process's home, PATH, the "applications" folders of
    // $XDG_DATA_HOME and $XDG_DATA_DIRS (with their defaults), and /proc.
    static Locations currentLocations();

    explicit SystemAgentEnvironment(Locations locations = currentLocations());

    std::string homePath() const override { return m_locations.home; }
    std::vector<std::string> pathDirectories() const override { return m_locations.path; }
    std::optional<std::string> applicationURL(const std::string& bundleID) const override;
    std::optional<std::string> applicationNamed(const std::string& appName) const override;
    bool fileExists(const std::string& path) const override;
    bool isExecutable(const std::string& path) const override;
    std::vector<std::string> contentsOfDirectory(const std::string& path) const override;
    std::set<std::string> runningApplications() const override { return m_running; }
    std::vector<std::string> processCommandLines() const override { return m_commandLines; }

private:
    // One visible desktop entry: its file, id ("code.desktop"), untranslated
    // Name and the base name of the program its Exec line starts.
    struct Application {
        std::string path;
        std::string id;
        std::string name;
        std::string program;
    };

    Locations m_locations;
    std::vector<Application> m_applications;
    std::set<std::string> m_running;
    std::vector<std::string> m_commandLines;
};

} // namespace corvel
