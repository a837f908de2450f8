/*
 * Builds the plain-text prompts for the planning requests and reads the model's JSON answers back
 * into schedules, voice plans, focus picks and lists of steps or tasks. Tasks and meetings first
 * become text lines through ICU formats in the calendar's locale and time zone. The prompt
 * builders then join a "Now:" clock line, the meetings and the tasks, numbered from 0. The parsers
 * open the answer with AIText::object and use the shared helpers member, number, text and time.
 * They check each index against the list that was sent and drop unusable entries, returning none
 * only when nothing usable is left.
 */
#include "Modules/AI/AIPlanning.h"

#include "Modules/AI/AIText.h"
#include "Modules/Garden/DayKey.h"

#include <CorvelCore/Text.h>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using corvel::Json;
using corvel::SysTime;

namespace AIPlanning {

namespace {

// Selects the ICU formatter that format builds: a fixed weekday and 24-hour pattern for the prompt
// clock, the locale's short time, or a short date from a skeleton, so the locale orders its
// fields.
enum class Style { clock, shortTime, shortDate };

// Formats one instant in the calendar's locale and time zone, building a new ICU formatter on each
// call.
QString format(SysTime moment, const corvel::Calendar& calendar, Style style)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(calendar.localeID().c_str());
    std::unique_ptr<icu::DateFormat> format;
    switch (style) {
    case Style::clock:
        format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("EEEE HH:mm"), locale, status);
        break;
    case Style::shortTime:
        format.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
        break;
    case Style::shortDate:
        format.reset(
            icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString("EEEdMMM"), locale, status));
        break;
    }
    // When ICU cannot build the formatter the result is an empty string, so a prompt gets an empty
    // clock instead of a failure.
    if (U_FAILURE(status) || !format)
        return {};
    // Without this the formatter would use the process's default zone; adoptTimeZone hands
    // ownership of the new zone to the formatter.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
    icu::UnicodeString out;
    // ICU takes a moment as milliseconds since the epoch in a double; anything finer than a
    // millisecond is dropped by the cast.
    const double ms =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count());
    format->format(ms, out);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.getBuffer()), out.length());
}

// An empty list becomes the given word (the prompts pass "none"); otherwise the entries are joined
// with "; ".
QString joined(const QStringList& lines, const QString& none)
{
    return lines.isEmpty() ? none : lines.join(QStringLiteral("; "));
}

// One line per entry: its position from `first`, ". ", the entry.
QStringList numbered(const QStringList& entries, int first)
{
    QStringList out;
    for (int i = 0; i < entries.size(); ++i)
        out.append(QString::number(first + i) + QStringLiteral(". ") + entries.at(i));
    return out;
}

