#pragma once

#include "Modules/Planner/PlannerStore.h"

#include <CorvelCore/QuickAdd.h>

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

// What the plan page's small chips say: the quick-add preview of a typed
// line, a row's chips, the due texts, and the tasks a typed line or a mail
// makes. Pure rules over the clock and the calendar.
namespace PlanChips {

struct Chip {
    QString symbol; // a glyph name, or empty for none
    QString text;   // empty shows the symbol alone
    QColor color;
    bool operator==(const Chip&) const = default;
};

// "None", "Low", "Medium", "High", "Urgent" by the priority clamped to 0...4.
QString priorityName(int priority);

// The preview of a parse: due ("calendar"), one "#tag" chip per tag, the
// priority ("flag.fill") and the repetition ("repeat"), each when present.
std::vector<Chip> quick(const corvel::QuickTask& parsed, corvel::SysTime now,
                        const corvel::Calendar& calendar);

// A row's due text: the day of an overdue task due before today, the time of
// a timed one, else none.
std::optional<QString> dueText(const PlannerStore::Task& task, corvel::SysTime now,
                               const corvel::Calendar& calendar);

// A row's chips: "Doing", the due text (coral when overdue), the repetition
// glyph and the checklist count, each when present.
std::vector<Chip> row(const PlannerStore::Task& task, corvel::SysTime now, const corvel::Calendar& calendar);

// The chips as views read them: a list of { symbol, text, color }.
QVariantList toVariant(const std::vector<Chip>& chips);

// A new open task from a typed line, parsed at `now`: none for a line that
// is empty once white space and line breaks are trimmed.
std::optional<PlannerStore::Task> fromLine(const QString& line, corvel::SysTime now,
                                           const corvel::Calendar& calendar);

// The tags of a tags field: the pieces between commas, each trimmed of
// spaces, tabs and "#" at both ends, empty ones dropped; case and
// repetitions kept.
QStringList tags(const QString& text);

// A mail's time: the time alone today, else the day word or date; empty without a date.
QString mailTime(std::optional<corvel::SysTime> date, corvel::SysTime now, const corvel::Calendar& calendar);

} // namespace PlanChips
