/*
 * Keeps seconds of use per calendar day under "yyyy-MM-dd" text keys, and reads and writes them as
 * one JSON file. record splits each interval at the calendar's day starts and adds the pieces to
 * the map; prune drops days by key order; recent, week and upload read fixed windows ending today
 * through dayStart. UsageStore wraps a StoreFile: load decodes the file and moves it aside when
 * any day fails to decode, and save prunes a copy at its own clock's now before replacing the
 * file. UsageFormat turns seconds into short text.
 */
#include "Modules/Usage/UsageLedger.h"


#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/Json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using corvel::Calendar;
using corvel::CalendarUnit;
using corvel::SysTime;

namespace {

// Days kept before today's; prune subtracts this from now, so today and 399 earlier days survive.
constexpr int keptDays = 399;

// The first moment of the day `offset` days from the moment's day; none
// when the calendar cannot get there.
std::optional<SysTime> dayStart(SysTime moment, int offset, const Calendar& calendar)
{
    const SysTime start = calendar.startOfDay(moment);
    // Offset zero skips the calendar addition and returns the moment's own day start directly.
    if (offset == 0)
        return start;
    const std::optional<SysTime> moved = calendar.adding(CalendarUnit::day, offset, start);
    if (!moved)
        return std::nullopt;
    // Adding days to a start that a daylight-saving gap moved off midnight keeps
    // that hour; the day's own start is what counts.
    return calendar.startOfDay(*moved);
}

double seconds(SysTime::duration d)
{
    // Keeps fractions of a second: 1500 ms gives 1.5.
    return std::chrono::duration<double>(d).count();
}

bool isNumber(const corvel::Json& value)
{
    // A value must be a JSON number and finite, so NaN and infinities are refused along with
    // non-numbers.
    return value.is_number() && std::isfinite(value.get<double>());
}

} // namespace

std::string UsageLedger::key(SysTime moment, const Calendar& calendar)
{
    const corvel::DateComponents c = calendar.components(moment);
    char text[32];
    // Zero padding gives fixed widths, so four-digit years give ten-character keys (the length
    // decode insists on) that sort as text in date order.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
    return text;
}

void UsageLedger::record(SysTime from, SysTime to, bool active, bool corvel, const Calendar& calendar)
{
    // An inactive, empty or reversed interval adds nothing.
    if (!active || !(to > from))
        return;
    SysTime cursor = from;
    while (cursor < to) {
        const std::optional<SysTime> next = dayStart(cursor, 1, calendar);
        // When the next day's start cannot be found or is not after the cursor, the rest of the
        // interval goes to the cursor's day, which also ends the loop. Example: 23:59:30 to
        // 00:00:30 gives 30 seconds to each of the two days.
        const SysTime boundary = next && *next > cursor ? *next : to;
        const SysTime end = std::min(boundary, to);
        const double piece = seconds(end - cursor);
        // operator[] creates a zeroed day on its first piece.
        DayUsage& day = days[key(cursor, calendar)];
        day.active += piece;
        if (corvel)
            day.corvel += piece;
        cursor = end;
    }
}

void UsageLedger::prune(SysTime now, const Calendar& calendar)
{
    // No cutoff means nothing is pruned. lower_bound keeps the cutoff's own day, and only keys
    // before it are erased.
    const std::optional<SysTime> cutoff = calendar.adding(CalendarUnit::day, -keptDays, now);
    if (!cutoff)
        return;
    // Day keys of one calendar sort as text in the order of their days.
    days.erase(days.begin(), days.lower_bound(key(*cutoff, calendar)));
}

std::vector<DayTotal> UsageLedger::recent(int count, SysTime now, const Calendar& calendar) const
{
    std::vector<DayTotal> result;
    // Offsets run from -(count - 1) up to 0, so count 7 gives -6 to 0, oldest first; a count of
    // zero or less gives an empty vector. Days the calendar cannot reach are skipped, so the
    // result may hold fewer than count entries.
    for (int offset = -(count - 1); offset <= 0; ++offset) {
        const std::optional<SysTime> date = dayStart(now, offset, calendar);
        if (!date)
            continue;
        // Starts at zero seconds, which stand for a day with no entry.
        DayTotal total{key(*date, calendar), *date, 0, 0};
        if (const auto it = days.find(total.key); it != days.end()) {
            total.active = it->second.active;
            total.corvel = it->second.corvel;
        }
        result.push_back(std::move(total));
    }
    return result;
}

UsageLedger::Sums UsageLedger::week(SysTime now, const Calendar& calendar) const
{
    Sums sums;
    // Sums the seven entries that recent(7) returns.
    for (const DayTotal& day : recent(7, now, calendar)) {
        sums.active += day.active;
        sums.corvel += day.corvel;
    }
    return sums;
}

double UsageLedger::allTime() const
{
    // Only days still in the map count, so the total covers what prune has left.
    double sum = 0;
    for (const auto& [key, day] : days)
        sum += day.active;
    return sum;
}

std::map<std::string, int> UsageLedger::upload(SysTime now, const Calendar& calendar) const
{
    std::map<std::string, int> payload;
    for (const DayTotal& day : recent(30, now, calendar)) {
        // Days under one second are left out. The rest are floored and capped at 86400, a day's
        // seconds, so the int conversion stays in range: 3725.8 gives 3725.
        if (day.active >= 1)
            payload[day.key] = int(std::min(std::floor(day.active), 86400.0));
    }
    return payload;
}

