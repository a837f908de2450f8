// Which window a session runs under, over fixed process tables, and the
// process table read from a /proc tree made for the test.
#include "TempDir.h"

#include "Modules/Agents/TerminalFinder.h"

#include <gtest/gtest.h>

#include <fstream>

using corvel::AgentKind;
using P = ProcessTable::Process;
using W = WindowActivation::Window;

namespace {

// The user id standing for this user; rows with uid 0 act as another user's processes.
constexpr unsigned me = 1000;

// Two terminals, each with a shell; an editor window; the agent in the second terminal.
ProcessTable desktop()
{
    // Rows give pid, parent pid, user id, working folder, program name and command line.
    return ProcessTable({
        {1, 0, 0, "/", "systemd", "/sbin/init"},
        {100, 1, me, "/home/me", "xterm", "xterm"},
        {101, 100, me, "/home/me/shop", "bash", "bash"},
        {200, 1, me, "/home/me", "gnome-terminal-server", "/usr/libexec/gnome-terminal-server"},
        {201, 200, me, "/home/me/api", "bash", "bash"},
        {202, 201, me, "/home/me/api", "node", "node /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"},
        {300, 1, me, "/home/me/api", "code", "/usr/share/code/code ."},
        {400, 1, 0, "/home/me/api", "sshd", "sshd: me"},
        {500, 1, me, "/home/me/api", "quelby", "quelby"},
    });
}

// Each window pairs an id with its owner's pid: 11 is xterm's, 22 the second terminal's, 33 the
// editor's, and 55 belongs to pid 500, which the calls below pass as this app's own pid.
const std::vector<W> windows{{11, 100}, {22, 200}, {33, 300}, {55, 500}};

} // namespace