// A decimal integer with an optional sign and nothing else (no blanks).
std::optional<qint64> decimal(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    // toLongLong reports overflow and malformed text through ok, and the all-digits check after an
    // optional sign rejects anything else: "+7" gives 7, " 7" and "7a" give none, and "-" alone
    // gives none because ok stays false.
    const qint64 value = text.toLongLong(&ok, 10);
    const QChar first = text.front();
    const bool clean = std::all_of(text.begin() + ((first == u'+' || first == u'-') ? 1 : 0), text.end(),
                                   [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!ok || !clean)
        return std::nullopt;
    return value;
}

const Json* member(const Json& object, const char* name)
{
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

QString text(const Json* value)
{
    // Trimmed text, or an empty string for a missing or non-string value; used for notes, tips and
    // titles.
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()).trimmed()
                                       : QString();
}

std::optional<QString> string(const Json* value)
{
    // Left untrimmed, because time trims only spaces and tabs by its own rules.
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

// An array whose every element is an object; none otherwise.
const Json* objects(const Json& object, const char* name)
{
    // A single non-object element rejects the whole list, so the loops below can look up members
    // in every element.
    const Json* list = member(object, name);
    if (!list || !list->is_array())
        return nullptr;
    if (!std::all_of(list->begin(), list->end(), [](const Json& e) { return e.is_object(); }))
        return nullptr;
    return list;
}

// Non-string and blank entries are skipped, and only kept entries count toward limit: with limit
// 6, eight strings that include two blanks keep all six non-blank ones.
QStringList strings(const QString& answer, const char* name, int limit)
{
    const std::optional<Json> object = AIText::object(answer);
    if (!object)
        return {};
    const Json* list = member(*object, name);
    if (!list || !list->is_array())
        return {};
    QStringList out;
    for (const Json& element : *list) {
        if (!element.is_string())
            continue;
        const QString entry = QString::fromStdString(element.get<std::string>()).trimmed();
        if (!entry.isEmpty())
            out.append(entry);
        if (out.size() == limit)
            break;
    }
    return out;
}

// Spaces and tabs only, as a clock text is trimmed.
QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

} // namespace

QString clock(SysTime moment, const corvel::Calendar& calendar)
{
    return format(moment, calendar, Style::clock);
}

QString shortTime(SysTime moment, const corvel::Calendar& calendar)
{
    return format(moment, calendar, Style::shortTime);
}

QString meetingLine(const CalendarNext::Event& event, const corvel::Calendar& calendar)
{
    return event.title + QLatin1Char(' ') + shortTime(event.start, calendar) + QStringLiteral(" to ") +
           shortTime(event.end, calendar);
}

QStringList meetingLines(const QList<CalendarNext::Event>& events, const corvel::Calendar& calendar)
{
    QStringList out;
    for (const CalendarNext::Event& event : events)
        out.append(meetingLine(event, calendar));
    return out;
}

// The due note compares calendar day keys, not hours apart. A due time today gives its short time,
// and a date today shows "Today" only when overdue. Otherwise it shows "Yesterday", "Tomorrow"
// (with the time when set) or a short date. A task due tomorrow with a time and priority 3 reads
// "Title (due Tomorrow, <time>) (high priority)".
QString line(const TodayItem& item, SysTime now, const corvel::Calendar& calendar)
{
    QString out = item.title;
    if (item.due) {
        const SysTime today = calendar.startOfDay(now);
        const std::string dueDay = DayKey::of(*item.due, calendar);
        const auto dayAt = [&](int offset) {
            const std::optional<SysTime> day = calendar.adding(corvel::CalendarUnit::day, offset, today);
            return day ? DayKey::of(*day, calendar) : std::string();
        };
        QString due;
        // Due today with no time and not overdue leaves due empty, so no note is added.
        if (dueDay == DayKey::of(today, calendar)) {
            if (item.hasTime)
                due = shortTime(*item.due, calendar);
            else if (item.overdue)
                due = QStringLiteral("Today");
        } else if (dueDay == dayAt(-1)) {
            due = QStringLiteral("Yesterday");
        } else if (dueDay == dayAt(1)) {
            due = item.hasTime ? QStringLiteral("Tomorrow, ") + shortTime(*item.due, calendar)
                               : QStringLiteral("Tomorrow");
        } else {
            due = format(*item.due, calendar, Style::shortDate);
        }
        if (!due.isEmpty())
            out += QStringLiteral(" (due ") + due + QLatin1Char(')');
    }
    // Only priorities above 2 are marked.
    if (item.priority > 2)
        out += QStringLiteral(" (high priority)");
    return out;
}

QStringList lines(const std::vector<TodayItem>& items, SysTime now, const corvel::Calendar& calendar)
{
    QStringList out;
    for (const TodayItem& item : items)
        out.append(line(item, now, calendar));
    return out;
}

// The tasks are numbered from 0, so the "task" numbers that parseSchedule reads are positions in
// the titles list.
QString schedulePrompt(const QStringList& tasks, const QStringList& meetings, SysTime now,
                       const corvel::Calendar& calendar)
{
    QStringList out{QStringLiteral("Now: ") + clock(now, calendar) + QLatin1Char('.'),
                    QStringLiteral("Meetings today: ") + joined(meetings, QStringLiteral("none")),
                    QStringLiteral("Tasks:")};
    out += numbered(tasks, 0);
    return out.join(QLatin1Char('\n'));
}

QString voicePrompt(const QStringList& said, const QStringList& tasks, const QStringList& meetings,
                    SysTime now, const corvel::Calendar& calendar)
{
    QStringList out{QStringLiteral("Now: ") + clock(now, calendar) + QLatin1Char('.'),
                    QStringLiteral("Meetings today: ") + joined(meetings, QStringLiteral("none")),
                    QStringLiteral("Open tasks:")};
    // An empty task list is written as "none". Task numbers start at 0 to match the "existing"
    // indexes that parseVoicePlan reads back, while what was said is numbered from 1.
    out += tasks.isEmpty() ? QStringList{QStringLiteral("none")} : numbered(tasks, 0);
    out.append(QStringLiteral("What they said:"));
    // With nothing said the text still ends with the line feed after the heading.
    out += said.isEmpty() ? QStringList{QString()} : numbered(said, 1);
    return out.join(QLatin1Char('\n'));
}

QString coachPrompt(const QStringList& tasks, const QStringList& meetings, int focusedMinutes,
                    int goalMinutes, SysTime now, const corvel::Calendar& calendar)
{
    // The focus line reads, for example, "Focused today: 40 of 120 minutes."; the tasks are
    // numbered from 0 for parseCoach's "task" index.
    QStringList out{QStringLiteral("Now: ") + clock(now, calendar) + QLatin1Char('.'),
                    QStringLiteral("Meetings ahead: ") + joined(meetings, QStringLiteral("none")),
                    QStringLiteral("Focused today: ") + QString::number(focusedMinutes) +
                        QStringLiteral(" of ") + QString::number(goalMinutes) + QStringLiteral(" minutes."),
                    QStringLiteral("Tasks:")};
    out += numbered(tasks, 0);
    return out.join(QLatin1Char('\n'));
}

QString askPrompt(const QString& question, const QStringList& tasks, const QStringList& meetings, SysTime now,
                  const corvel::Calendar& calendar)
{
    // The tasks stay on one line, unnumbered, and no parser in this file reads an index back from
    // this answer.
    return QStringList{QStringLiteral("Now: ") + clock(now, calendar) + QLatin1Char('.'),
                       QStringLiteral("Meetings today: ") + joined(meetings, QStringLiteral("none")),
                       QStringLiteral("Open tasks: ") + joined(tasks, QStringLiteral("none")),
                       QStringLiteral("Question: ") + question}
        .join(QLatin1Char('\n'));
}

// Places a clock text on the date of day. "21:30", "9:30 pm", "9 p.m." and "12am" all read, but a
// bare number without a mark is not a time.
std::optional<SysTime> time(const QString& text, SysTime day, const corvel::Calendar& calendar)
{
    QStringView clockText = trimmedBlanks(text);
    // A 12-hour mark names the afternoon ("9:30pm" is 21:30), not the morning.
    std::optional<bool> afternoon;
    for (const auto& [mark, pm] :
         {std::pair{u"a.m.", false}, {u"p.m.", true}, {u"am", false}, {u"pm", true}}) {
        if (clockText.endsWith(QStringView(mark), Qt::CaseInsensitive)) {
            clockText = trimmedBlanks(clockText.chopped(QStringView(mark).size()));
            afternoon = pm;
            break;
        }
    }
    std::optional<qint64> hour;
    std::optional<qint64> minute;
    if (clockText.contains(u':')) {
        // Empty pieces are skipped, so ":30" and "9:" fail the two-piece test; a third piece, such
        // as seconds, is ignored.
        const QList<QStringView> pieces = clockText.split(u':', Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            return std::nullopt;
        hour = decimal(pieces.at(0));
        // With a 12-hour mark the minutes are two digits and nothing else ("9:5pm" is no time).
        if (afternoon && pieces.at(1).size() != 2)
            return std::nullopt;
        // Without a mark, only the first two characters of the minute piece are read.
        minute = decimal(pieces.at(1).left(2));
    } else if (afternoon) {
        hour = decimal(clockText);
        minute = 0;
    }
    if (!hour || !minute || *minute < 0 || *minute > 59)
        return std::nullopt;
    // 12am becomes 0, 12pm stays 12 and 9pm becomes 21; 0am and 13pm are rejected first.
    if (afternoon) {
        if (*hour < 1 || *hour > 12)
            return std::nullopt;
        *hour = *hour % 12 + (*afternoon ? 12 : 0);
    }
    if (*hour < 0 || *hour > 23)
        return std::nullopt;
    // Seconds are set to 0. Parsers that pass now as day place every time on today.
    return calendar.settingTime(int(*hour), int(*minute), 0, day);
}

// Accepts integers, whole floats smaller than 9e15 in size (where a double still holds each
// integer exactly) and decimal strings: 3, 3.0 and "3" give 3, while 3.5 gives none.
std::optional<qint64> number(const Json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned() &&
            value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value->get<qint64>();
    }
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15)
            return qint64(d);
        return std::nullopt;
    }
    if (value->is_string())
        return decimal(QString::fromStdString(value->get<std::string>()));
    return std::nullopt;
}

