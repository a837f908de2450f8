/*
 * Tests how installed and running agents are detected. AgentDetector::detect and isRunning read
 * everything through an AgentEnvironment, so most cases use FakeEnvironment, which answers from
 * fixed maps and sets. SystemAgentEnvironment is then run against a temporary tree of desktop
 * entries, home folders and a fake proc folder, with Locations pointing every lookup there.
 * Desktop entry parsing and PATH splitting are checked on their own.
 */
#include <CorvelCore/AgentDetector.h>
#include <CorvelCore/DesktopEntry.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>

using namespace corvel;
using namespace std::string_literals;

namespace {

// Answers from fixed data and records the command paths it was asked about.
class FakeEnvironment : public AgentEnvironment {
public:
    // A fixed home, so the expected paths and "~" abbreviations are known in advance.
    std::string home = "/home/u";
    std::vector<std::string> path;
    std::map<std::string, std::string> appsByID;
    std::map<std::string, std::string> appsByName;
    std::set<std::string> files;
    std::set<std::string> executables;
    std::map<std::string, std::vector<std::string>> folders;
    std::set<std::string> running;
    std::vector<std::string> commandLines;
    // Mutable so that the const isExecutable() can record every path it is asked about. Tests
    // count these entries to see how often a folder was searched.
    mutable std::vector<std::string> probes;

    std::string homePath() const override { return home; }
    std::vector<std::string> pathDirectories() const override { return path; }
    std::optional<std::string> applicationURL(const std::string& bundleID) const override
    {
        return lookup(appsByID, bundleID);
    }
    std::optional<std::string> applicationNamed(const std::string& appName) const override
    {
        return lookup(appsByName, appName);
    }
    bool fileExists(const std::string& p) const override
    {
        // Anything listed as a file, an executable or a folder exists, so a folder entry also
        // counts as present.
        return files.contains(p) || executables.contains(p) || folders.contains(p);
    }
    bool isExecutable(const std::string& p) const override
    {
        probes.push_back(p);
        return executables.contains(p);
    }
    std::vector<std::string> contentsOfDirectory(const std::string& p) const override
    {
        const auto it = folders.find(p);
        // An unknown folder lists as empty rather than failing.
        return it == folders.end() ? std::vector<std::string>{} : it->second;
    }
    std::set<std::string> runningApplications() const override { return running; }
    std::vector<std::string> processCommandLines() const override { return commandLines; }

private:
    static std::optional<std::string> lookup(const std::map<std::string, std::string>& map,
                                             const std::string& key)
    {
        const auto it = map.find(key);
        return it == map.end() ? std::nullopt : std::optional(it->second);
    }
};

// Desktop entry paths that the fakes hand back as application URLs.
const std::string claudeApp = "/usr/share/applications/claude-desktop.desktop";
const std::string codeApp = "/usr/share/applications/code.desktop";
const std::string cursorApp = "/usr/share/applications/cursor.desktop";

} // namespace

