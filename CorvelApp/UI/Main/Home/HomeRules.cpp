/*
 * Pure text and number rules behind the Home page: the greeting by hour, first-name extraction,
 * the overdue test, the focus, agent and tool lines, and the rotating tip of the day. Nothing
 * keeps state except the tip list, which is built once on its first use.
 */
#include "UI/Main/Home/HomeRules.h"

#include "Base/KeyNames.h"

#include <algorithm>

namespace HomeRules {

QString greeting(int hour, const std::optional<QString>& firstName)
{
    // Any hour outside 5-17, including values beyond 0-23, gives "Good evening"; hour 4 gives
    // evening and hour 5 gives morning.
    QString text = hour >= 5 && hour <= 11    ? QStringLiteral("Good morning")
                   : hour >= 12 && hour <= 17 ? QStringLiteral("Good afternoon")
                                              : QStringLiteral("Good evening");
    if (firstName)
        text += QStringLiteral(", ") + *firstName;
    return text;
}

std::optional<QString> firstName(const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    QString trimmed = *name;
    // Only spaces and tabs are trimmed, and the split is on spaces only, so an inner tab keeps
    // words joined: " a\tb c " gives "a\tb".
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (!trimmed.isEmpty() && blank(trimmed.front()))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && blank(trimmed.back()))
        trimmed.chop(1);
    const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || words.front().isEmpty())
        return std::nullopt;
    return words.front();
}

bool overdue(const std::optional<Time>& due, bool hasTime, Time now, Time startOfToday)
{
    // A missing due date is never overdue. The comparison is strict, so an item due exactly now is
    // not late.
    return due && *due < (hasTime ? now : startOfToday);
}

QString focusLine(int goalMinutes, int sessions)
{
    return QStringLiteral("of %1m goal, %2 session%3")
        .arg(goalMinutes)
        .arg(sessions)
        .arg(sessions == 1 ? QString() : QStringLiteral("s"));
}

double focusFraction(int minutes, int goalMinutes)
{
    // The goal floor of 1 prevents division by zero. For example, 150 of 120 clamps to 1.0, 5
    // minutes with goal 0 gives 1.0, and negative minutes give 0.
    return std::clamp(double(minutes) / double(std::max(1, goalMinutes)), 0.0, 1.0);
}

QString agentsSummary(int working, int waiting, int total)
{
    // total is used only when nothing is working or waiting.
    if (waiting < 1 && working < 1)
        return QStringLiteral("%1 idle").arg(total);
    if (waiting < 1)
        return QStringLiteral("%1 working").arg(working);
    if (working < 1)
        return QStringLiteral("%1 waiting for you").arg(waiting);
    return QStringLiteral("%1 waiting for you, %2 working").arg(waiting).arg(working);
}

QString toolsLine(int connected, int hookReady, int all)
{
    if (all == 0)
        return QStringLiteral("No coding agents found on this computer yet.");
    return QStringLiteral("%1 of %2 hook-ready tools connected, %3 found.")
        .arg(connected)
        .arg(hookReady)
        .arg(all);
}

const QStringList& tips()
{
    // Built on the first call; the palette key's text is read once at that point and kept.
    static const QStringList list{
        QStringLiteral("Press ") + KeyNames::text(KeyNames::paletteKey) +
            QStringLiteral(" anywhere to search apps and run commands."),
        QStringLiteral("Drag tabs and widgets in the Corvel section to make the corvel yours."),
        QStringLiteral("Connect Claude Code, Codex or Cursor in Agents to see live sessions in the corvel."),
        QStringLiteral("Start a focus session from Home and the closed corvel shows the ring and time."),
        QStringLiteral(
            "Hover the corvel to peek. Turn on click to open in Settings, General, if hover gets in the "
            "way."),
        QStringLiteral("Drop files on the corvel to keep them on the Tray until you need them."),
    };
    return list;
}

int tipIndex(std::optional<int> dayOfYear)
{
    // The modulus 6 matches the six tips in the list. Day 366 gives 365 % 6 = 5, and a missing or
    // non-positive day gives 0.
    if (!dayOfYear || *dayOfYear < 1)
        return 0;
    return (*dayOfYear - 1) % 6;
}

} // namespace HomeRules