TEST(TerminalFinder, RunsTheAgentDirectlyOrThroughAnInterpreter)
{
    const std::vector<std::string> claude = TerminalFinder::agentNames(AgentKind::claude);
    struct Row {
        P process;
        bool runs;
    };
    // A match needs the whole program name, or an interpreter's script whose file name is an agent
    // name. A different script name, a name that only appears inside a `-c` string, and a longer
    // name with the agent's as a prefix do not match.
    const Row rows[] = {
        {{1, 0, me, "", "claude", "claude --resume"}, true},
        {{1, 0, me, "", "node", "node /home/me/.npm-global/bin/claude"}, true},
        {{1, 0, me, "", "bun", "/usr/bin/bun /opt/claude"}, true},
        {{1, 0, me, "", "node", "node /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"}, false},
        {{1, 0, me, "", "bash", "bash -c claude"}, false},
        {{1, 0, me, "", "claude-helper", "claude-helper"}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TerminalFinder::runs(row.process, claude), row.runs) << row.process.commandLine;
}

TEST(TerminalFinder, TheSessionsFolderLeadsToItsTerminal)
{
    const ProcessTable table = desktop();
    const auto claude = TerminalFinder::agentNames(AgentKind::claude);
    struct Row {
        const char* name;
        std::string cwd;
        std::vector<W> windows;
        std::optional<quint32> window;
    };
    const Row rows[] = {
        {"the shell's terminal", "/home/me/shop", windows, 11},
        // The editor and the terminal both work in the folder; the newest
        // process there (the editor) wins when nothing runs the agent...
        {"newest first without the agent", "/home/me/api", windows, 33},
        // ...and a process whose tree reaches no window is passed over.
        {"no window above", "/home/me/api", {{22, 200}}, 22},
        {"nothing in that folder", "/home/me/elsewhere", windows, std::nullopt},
        {"no folder", "", windows, std::nullopt},
        {"windows that name no process", "/home/me/shop", {{11, 0}}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // For /home/me/api with no matching agent, the candidates are 201, 202 and 300; 400 is
        // another user's and 500 is the app itself. 300 wins and maps to window 33. When only
        // window 22 exists, 300 reaches no window, and the walk from 202 up through 201 to 200
        // gives 22.
        EXPECT_EQ(TerminalFinder::windowFor(row.cwd, {"gemini"}, table, row.windows, me, 500), row.window);
    }

    // With the agent's names, the process that runs the agent decides.
    ProcessTable withAgent({
        {1, 0, 0, "/", "systemd", "/sbin/init"},
        {200, 1, me, "/home/me", "gnome-terminal-server", "gnome-terminal-server"},
        {201, 200, me, "/home/me/api", "bash", "bash"},
        {202, 201, me, "/home/me/api", "claude", "claude"},
        {300, 1, me, "/home/me/api", "code", "code ."},
    });
    // Here 202 runs the agent, so its lineage 202, 201, 200 gives window 22, even though the
    // editor (300) is newer.
    EXPECT_EQ(TerminalFinder::windowFor("/home/me/api", claude, withAgent, windows, me, 500), 22u);
    // Other users' processes and this app's own window never count.
    EXPECT_EQ(TerminalFinder::windowFor("/home/me/api", {"sshd"}, table, {{77, 400}}, me, 500), std::nullopt);
    EXPECT_EQ(TerminalFinder::windowFor("/home/me/api", {"quelby"}, table, {{55, 500}}, me, 500),
              std::nullopt);

    // "bash" is found as pid 101, which has no window; its parent 100 owns window 11.
    EXPECT_EQ(TerminalFinder::windowOfProgram("code", table, windows, me, 500), 33u);
    EXPECT_EQ(TerminalFinder::windowOfProgram("bash", table, windows, me, 500), 11u) << "through its parent";
    EXPECT_EQ(TerminalFinder::windowOfProgram("", table, windows, me, 500), std::nullopt);
}

TEST(ProcessTable, ReadsProcFilesAndWalksParents)
{
    corvel::test::TempDir proc;
    const auto write = [&](const std::string& path, const std::string& content) {
        std::filesystem::create_directories((proc / path).parent_path());
        std::ofstream(proc / path) << content;
    };
    using namespace std::string_literals;
    // The stat format is pid, command in parentheses, state, then the parent pid.
    write("1/stat", "1 (init) S 0 1 1 0");
    // cmdline arguments are separated by NUL bytes, kept here by the std::string literal; the
    // table joins them with spaces.
    write("1/cmdline", "/sbin/init\0splash\0"s);
    // A command name holding spaces and parentheses must still leave the parent pid at 1, as the
    // check on pid 42 shows.
    write("42/stat", "42 (my (odd) name) S 1 42 42 0");
    write("42/cmdline", "/usr/bin/xterm\0-e\0sh\0"s);
    std::filesystem::create_symlink("/home/me", proc / "42/cwd");
    write("43/stat", "43 (sh) S 42 42 42 0");
    write("43/cmdline", "sh\0"s);
    // With a readable exe link the program becomes "dash"; pid 42 has none, so its program comes
    // from the first command-line word, "/usr/bin/xterm".
    std::filesystem::create_symlink("/usr/bin/dash", proc / "43/exe");
    // 44 and 45 name each other as parent, a loop the lineage walk has to stop.
    write("44/stat", "44 (loop) S 45 1 1 0");
    write("44/cmdline", "loop\0"s);
    write("45/stat", "45 (loop) S 44 1 1 0");
    write("45/cmdline", "loop\0"s);
    // An empty cmdline marks a kernel thread, which is left out of the table.
    write("2/stat", "2 (kthreadd) S 0 0 0 0");
    write("2/cmdline", "");
    write("self/stat", "not a process");

    const ProcessTable table = ProcessTable::read(proc.path().string());
    std::vector<qint64> pids;
    for (const auto& p : table.processes())
        pids.push_back(p.pid);
    EXPECT_EQ(pids, (std::vector<qint64>{1, 42, 43, 44, 45}))
        << "kernel threads and other names are left out";
    const auto xterm = table.find(42);
    ASSERT_TRUE(xterm);
    EXPECT_EQ(xterm->parent, 1);
    EXPECT_EQ(xterm->program, "xterm");
    EXPECT_EQ(xterm->commandLine, "/usr/bin/xterm -e sh");
    EXPECT_EQ(xterm->cwd, "/home/me");
    EXPECT_EQ(table.find(43)->program, "dash") << "the executable's name when it can be read";
    EXPECT_EQ(table.lineage(43), (std::vector<qint64>{43, 42, 1}));
    // The walk 44, 45 would go back to 44 and stops there instead.
    EXPECT_EQ(table.lineage(44), (std::vector<qint64>{44, 45})) << "a loop ends the walk";
    EXPECT_EQ(table.lineage(99), std::vector<qint64>{});
}
