#include "UI/PanelParts/Plan/PlanChips.h"

#include "Base/PanelColors.h"
#include "UI/PanelParts/Plan/PlanDates.h"

#include <QVariantMap>

#include <algorithm>
#include <array>

using corvel::SysTime;

namespace {

QColor secondary()
{
    return QColor(255, 255, 255, 140);
}

bool overdue(const PlannerStore::Task& task, SysTime now, const corvel::Calendar& calendar)
{
    return task.overdue(now, calendar);
}

} // namespace

namespace PlanChips {

QString priorityName(int priority)
{
    static const std::array<const char*, 5> names{"None", "Low", "Medium", "High", "Urgent"};
    return QString::fromLatin1(names[std::size_t(std::clamp(priority, 0, 4))]);
}

std::vector<Chip> quick(const corvel::QuickTask& parsed, SysTime now, const corvel::Calendar& calendar)
{
    std::vector<Chip> chips;
    if (parsed.due) {
        QString text = PlanDates::day(*parsed.due, now, calendar);
        if (parsed.hasTime)
            text += QLatin1Char(' ') + PlanDates::time(*parsed.due, calendar);
        chips.push_back({QStringLiteral("calendar"), text, PanelColors::accent()});
    }
    for (const std::string& tag : parsed.tags)
        chips.push_back({QString(), QLatin1Char('#') + QString::fromStdString(tag), secondary()});
    if (parsed.priority >= 1)
        chips.push_back(
            {QStringLiteral("flag.fill"), priorityName(parsed.priority), PlanDates::color(parsed.priority)});
    if (parsed.recurrence)
        chips.push_back({QStringLiteral("repeat"), QString::fromUtf8(corvel::title(*parsed.recurrence)),
                         PanelColors::purple()});
    return chips;
}

std::optional<QString> dueText(const PlannerStore::Task& task, SysTime now, const corvel::Calendar& calendar)
{
    if (!task.due)
        return std::nullopt;
    if (overdue(task, now, calendar) && !PlanDates::sameDay(*task.due, now, calendar))
        return PlanDates::day(*task.due, now, calendar);
    if (task.hasTime)
        return PlanDates::time(*task.due, calendar);
    return std::nullopt;
}

std::vector<Chip> row(const PlannerStore::Task& task, SysTime now, const corvel::Calendar& calendar)
{
    std::vector<Chip> chips;
    if (task.status == PlannerStore::Status::doing)
        chips.push_back({QString(), QStringLiteral("Doing"), PanelColors::accent()});
    if (const auto due = dueText(task, now, calendar))
        chips.push_back({QString(), *due, overdue(task, now, calendar) ? PanelColors::coral() : secondary()});
    if (task.recurrence)
        chips.push_back({QStringLiteral("repeat"), QString(), PanelColors::purple()});
    if (!task.subtasks.empty()) {
        const auto done =
            std::count_if(task.subtasks.begin(), task.subtasks.end(), [](const auto& s) { return s.done; });
        chips.push_back({QStringLiteral("checklist"),
                         QString::number(done) + QLatin1Char('/') + QString::number(task.subtasks.size()),
                         secondary()});
    }
    return chips;
}

QVariantList toVariant(const std::vector<Chip>& chips)
{
    QVariantList list;
    list.reserve(qsizetype(chips.size()));
    for (const Chip& chip : chips)
        list.append(QVariantMap{{QStringLiteral("symbol"), chip.symbol},
                                {QStringLiteral("text"), chip.text},
                                {QStringLiteral("color"), chip.color}});
    return list;
}

std::optional<PlannerStore::Task> fromLine(const QString& line, SysTime now, const corvel::Calendar& calendar)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const corvel::QuickTask parsed = corvel::QuickAdd::parse(trimmed.toStdString(), now, calendar);
    PlannerStore::Task task;
    task.title = QString::fromStdString(parsed.title);
    task.due = parsed.due;
    task.hasTime = parsed.hasTime;
    task.priority = parsed.priority;
    for (const std::string& tag : parsed.tags)
        task.tags.append(QString::fromStdString(tag));
    task.recurrence = parsed.recurrence;
    task.created = now;
    return task;
}

QStringList tags(const QString& text)
{
    QStringList tags;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        qsizetype end = piece.size();
        const auto trimmed = [](QChar c) {
            return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('#');
        };
        while (start < end && trimmed(piece.at(start)))
            ++start;
        while (end > start && trimmed(piece.at(end - 1)))
            --end;
        if (end > start)
            tags.append(piece.mid(start, end - start));
    }
    return tags;
}

QString mailTime(std::optional<SysTime> date, SysTime now, const corvel::Calendar& calendar)
{
    if (!date)
        return {};
    if (PlanDates::sameDay(*date, now, calendar))
        return PlanDates::time(*date, calendar);
    return PlanDates::day(*date, now, calendar);
}

} // namespace PlanChips
