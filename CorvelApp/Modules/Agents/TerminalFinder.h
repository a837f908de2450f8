#pragma once

#include "Platform/ProcessTable.h"
#include "Platform/WindowActivation.h"

#include <CorvelCore/AgentRegistry.h>

#include <optional>
#include <string>
#include <vector>

// Which window an agent session runs under: the rules, over a process table
// and a window list read beforehand, so they run without the system.
namespace TerminalFinder {

// Whether a command line runs one of `names`, directly or through a script
// interpreter ("node /usr/lib/node_modules/.bin/claude").
bool runs(const ProcessTable::Process& process, const std::vector<std::string>& names);

// The program names an agent of that kind runs as.
std::vector<std::string> agentNames(corvel::AgentKind kind);

// The window a session's terminal or editor shows: among the processes of
// user `uid` whose working folder is `cwd`, those that run the agent first
// (newest first within each group), the first whose process or a parent of
// it owns a window. Windows of `excluded` (this app) never count.
std::optional<quint32> windowFor(const std::string& cwd, const std::vector<std::string>& names,
                                 const ProcessTable& table,
                                 const std::vector<WindowActivation::Window>& windows, unsigned uid,
                                 qint64 excluded);

// The window of a running program: a process of user `uid` whose program is
// `program`, or one of its parents, owns it.
std::optional<quint32> windowOfProgram(const std::string& program, const ProcessTable& table,
                                       const std::vector<WindowActivation::Window>& windows, unsigned uid,
                                       qint64 excluded);

} // namespace TerminalFinder
