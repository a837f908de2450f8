/*
 * Builds a snapshot of the processes under a proc file system and answers lookups on it. read
 * walks the numeric entries of procRoot and gathers, for each one, the parent from stat, the
 * arguments from cmdline, the owner from the directory, the program from the exe link (else
 * argv[0]) and the working directory from cwd. It skips entries that cannot be parsed or read. The
 * constructor sorts by pid so that find can binary-search, and lineage follows parent links
 * through find.
 */
#include "Platform/ProcessTable.h"

#include <CorvelCore/AtomicFile.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Longer command lines are cut to this many bytes before the arguments are joined.
constexpr std::size_t maxCommandLineBytes = 64 * 1024;

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<qint64> number(const std::string& text)
{
    // Only plain decimal digits count, so "self" or "12a" give none. A value too large for long
    // long makes stoll throw, which also gives none.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    try {
        return std::stoll(text);
    } catch (...) {
        return std::nullopt;
    }
}

// The parent from /proc/<pid>/stat: the fourth field, read after the last
// ")" since the command name in brackets may hold spaces and brackets.
std::optional<qint64> parentFromStat(const std::string& stat)
{
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // Skip the spaces after ")" to reach the state letter; the parent field starts after the next
    // space. For "42 (my prog) S 7 42 ...", at lands on "S", then on the space before "7", which
    // yields 7.
    std::size_t at = stat.find_first_not_of(' ', close + 1);
    at = stat.find(' ', at); // the state letter
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t start = at + 1;
    const std::size_t end = stat.find(' ', start);
    return number(stat.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

} // namespace

ProcessTable ProcessTable::read(const std::string& procRoot)
{
    std::vector<Process> processes;
    std::error_code error;
    // Iteration stops at the first error, so an unreadable procRoot yields an empty table instead
    // of throwing.
    for (fs::directory_iterator it(procRoot, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::optional<qint64> pid = number(it->path().filename().string());
        if (!pid)
            continue;
        std::string stat;
        std::string raw;
        if (corvel::AtomicFile::read(it->path() / "stat", stat) ||
            corvel::AtomicFile::read(it->path() / "cmdline", raw))
            continue; // gone meanwhile
        const std::optional<qint64> parent = parentFromStat(stat);
        if (!parent || raw.empty())
            continue; // a kernel thread has no command line
        Process process;
        process.pid = *pid;
        process.parent = *parent;
        struct stat owner {};
        // The owner is the owner of the /proc/<pid> directory; if stat fails, uid stays 0.
        if (::stat(it->path().c_str(), &owner) == 0)
            process.uid = owner.st_uid;
        if (raw.size() > maxCommandLineBytes)
            raw.resize(maxCommandLineBytes);
        // Trailing NULs are stripped so that the joined line has no trailing space. For example,
        // "python3\0app.py\0" becomes "python3 app.py" with program "python3".
        while (!raw.empty() && raw.back() == '\0')
            raw.pop_back();
        // The base name of argv[0] is the fallback; it is replaced below whenever the exe link can
        // be read.
        process.program = baseName(raw.substr(0, raw.find('\0')));
        std::replace(raw.begin(), raw.end(), '\0', ' ');
        process.commandLine = std::move(raw);
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(it->path() / "exe", linkError);
        if (!linkError) {
            std::string name = exe.filename().string();
            constexpr std::string_view deleted = " (deleted)";
            // The link to a replaced or removed executable ends in " (deleted)"; that suffix is
            // cut so the name matches the file.
            if (name.ends_with(deleted))
                name.erase(name.size() - deleted.size());
            process.program = name;
        }
        // linkError is reused; read_symlink sets or clears it on each call, so the exe result does
        // not carry over.
        const fs::path cwd = fs::read_symlink(it->path() / "cwd", linkError);
        if (!linkError)
            process.cwd = cwd.string();
        processes.push_back(std::move(process));
    }
    return ProcessTable(std::move(processes));
}

ProcessTable::ProcessTable(std::vector<Process> processes) : m_processes(std::move(processes))
{
    // Sorting by pid is what find's lower_bound relies on.
    std::sort(m_processes.begin(), m_processes.end(),
              [](const Process& a, const Process& b) { return a.pid < b.pid; });
}

std::optional<ProcessTable::Process> ProcessTable::find(qint64 pid) const
{
    const auto it = std::lower_bound(m_processes.begin(), m_processes.end(), pid,
                                     [](const Process& p, qint64 wanted) { return p.pid < wanted; });
    // lower_bound gives the first entry whose pid is not less than the one wanted; a different pid
    // there means the process is absent.
    if (it == m_processes.end() || it->pid != pid)
        return std::nullopt;
    return *it;
}

std::vector<qint64> ProcessTable::lineage(qint64 pid) const
{
    std::vector<qint64> chain;
    std::set<qint64> seen;
    // The walk stops at a pid missing from the table, such as the parent 0 of the first process,
    // or at a repeated pid, so a parent loop cannot run forever. For example, 300 → 120 → 1 gives
    // {300, 120, 1}.
    for (std::optional<Process> p = find(pid); p && seen.insert(p->pid).second; p = find(p->parent))
        chain.push_back(p->pid);
    return chain;
}
