/*
 * Turns launch-option strings of "command@seconds" into timed entries, dropping any that do not
 * parse, and splits a command into name and argument. `parse` splits each string at '@', keeps
 * exactly two non-empty pieces, and reads the delay with `decimal`.
 */
#include "Panel/TriggerScript.h"

#include <QStringList>

#include <optional>

#include <charconv>
#include <cmath>

namespace TriggerScript {

namespace {

std::optional<double> decimal(const std::string& text)
{
    double value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars rejects a leading '+', so it is skipped here: "+2.5" gives 2.5.
    if (first != last && *first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // Empty text, a parse error or trailing characters all fail: "2s" gives none.
    if (first == last || ec != std::errc() || ptr != last)
        return std::nullopt;
    return value;
}

} // namespace

std::vector<Entry> parse(const std::vector<std::string>& triggers)
{
    std::vector<Entry> entries;
    for (const std::string& trigger : triggers) {
        std::vector<std::string> pieces;
        std::size_t start = 0;
        // `<=` lets the loop take the piece after the last '@'; empty pieces are dropped, so
        // "a@@5" still gives "a" and "5".
        while (start <= trigger.size()) {
            std::size_t end = trigger.find('@', start);
            if (end == std::string::npos)
                end = trigger.size();
            if (end > start)
                pieces.push_back(trigger.substr(start, end - start));
            start = end + 1;
        }
        // "a@b@5" has three pieces and "a" has one; both are skipped.
        if (pieces.size() != 2)
            continue;
        const std::optional<double> delay = decimal(pieces[1]);
        // Negative, infinite or huge delays cannot be waited for; such entries go.
        if (!delay || !std::isfinite(*delay) || *delay < 0 || *delay > maxDelay)
            continue;
        entries.push_back({QString::fromStdString(pieces[0]), *delay});
    }
    return entries;
}

Command split(const QString& command)
{
    const qsizetype colon = command.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {command, QString()};
    // Only the first colon splits: "open:hub:x" gives "open" and "hub:x".
    return {command.left(colon), command.mid(colon + 1)};
}

} // namespace TriggerScript