UsageLedger UsageLedger::demo(SysTime now, const Calendar& calendar)
{
    // Minutes per day, oldest first: entry i lands on the day i - 13 days from today, so the last
    // one is today. Each day's corvel seconds are a fixed fraction of its active ones.
    static constexpr int minutes[14] = {95, 140, 62, 188, 120, 0, 134, 151, 77, 210, 98, 164, 119, 136};
    UsageLedger ledger;
    for (int i = 0; i < 14; ++i) {
        const std::optional<SysTime> date = dayStart(now, i - 13, calendar);
        if (!date)
            continue;
        const double active = minutes[i] * 60.0;
        ledger.days[key(*date, calendar)] = DayUsage{active, active * 0.18};
    }
    return ledger;
}

// With no clock given, the system clock is used. m_file is built from m_url, which is declared and
// set first, so it sees the moved-in path.
UsageStore::UsageStore(std::filesystem::path url, Clock clock)
    : m_url(std::move(url)),
      m_clock(clock ? std::move(clock) : [] { return std::chrono::system_clock::now(); }), m_file(m_url)
{}

std::string UsageStore::encode(const UsageLedger& ledger)
{
    // Starts as an empty object, so an empty ledger still writes a "days" object.
    corvel::Json days = corvel::Json::object();
    for (const auto& [key, day] : ledger.days)
        days[key] = {{"active", day.active}, {"corvel", day.corvel}};
    // nlohmann keeps object keys sorted, which is the file's order.
    return corvel::JsonText::dump(corvel::Json{{"days", days}});
}

std::optional<UsageLedger> UsageStore::decode(const std::string& text, bool* complete)
{
    // Cleared first, so every early return reports an incomplete read.
    if (complete)
        *complete = false;
    const std::optional<corvel::Json> json = corvel::JsonText::parseObject(text);
    if (!json)
        return std::nullopt;
    const auto days = json->find("days");
    // A missing or non-object "days" rejects the whole text, whereas a bad single day only clears
    // `whole`.
    if (days == json->end() || !days->is_object())
        return std::nullopt;
    UsageLedger ledger;
    bool whole = true;
    for (const auto& [key, value] : days->items()) {
        // A day whose key or seconds cannot be read is left out; the others count.
        if (!value.is_object() || !value.contains("active") || !value.contains("corvel") ||
            !isNumber(value["active"]) || !isNumber(value["corvel"]) || key.size() != 10) {
            whole = false;
            continue;
        }
        ledger.days[key] = DayUsage{value["active"].get<double>(), value["corvel"].get<double>()};
    }
    if (complete)
        *complete = whole;
    return ledger;
}

UsageStore::Loaded UsageStore::load() const
{
    Loaded loaded;
    // A folder that cannot be used ends the load as unreadable, before any read.
    if (const std::error_code error = m_file.useFolder()) {
        loaded.status = Status::unreadable;
        loaded.error = error;
        return loaded;
    }
    std::string bytes;
    if (const std::error_code error = m_file.read(bytes)) {
        // A missing file is no damage: the status stays fresh with an empty ledger. Any other read
        // error holds the file read-only, so later saves do not replace it.
        if (error == std::errc::no_such_file_or_directory)
            return loaded;
        m_file.hold(corvel::FileError::heldReadOnly);
        loaded.status = Status::unreadable;
        loaded.error = error;
        return loaded;
    }
    bool complete = false;
    const std::optional<UsageLedger> ledger = decode(bytes, &complete);
    // Only a fully read file loads as ok; a partial or failed decode falls through to moving the
    // file aside.
    if (ledger && complete) {
        loaded.ledger = *ledger;
        loaded.status = Status::ok;
        return loaded;
    }
    // Keep the file for the user rather than overwrite it with what could be read.
    const auto secondsNow =
        std::chrono::duration_cast<std::chrono::seconds>(m_clock().time_since_epoch()).count();
    // The suffix holds the clock's seconds since the epoch. If the move fails, the file is held
    // and nothing read is kept.
    if (const std::error_code error =
            corvel::AtomicFile::setAside(m_url, ".damaged-" + std::to_string(secondsNow),
                                         corvel::AtomicFile::AsideName::beforeExtension, &loaded.asideTo)) {
        m_file.hold(corvel::FileError::heldReadOnly);
        loaded.status = Status::unreadable;
        loaded.error = error;
        return loaded;
    }
    // Marks the path as it stands after the move as the one last seen, which save compares against
    // before replacing.
    m_file.noteCurrent();
    loaded.status = Status::damaged;
    // A text that was no such document at all leaves the ledger empty while the status is still
    // damaged.
    if (ledger)
        loaded.ledger = *ledger;
    return loaded;
}

std::error_code UsageStore::save(const UsageLedger& ledger, const Calendar& calendar) const
{
    UsageLedger pruned = ledger;
    // The caller's ledger is untouched; only the written copy is pruned.
    pruned.prune(m_clock(), calendar);
    return m_file.replace(encode(pruned));
}

std::string UsageFormat::duration(double seconds)
{
    // The negated test also sends NaN, zero and negatives to "0m". Minutes are truncated: 59.9 s
    // gives "<1m", and 5400 s gives 90 minutes, which is "1h 30m".
    if (!(seconds > 0))
        return "0m";
    if (seconds < 60)
        return "<1m";
    const long long minutes = static_cast<long long>(seconds / 60);
    if (minutes < 60)
        return std::to_string(minutes) + "m";
    const long long hours = minutes / 60;
    const long long rest = minutes % 60;
    if (rest == 0)
        return std::to_string(hours) + "h";
    return std::to_string(hours) + "h " + std::to_string(rest) + "m";
}
