#pragma once

#include <QString>

#include <string>
#include <vector>

// The launch option's timed script of panel commands: entries
// "command@seconds", each fired that many seconds after the panel is made.
namespace TriggerScript {

// A delay beyond this many seconds is refused with its entry.
inline constexpr double maxDelay = 7 * 24 * 3600.0;

struct Entry {
    QString command;
    double delay = 0;
    bool operator==(const Entry&) const = default;
};

// The entries with one "@" (empty pieces dropped) and a finite, non-negative
// decimal delay of at most maxDelay; every other entry is skipped.
std::vector<Entry> parse(const std::vector<std::string>& triggers);

// A command split at its first ":" into a name and an argument ("" without one).
struct Command {
    QString name;
    QString argument;
    bool operator==(const Command&) const = default;
};
Command split(const QString& command);

} // namespace TriggerScript