std::optional<Schedule> parseSchedule(const QString& answer, const QStringList& titles, SysTime now,
                                      const corvel::Calendar& calendar)
{
    const std::optional<Json> object = AIText::object(answer);
    if (!object)
        return std::nullopt;
    const Json* list = objects(*object, "slots");
    if (!list)
        return std::nullopt;
    Schedule out;
    QSet<qint64> used;
    for (const Json& element : *list) {
        // A missing or unreadable task number becomes -1 and is skipped like an out-of-range one.
        const qint64 index = number(member(element, "task")).value_or(-1);
        if (index < 0 || index >= titles.size() || used.contains(index))
            continue;
        // The index stays used even when this entry is dropped below.
        used.insert(index);
        const std::optional<QString> startText = string(member(element, "start"));
        // An entry whose start is missing or is not a time is dropped, but its task index stays
        // used.
        const std::optional<SysTime> start = startText ? time(*startText, now, calendar) : std::nullopt;
        if (!start)
            continue;
        DaySlot slot;
        slot.index = int(index);
        slot.title = titles.at(index);
        slot.start = *start;
        // Length defaults to 30 minutes and is held to 10..180: 240 gives 180, 5 gives 10.
        slot.minutes = int(std::clamp<qint64>(number(member(element, "minutes")).value_or(30), 10, 180));
        slot.note = text(member(element, "note"));
        out.daySlots.push_back(std::move(slot));
    }
    // None when no entry survived, even if the object and its slots array were well formed.
    if (out.daySlots.empty())
        return std::nullopt;
    // Stable, so slots that start at the same moment keep the model's order.
    std::stable_sort(out.daySlots.begin(), out.daySlots.end(),
                     [](const DaySlot& a, const DaySlot& b) { return a.start < b.start; });
    out.tip = text(member(*object, "tip"));
    return out;
}

