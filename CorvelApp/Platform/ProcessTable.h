#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

// The processes of the machine as /proc shows them, read once: for finding
// the window a process runs under. Reading takes a moment (a file or two per
// process), so it is done off the GUI thread.
class ProcessTable {
public:
    struct Process {
        qint64 pid = 0;
        qint64 parent = 0;
        unsigned uid = 0;
        std::string cwd;         // empty when not readable (another user's process)
        std::string program;     // the base name of the executable, else of argv[0]
        std::string commandLine; // the arguments joined by spaces

        friend bool operator==(const Process&, const Process&) = default;
    };

    // Every process under `procRoot` (kernel threads and vanished ones left out).
    static ProcessTable read(const std::string& procRoot = "/proc");
    explicit ProcessTable(std::vector<Process> processes = {});

    const std::vector<Process>& processes() const { return m_processes; }
    std::optional<Process> find(qint64 pid) const;
    // `pid` and then its parents, up to the first process (a loop ends the walk).
    std::vector<qint64> lineage(qint64 pid) const;

private:
    std::vector<Process> m_processes;
};
