/*
 * Finds the window an agent session or a program shows under, from a process table and a window
 * list it is handed. runs() decides whether a process is one of the named programs, by its program
 * name or by the first words of its command line. windowFor() splits the processes of one user and
 * folder into agents and others, and walks each one's lineage up to the first process that owns a
 * window. windowOfProgram() does the same walk for the processes of one program. Each call gathers
 * the window owners once, into a map from pid to window id.
 */
#include "Modules/Agents/TerminalFinder.h"

#include <CorvelCore/AgentDetector.h>

#include <algorithm>
#include <map>

namespace TerminalFinder {

namespace {

std::string baseName(std::string_view path)
{
    // Everything after the last slash; a path with no slash comes back whole, and one that ends in
    // a slash gives an empty name.
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The first window owned by a process of the lineage, walking up from `pid`.
std::optional<quint32> windowAbove(qint64 pid, const ProcessTable& table,
                                   const std::multimap<qint64, quint32>& owners, qint64 excluded)
{
    // Reaching `excluded` stops the walk with none, so neither that process nor any process above
    // it can give the window.
    for (qint64 ancestor : table.lineage(pid)) {
        if (ancestor == excluded)
            return std::nullopt;
        // When a pid owns several windows, only one of them is taken.
        if (const auto it = owners.find(ancestor); it != owners.end())
            return it->second;
    }
    return std::nullopt;
}

std::multimap<qint64, quint32> ownersOf(const std::vector<WindowActivation::Window>& windows)
{
    std::multimap<qint64, quint32> owners;
    for (const WindowActivation::Window& window : windows) {
        // Windows whose owner is unknown (pid 0 or less) are left out, so no process is ever
        // matched to them.
        if (window.pid > 0)
            owners.emplace(window.pid, window.id);
    }
    return owners;
}

} // namespace

bool runs(const ProcessTable::Process& process, const std::vector<std::string>& names)
{
    if (contains(names, process.program))
        return true;
    // The words of the command line: a script's interpreter comes first.
    std::vector<std::string> words;
    std::size_t start = 0;
    const std::string& line = process.commandLine;
    // At most three words are split off, at each single space, so two spaces in a row give an
    // empty word; "node /usr/bin/claude --x" gives node, /usr/bin/claude and --x.
    while (start < line.size() && words.size() < 3) {
        const std::size_t end = line.find(' ', start);
        // When no space follows, the rest of the line is the last word.
        words.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (words.empty())
        return false;
    // The first word's base name catches a program started by its path under a process name of its
    // own.
    if (contains(names, baseName(words[0])))
        return true;
    const auto& interpreters = corvel::AgentDetector::interpreterNames;
    const std::string first = baseName(words[0]);
    // The process counts as interpreted when either its first word or its own program is a known
    // interpreter; then the second word's base name is checked, so after node,
    // /usr/lib/node_modules/.bin/claude is matched as claude.
    const bool interpreted =
        std::find(interpreters.begin(), interpreters.end(), first) != interpreters.end() ||
        std::find(interpreters.begin(), interpreters.end(), process.program) != interpreters.end();
    return interpreted && words.size() > 1 && contains(names, baseName(words[1]));
}

std::vector<std::string> agentNames(corvel::AgentKind kind)
{
    const corvel::AgentSpec& row = corvel::spec(kind);
    // The process names come first; a CLI name is appended only when it is not in the list yet.
    std::vector<std::string> names = row.processNames;
    for (const std::string& cli : row.cliNames) {
        if (!contains(names, cli))
            names.push_back(cli);
    }
    return names;
}

std::optional<quint32> windowFor(const std::string& cwd, const std::vector<std::string>& names,
                                 const ProcessTable& table,
                                 const std::vector<WindowActivation::Window>& windows, unsigned uid,
                                 qint64 excluded)
{
    // With no folder or no windows there is no answer, and the table is not scanned.
    if (cwd.empty() || windows.empty())
        return std::nullopt;
    std::vector<const ProcessTable::Process*> agents;
    std::vector<const ProcessTable::Process*> others;
    for (const ProcessTable::Process& process : table.processes()) {
        // Only processes of that user in exactly that folder count, and the excluded process
        // itself is never a candidate.
        if (process.uid != uid || process.cwd != cwd || process.pid == excluded)
            continue;
        (runs(process, names) ? agents : others).push_back(&process);
    }
    const auto owners = ownersOf(windows);
    // Every agent process is tried before any other; each group is taken in reverse of the table's
    // order, from its last entry back.
    for (const auto* group : {&agents, &others}) {
        for (auto it = group->rbegin(); it != group->rend(); ++it) {
            if (const std::optional<quint32> window = windowAbove((*it)->pid, table, owners, excluded))
                return window;
        }
    }
    return std::nullopt;
}

std::optional<quint32> windowOfProgram(const std::string& program, const ProcessTable& table,
                                       const std::vector<WindowActivation::Window>& windows, unsigned uid,
                                       qint64 excluded)
{
    // An empty program name never matches.
    if (program.empty())
        return std::nullopt;
    const auto owners = ownersOf(windows);
    // The first process in the table's order with a window above it wins; windowAbove still gives
    // none once its walk reaches `excluded`.
    for (const ProcessTable::Process& process : table.processes()) {
        if (process.uid != uid || process.program != program)
            continue;
        if (const std::optional<quint32> window = windowAbove(process.pid, table, owners, excluded))
            return window;
    }
    return std::nullopt;
}

} // namespace TerminalFinder