TEST(AgentDetector, DetectsFromEachSourceOfEvidence)
{
    struct Case {
        const char* name;
        AgentKind kind;
        std::function<void(FakeEnvironment&)> setUp;
        AgentDetection expected;
    };
    // The expected fields, in order, are installed, appURL, cliPath, evidence and iconURL. An
    // empty initializer means not installed, with nothing found.
    const std::vector<Case> cases{
        {"application wins over command, command still reported",
         AgentKind::claude,
         [](FakeEnvironment& e) {
             // The application wins: its path is both appURL and iconURL, and the evidence is the
             // entry's file name. The command found is still reported.
             e.appsByID["com.anthropic.claudefordesktop"] = claudeApp;
             e.executables.insert("/home/u/.local/bin/claude");
         },
         {true, claudeApp, "/home/u/.local/bin/claude", "claude-desktop.desktop", claudeApp}},
        {"application found by its name",
         AgentKind::zed,
         [](FakeEnvironment& e) { e.appsByName["Zed Preview.app"] = "/apps/zed-preview.desktop"; },
         {true, "/apps/zed-preview.desktop", std::nullopt, "zed-preview.desktop",
          "/apps/zed-preview.desktop"}},
        {"PATH folder comes before the system folders",
         AgentKind::codex,
         [](FakeEnvironment& e) {
             // A folder from PATH is searched before the system folders, so its copy wins. Command
             // evidence is the full path.
             e.path = {"/opt/tools/bin"};
             e.executables = {"/opt/tools/bin/codex", "/usr/local/bin/codex"};
         },
         {true, std::nullopt, "/opt/tools/bin/codex", "/opt/tools/bin/codex", std::nullopt}},
        {"a file that is not executable is no command",
         AgentKind::aider,
         [](FakeEnvironment& e) { e.files.insert("/usr/bin/aider"); },
         {}},
        {"configuration folder alone",
         AgentKind::codex,
         [](FakeEnvironment& e) { e.files.insert("/home/u/.codex"); },
         {true, std::nullopt, std::nullopt, "~/.codex", std::nullopt}},
        {"configuration folder that does not mean installed",
         AgentKind::cursor,
         [](FakeEnvironment& e) { e.files.insert("/home/u/.cursor"); },
         {}},
        {"command in an nvm version folder",
         AgentKind::gemini,
         [](FakeEnvironment& e) {
             // Version folders under ~/.nvm/versions/node are listed and each one's bin folder is
             // searched. The evidence is the full path, not shortened with "~" as configuration
             // folders are.
             e.folders["/home/u/.nvm/versions/node"] = {"v20.11.0"};
             e.executables.insert("/home/u/.nvm/versions/node/v20.11.0/bin/gemini");
         },
         {true, std::nullopt, "/home/u/.nvm/versions/node/v20.11.0/bin/gemini",
          "/home/u/.nvm/versions/node/v20.11.0/bin/gemini", std::nullopt}},
        {"extension folder matches ignoring case; icon from an editor by name",
         AgentKind::cline,
         [](FakeEnvironment& e) {
             // Extension folders match their prefix ignoring case. With no host known by
             // identifier, the icon comes from a host editor found by name.
             e.folders["/home/u/.windsurf/extensions"] = {"other.ext-1.0",
                                                          "RooVeterinaryInc.Roo-Cline-3.1.0"};
             e.appsByName["Cursor.app"] = cursorApp;
         },
         {true, std::nullopt, std::nullopt, "~/.windsurf/extensions/RooVeterinaryInc.Roo-Cline-3.1.0",
          cursorApp}},
        {"extension icon prefers an editor known by identifier",
         AgentKind::cline,
         [](FakeEnvironment& e) {
             // A host editor known by identifier is preferred for the icon over one known only by
             // name.
             e.folders["/home/u/.vscode/extensions"] = {"saoudrizwan.claude-dev"};
             e.appsByName["Cursor.app"] = cursorApp;
             e.appsByID["com.microsoft.VSCodeInsiders"] = codeApp;
         },
         {true, std::nullopt, std::nullopt, "~/.vscode/extensions/saoudrizwan.claude-dev", codeApp}},
        {"identifier followed by another letter is another extension",
         AgentKind::cline,
         [](FakeEnvironment& e) {
             // A letter right after the prefix makes a different extension's name, so nothing is
             // detected.
             e.folders["/home/u/.vscode/extensions"] = {"rooveterinaryinc.roo-clinex-1.0"};
         },
         {}},
        {"not installed reports no icon even when an editor exists",
         AgentKind::cline,
         [](FakeEnvironment& e) { e.appsByID["com.microsoft.VSCode"] = codeApp; },
         {}},
        {"home folder ending in a slash joins without doubling",
         AgentKind::aider,
         [](FakeEnvironment& e) {
             // A trailing slash on home must not double when a relative name is joined to it.
             e.home = "/home/u/";
             e.files.insert("/home/u/.aider.conf.yml");
         },
         {true, std::nullopt, std::nullopt, "~/.aider.conf.yml", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEnvironment environment;
        c.setUp(environment);
        const AgentDetection found = AgentDetector::detect(spec(c.kind), environment);
        // Fields are compared one by one, so a failure names the field that differs.
        EXPECT_EQ(found.installed, c.expected.installed);
        EXPECT_EQ(found.appURL, c.expected.appURL);
        EXPECT_EQ(found.cliPath, c.expected.cliPath);
        EXPECT_EQ(found.evidence, c.expected.evidence);
        EXPECT_EQ(found.iconURL, c.expected.iconURL);
    }
}

TEST(AgentDetector, SearchesEachCommandFolderOnce)
{
    FakeEnvironment environment;
    // /usr/local/bin appears twice and there is an empty piece. Each folder is still probed once,
    // PATH folders first, and the empty piece is skipped rather than read as the root.
    environment.path = {"/usr/local/bin", "", "/home/u/.local/bin", "/usr/local/bin"};
    EXPECT_FALSE(AgentDetector::detect(spec(AgentKind::aider), environment).installed);
    EXPECT_EQ(std::count(environment.probes.begin(), environment.probes.end(), "/usr/local/bin/aider"), 1);
    EXPECT_EQ(std::count(environment.probes.begin(), environment.probes.end(), "/home/u/.local/bin/aider"),
              1);
    EXPECT_EQ(environment.probes.front(), "/usr/local/bin/aider") << "PATH order first";
    EXPECT_EQ(std::count(environment.probes.begin(), environment.probes.end(), "/aider"), 0)
        << "an empty PATH piece is no folder";
}

TEST(AgentDetector, RecognisesRunningAgents)
{
    struct Case {
        const char* name;
        AgentKind kind;
        std::function<void(FakeEnvironment&)> setUp;
        bool running;
    };
    // Builds a setUp that only installs the given command lines. The list is captured by value so
    // it outlives the call.
    auto lines = [](std::vector<std::string> l) { return [l](FakeEnvironment& e) { e.commandLines = l; }; };
    // Command lines are split on runs of spaces, and the program's base name must match exactly,
    // case included. After an interpreter such as npx, uv, python or node, later words are checked
    // too, skipping options and sub-commands, and a script counts by its name without extension.
    // Only the first few words are looked at. Applications count as running when their URL is in
    // runningApplications(), and the extension-only row counts only through a running host editor.
    const std::vector<Case> cases{
        {"program with options", AgentKind::claude, lines({"/usr/bin/bash", "claude --resume 42"}), true},
        {"npx and the agent", AgentKind::gemini, lines({"npx gemini"}), true},
        {"uv, a sub-command and the agent", AgentKind::aider, lines({"uv run aider --model x"}), true},
        {"versioned python, an option and the agent", AgentKind::aider,
         lines({"/usr/bin/python3.12 -m aider"}), true},
        {"node and a script path", AgentKind::codex, lines({"node /usr/lib/node_modules/codex/bin/codex.js"}),
         true},
        {"repeated spaces do not count as words", AgentKind::codex, lines({"  node    codex.mjs"}), true},
        {"fifth word is an argument, not the program", AgentKind::codex, lines({"node a b c codex"}), false},
        {"agent name after a non-interpreter is an argument", AgentKind::codex, lines({"vim codex.js"}),
         false},
        {"case matters for process names", AgentKind::claude, lines({"/opt/Claude/Claude --type=renderer"}),
         false},
        {"application running by identifier", AgentKind::claude,
         [](FakeEnvironment& e) {
             // The command line alone does not match because of case. The running application URL
             // is what makes this case true.
             e.commandLines = {"/opt/Claude/Claude"};
             e.appsByID["com.anthropic.claudefordesktop"] = claudeApp;
             e.running = {claudeApp};
         },
         true},
        {"installed application not running", AgentKind::vscode,
         [](FakeEnvironment& e) { e.appsByName["Visual Studio Code.app"] = codeApp; }, false},
        {"extension host by identifier", AgentKind::cline,
         [](FakeEnvironment& e) {
             e.appsByID["com.microsoft.VSCodeInsiders"] = codeApp;
             e.running = {codeApp};
         },
         true},
        {"extension host by editor name", AgentKind::cline,
         [](FakeEnvironment& e) {
             e.appsByName["Windsurf.app"] = "/apps/windsurf.desktop";
             e.running = {"/apps/windsurf.desktop"};
         },
         true},
        {"extension without a running host", AgentKind::cline,
         [](FakeEnvironment& e) {
             e.appsByName["Cursor.app"] = cursorApp;
             // The command line names the agent, yet without a running host the extension-only row
             // is not running.
             e.commandLines = {"node cline"};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEnvironment environment;
        c.setUp(environment);
        EXPECT_EQ(AgentDetector::isRunning(spec(c.kind), environment), c.running);
    }
}

namespace {

// Creates any missing parent folders, writes the text and then sets the mode, where 0644 leaves
// the execute bit off. The ofstream is a temporary, so the file is closed before chmod runs.
void writeFile(const std::filesystem::path& path, const std::string& text, mode_t mode = 0644)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

} // namespace

// The user application folder is listed before the system one, so a user entry with the same id
// overrides the system entry.
TEST(SystemAgentEnvironment, ReadsDesktopEntriesAndProcesses)
{
    test::TempDir root;
    const auto user = root / "home/.local/share/applications";
    const auto system = root / "usr/share/applications";
    // Only the [Desktop Entry] group is read, so the translated name and the action group's Name
    // are ignored.
    writeFile(system / "code.desktop", "[Desktop Entry]\nType=Application\nName=Visual Studio Code\n"
                                       "Name[de]=Ignored\nExec=/usr/share/code/code --unity-launch %F\n"
                                       "[Desktop Action new-window]\nName=New Empty Window\n");
    writeFile(system / "dev.zed.Zed.desktop",
              "[Desktop Entry]\nType=Application\nName=Zed\nExec=/usr/bin/flatpak run dev.zed.Zed\n");
    writeFile(system / "windsurf.desktop", "[Desktop Entry]\nType=Application\nName=Windsurf\n"
                                           "TryExec=/nonexistent/windsurf\nExec=windsurf\n");
    writeFile(system / "cursor.desktop", "[Desktop Entry]\nType=Application\nName=Cursor\nExec=cursor\n");
    // Same id as the system cursor.desktop, and Hidden=true hides it.
    writeFile(user / "cursor.desktop", "[Desktop Entry]\nHidden=true\n");
    // Because it sits in a subfolder, this entry's id is "tools-claude". Its Exec runs env with a
    // variable before the quoted program.
    writeFile(user / "tools/claude.desktop", "[Desktop Entry]\nType=Application\nName=Claude\nExec=env "
                                             "LANG=C \"/opt/My Claude/claude-desktop\"\n");
    writeFile(root / "home/.local/bin/claude", "#!/bin/sh\n", 0755);
    writeFile(root / "home/.local/bin/codex", "#!/bin/sh\n", 0644);

    const auto proc = root / "proc";
    // The s suffix makes a std::string, so the embedded NUL separators between arguments survive.
    writeFile(proc / "100/cmdline", "/usr/share/code/code\0--type=zygote\0"s);
    // The exe link names the same program as code.desktop's Exec line.
    std::filesystem::create_symlink("/usr/share/code/code", proc / "100/exe");
    writeFile(proc / "200/cmdline", "node\0/home/u/.npm-global/bin/gemini\0"s);
    writeFile(proc / "300/cmdline", "");                         // a kernel thread
    writeFile(proc / "400/cmdline", "claude-desktop-helper\0"s); // exe unreadable
    // A non-numeric name under proc is not a process and must be skipped.
    writeFile(proc / "meminfo", "not a process");

    // These Locations point home, the application folders and proc into the temporary tree.
    SystemAgentEnvironment::Locations locations;
    locations.home = (root / "home").string();
    locations.applicationFolders = {user.string(), system.string()};
    locations.procRoot = proc.string();
    const SystemAgentEnvironment environment(locations);

    const std::string codePath = (system / "code.desktop").string();
    EXPECT_EQ(environment.applicationNamed("Visual Studio Code.app"), codePath);
    // Names also match with or without the ".app" suffix.
    EXPECT_EQ(environment.applicationNamed("visual studio code"), codePath) << "names compare ignoring case";
    EXPECT_EQ(environment.applicationNamed("Ignored.app"), std::nullopt)
        << "translated names are not compared";
    // Desktop ids compare ignoring case as well.
    EXPECT_EQ(environment.applicationURL("DEV.ZED.ZED"), (system / "dev.zed.Zed.desktop").string());
    EXPECT_EQ(environment.applicationURL("tools-claude"), (user / "tools/claude.desktop").string())
        << "subfolders give dash-joined ids";
    EXPECT_EQ(environment.applicationNamed("Windsurf.app"), std::nullopt)
        << "TryExec names a missing program";
    EXPECT_EQ(environment.applicationNamed("Cursor.app"), std::nullopt) << "hidden by the user's entry";

    // Only code.desktop counts as running. The zed entry's Exec runs flatpak, and process 400 only
    // shares a prefix with an entry's program.
    EXPECT_EQ(environment.runningApplications(), std::set<std::string>{codePath})
        << "flatpak entries and argv[0] prefixes do not match";
    std::vector<std::string> lines = environment.processCommandLines();
    // Sorted so the comparison does not depend on the order in which processes are read.
    std::sort(lines.begin(), lines.end());
    // Arguments are rejoined with single spaces, and the empty kernel-thread line is dropped.
    EXPECT_EQ(lines, (std::vector<std::string>{"/usr/share/code/code --type=zygote", "claude-desktop-helper",
                                               "node /home/u/.npm-global/bin/gemini"}));

    // The running editor covers itself and the extension-only row, and process 200's node script
    // covers the third kind.
    EXPECT_TRUE(AgentDetector::isRunning(spec(AgentKind::vscode), environment));
    EXPECT_TRUE(AgentDetector::isRunning(spec(AgentKind::cline), environment));
    EXPECT_TRUE(AgentDetector::isRunning(spec(AgentKind::gemini), environment));
    EXPECT_FALSE(AgentDetector::isRunning(spec(AgentKind::zed), environment));

    // The entry in the user subfolder is the application, with its file name as evidence, and the
    // script in home's .local/bin is the command.
    const AgentDetection claude = AgentDetector::detect(spec(AgentKind::claude), environment);
    EXPECT_EQ(claude.appURL, (user / "tools/claude.desktop").string());
    EXPECT_EQ(claude.evidence, "claude.desktop");
    EXPECT_EQ(claude.cliPath, (root / "home/.local/bin/claude").string());
    EXPECT_FALSE(AgentDetector::isRunning(spec(AgentKind::claude), environment))
        << "a helper whose name only begins like the program";
    const AgentDetection codex = AgentDetector::detect(spec(AgentKind::codex), environment);
    // This command was written with mode 0644.
    EXPECT_FALSE(codex.installed) << "a command without the execute bit";

    // Without reading processes: the same applications, nothing running.
    locations.readProcesses = false;
    const SystemAgentEnvironment still(locations);
    EXPECT_EQ(still.applicationNamed("Visual Studio Code.app"), codePath);
    EXPECT_TRUE(still.runningApplications().empty());
    EXPECT_TRUE(still.processCommandLines().empty());
    EXPECT_FALSE(AgentDetector::isRunning(spec(AgentKind::vscode), still));
}

TEST(DesktopEntry, ReadsTheMainGroupAndItsCommand)
{
    // Comment lines are skipped and only the main group is read. Spaces around keys and values are
    // trimmed, and localized keys and other groups' keys are ignored.
    const DesktopEntry entry = DesktopEntries::parse("# comment\n[Desktop Entry]\nName=Code\nName[de]=Kode\n"
                                                   "Icon = vscode \nExec=/usr/bin/code --new-window %F\n"
                                                   "[Desktop Action new]\nIcon=other\n");
    EXPECT_EQ(entry.name, "Code");
    EXPECT_EQ(entry.icon, "vscode");
    // expandExec splits words and honours quotes. It drops field codes such as %F and %u, so
    // "--x=%u" leaves "--x=", turns %% into %, and gives no words for an empty line.
    const std::pair<const char*, std::vector<std::string>> commands[] = {
        {"/usr/bin/code --new-window %F", {"/usr/bin/code", "--new-window"}},
        {"\"/opt/My App/run\" --x=%u", {"/opt/My App/run", "--x="}},
        {"printf 100%%", {"printf", "100%"}},
        {"", {}},
    };
    for (const auto& [exec, words] : commands)
        EXPECT_EQ(DesktopEntries::expandExec(exec, entry).arguments, words) << exec;
}

TEST(SystemAgentEnvironment, PathFoldersAndExecutables)
{
    test::TempDir dir;
    {
        // ScopedEnv sets PATH for this block only. Empty pieces produce no folder.
        test::ScopedEnv path("PATH", "::/usr/local/bin::/usr/bin:");
        EXPECT_EQ(SystemAgentEnvironment::currentLocations().path,
                  (std::vector<std::string>{"/usr/local/bin", "/usr/bin"}))
            << "doubled, leading and trailing colons give no folder";
    }
    writeFile(dir / "tool", "#!/bin/sh\n", 0755);
    std::filesystem::create_directory(dir / "folder");
    ::chmod((dir / "folder").c_str(), 0755);
    SystemAgentEnvironment::Locations locations;
    locations.home = dir.path().string();
    locations.readProcesses = false;
    const SystemAgentEnvironment environment(locations);
    EXPECT_TRUE(environment.isExecutable((dir / "tool").string()));
    // A folder with execute permission is not an executable, though it does exist.
    EXPECT_FALSE(environment.isExecutable((dir / "folder").string())) << "a searchable folder is no program";
    EXPECT_TRUE(environment.fileExists((dir / "folder").string()));
}