std::optional<VoicePlan> parseVoicePlan(const QString& answer, const std::vector<TodayItem>& existing,
                                        SysTime now, const corvel::Calendar& calendar)
{
    const std::optional<Json> object = AIText::object(answer);
    if (!object)
        return std::nullopt;
    const Json* list = objects(*object, "items");
    if (!list)
        return std::nullopt;
    VoicePlan out;
    QSet<qint64> used;
    const auto kept = [&out](const QString& title) {
        return std::any_of(out.items.begin(), out.items.end(), [&](const VoicePlanItem& item) {
            return item.title.compare(title, Qt::CaseInsensitive) == 0;
        });
    };
    // Only the first ten elements are read, whatever becomes of them.
    const std::size_t count = std::min<std::size_t>(list->size(), 10);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& element = (*list)[i];
        VoicePlanItem item;
        // Minutes default to 30 and are held to 10..120; a missing or unreadable start leaves the
        // item untimed instead of dropping it.
        item.minutes = int(std::clamp<qint64>(number(member(element, "minutes")).value_or(30), 10, 120));
        if (const std::optional<QString> startText = string(member(element, "start")))
            item.start = time(*startText, now, calendar);
        const qint64 index = number(member(element, "existing")).value_or(-1);
        // A valid, unused existing index takes that task's title and ref. A repeated or
        // out-of-range index falls through to the title path, so the entry survives only with a
        // new title of its own.
        if (index >= 0 && index < qint64(existing.size()) && !used.contains(index)) {
            used.insert(index);
            item.title = existing[std::size_t(index)].title;
            item.ref = existing[std::size_t(index)].ref;
            out.items.push_back(std::move(item));
            continue;
        }
        const QString title = text(member(element, "title"));
        // New titles are matched case-insensitively against the items kept so far, including
        // titles taken from existing tasks.
        if (title.isEmpty() || kept(title))
            continue;
        const std::string utf8 = title.toStdString();
        item.title = QString::fromStdString(corvel::Text::graphemePrefix(utf8, 120));
        out.items.push_back(std::move(item));
    }
    if (out.items.empty())
        return std::nullopt;
    // Timed items come first, in time order; untimed ones follow, and the stable sort keeps the
    // model's order among them.
    std::stable_sort(out.items.begin(), out.items.end(), [](const VoicePlanItem& a, const VoicePlanItem& b) {
        if (a.start && b.start)
            return *a.start < *b.start;
        return a.start.has_value() && !b.start.has_value();
    });
    out.say = text(member(*object, "say"));
    return out;
}

std::optional<FocusPick> parseCoach(const QString& answer, const QStringList& titles)
{
    const std::optional<Json> object = AIText::object(answer);
    if (!object)
        return std::nullopt;
    // One pick only: a missing or out-of-range task number makes the whole answer unusable.
    const qint64 index = number(member(*object, "task")).value_or(-1);
    if (index < 0 || index >= titles.size())
        return std::nullopt;
    FocusPick pick;
    pick.index = int(index);
    pick.title = titles.at(index);
    // The session defaults to 25 minutes within 10..90, and the break to 5 within 1..30, so a
    // break of 0 becomes 1.
    pick.minutes = int(std::clamp<qint64>(number(member(*object, "minutes")).value_or(25), 10, 90));
    pick.breakMinutes = int(std::clamp<qint64>(number(member(*object, "break")).value_or(5), 1, 30));
    pick.why = text(member(*object, "why"));
    return pick;
}

// At most six steps; an unusable answer gives an empty list rather than none.
QStringList parseSteps(const QString& answer)
{
    return strings(answer, "steps", 6);
}

QStringList parseTasks(const QString& answer)
{
    return strings(answer, "tasks", 12);
}

} // namespace AIPlanning
