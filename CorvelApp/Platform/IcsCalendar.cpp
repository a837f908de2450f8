#include "Platform/IcsCalendar.h"

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

using corvel::SysTime;

namespace IcsCalendar {

namespace {

// An occurrence loop stops here whatever the rule says, so a rule that never
// reaches the window (or a hostile one) cannot keep a reader busy for long.
constexpr int maxSteps = 200'000;

// Deleter for Root, so the whole parsed component tree is freed when the Root goes out of scope.
struct Freer {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Root = std::unique_ptr<icalcomponent, Freer>;

// A file a writer left half done lacks its last line; libical would read
// what is there as if it were all.
bool whole(std::string_view bytes)
{
    // Trailing line ends and blanks are stripped first, so a file ending in "END:VCALENDAR\r\n"
    // still counts as whole.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r' || bytes.back() == ' ' || bytes.back() == '\t'))
        bytes.remove_suffix(1);
    constexpr std::string_view end = "END:VCALENDAR";
    // Also keeps the substr below in range.
    if (bytes.size() < end.size())
        return false;
    const std::string_view last = bytes.substr(bytes.size() - end.size());
    // The file's bytes are upper-cased before comparing, so "end:vcalendar" passes too.
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(last[i])) != end[i])
            return false;
    return true;
}

Root parse(std::string_view bytes)
{
    if (!whole(bytes))
        return nullptr;
    // A static local is initialised once, on the first call, so libical's global error setting is
    // changed a single time.
    static const bool quiet = [] {
        // A damaged file is a value here, never a reason to abort the process.
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)quiet;
    // libical's parser takes a NUL-terminated string, which a string_view does not promise, so the
    // bytes are copied.
    const std::string text(bytes);
    Root root(icalparser_parse_string(text.c_str()));
    if (!root)
        return nullptr;
    const icalcomponent_kind kind = icalcomponent_isa(root.get());
    // A file with several calendars parses to an XROOT wrapping them; any other root, such as a
    // lone VEVENT, is refused.
    if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_XROOT_COMPONENT)
        return nullptr;
    return root;
}

std::vector<icalcomponent*> calendars(icalcomponent* root)
{
    // The pointers returned belong to the root's tree and stay valid only while its Root lives.
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT)
        return {root};
    std::vector<icalcomponent*> all;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        all.push_back(c);
    return all;
}

QString text(const char* value)
{
    // A missing value gives a null QString, not an empty one.
    return value ? QString::fromUtf8(value) : QString();
}

QColor colorOf(const char* value)
{
    if (!value)
        return {};
    // RFC 7986 names a CSS3 colour; Apple's property holds "#RRGGBB" or "#RRGGBBAA".
    QString name = QString::fromUtf8(value).trimmed();
    // For example "#11223344" becomes "#44112233": the alpha pair from positions 7 and 8 moves to
    // the front.
    if (name.startsWith(QLatin1Char('#')) && name.size() == 9)
        name = QLatin1Char('#') + name.mid(7, 2) + name.mid(1, 6); // Qt reads alpha first
    const QColor color = QColor::fromString(name);
    // An unreadable colour stays invalid, so readHeader keeps looking at later colour properties.
    return color.isValid() ? color : QColor();
}

void readHeader(icalcomponent* calendar, Header& header)
{
    for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(calendar, ICAL_ANY_PROPERTY)) {
        const icalproperty_kind kind = icalproperty_isa(p);
        if (kind == ICAL_COLOR_PROPERTY && !header.color.isValid()) {
            header.color = colorOf(icalproperty_get_value_as_string(p));
        } else if (kind == ICAL_X_PROPERTY) {
            const char* name = icalproperty_get_x_name(p);
            if (!name)
                continue;
            const std::string_view x(name);
            if (x == "X-WR-CALNAME" && header.name.isEmpty())
                header.name = text(icalproperty_get_value_as_string(p)).trimmed();
            else if (x == "X-APPLE-CALENDAR-COLOR" && !header.color.isValid())
                header.color = colorOf(icalproperty_get_value_as_string(p));
        }
    }
}

// A date-time with its zone resolved: the file's VTIMEZONE, else the system's
// zone data for its TZID; none left means floating.
struct When {
    icaltimetype time = icaltime_null_time();
    const icaltimezone* zone = nullptr;
    bool valid() const { return !icaltime_is_null_time(time); }
    bool isDate() const { return icaltime_is_date(time) != 0; }
};

When whenOf(icalproperty* property, icalcomponent* owner)
{
    When when;
    if (!property)
        return when;
    // The owner is passed so libical can resolve a TZID against the file's own VTIMEZONE and set
    // time.zone.
    when.time = icalproperty_get_datetime_with_component(property, owner);
    // Dates and null times keep a null zone; momentOf places dates in the calendar instead.
    if (icaltime_is_null_time(when.time) || icaltime_is_date(when.time))
        return when;
    if (icaltime_is_utc(when.time)) {
        when.zone = icaltimezone_get_utc_timezone();
        return when;
    }
    when.zone = when.time.zone;
    if (!when.zone) {
        // The TZID names no zone defined in the file: try the system's zone data, first by plain
        // name, then in libical's tzid form. If both fail the time stays floating.
        if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
            const char* name = icalparameter_get_tzid(tzid);
            if (name) {
                when.zone = icaltimezone_get_builtin_timezone(name);
                if (!when.zone)
                    when.zone = icaltimezone_get_builtin_timezone_from_tzid(name);
            }
        }
    }
    return when;
}

std::optional<SysTime> fromEpoch(time_t seconds)
{
    // Always has a value; the optional only matches momentOf's return type.
    return SysTime(std::chrono::seconds(seconds));
}

// The moment a wall time names: in its zone, else (floating, dates) in the calendar.
std::optional<SysTime> momentOf(const icaltimetype& time, const icaltimezone* zone, const corvel::Calendar& calendar)
{
    if (icaltime_is_null_time(time))
        return std::nullopt;
    // A date means midnight of that day in the calendar.
    if (icaltime_is_date(time))
        return calendar.date({time.year, time.month, time.day, 0, 0, 0});
    if (zone) {
        icaltimetype wall = time;
        // The zone is cleared so the wall time is read only in `zone`, the one passed.
        wall.zone = nullptr;
        return fromEpoch(icaltime_as_timet_with_zone(wall, zone));
    }
    // Floating: the wall time is read in the calendar's zone.
    return calendar.date({time.year, time.month, time.day, time.hour, time.minute, time.second});
}

std::optional<SysTime> momentOf(const When& when, const corvel::Calendar& calendar)
{
    return momentOf(when.time, when.zone, calendar);
}

// The wall time of a moment in the zone of `like` (or the calendar's, for floating times and dates).
icaltimetype wallOf(SysTime moment, const When& like, const corvel::Calendar& calendar)
{
    const time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(moment.time_since_epoch()).count();
    if (like.zone && !like.isDate()) {
        // Gives the wall time in that zone; its zone is cleared so it compares like DTSTART handed
        // to the recurrence iterator, which also has none.
        icaltimetype wall = icaltime_from_timet_with_zone(seconds, 0, like.zone);
        wall.zone = nullptr;
        return wall;
    }
    const corvel::DateComponents c = calendar.components(moment);
    icaltimetype wall = icaltime_null_time();
    wall.year = c.year;
    wall.month = c.month;
    wall.day = c.day;
    // A date-valued start yields a date-valued wall time, so recurrence iteration restarts on
    // whole days.
    if (like.isDate()) {
        wall.is_date = 1;
    } else {
        wall.hour = c.hour;
        wall.minute = c.minute;
        wall.second = c.second;
    }
    return wall;
}

bool overlaps(SysTime start, SysTime end, SysTime from, SysTime to)
{
    // Occurrences are half-open [start, end) checked against [from, to): one ending exactly at
    // `from` is out, one starting exactly at `to` is out.
    if (start >= to)
        return false;
    // A zero-length occurrence has no span, so it counts when from <= start < to.
    return end > from || (end == start && start >= from);
}

// How long each occurrence lasts: whole days for an all-day event (DTEND's
// date, else DURATION, else one day), seconds otherwise.
struct Length {
    int days = 0;
    std::int64_t seconds = 0;
};

Length lengthOf(icalcomponent* event, const When& start, const corvel::Calendar& calendar)
{
    Length length;
    const When end = whenOf(icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY), event);
    icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY);
    // All-day events get whole days, never seconds.
    if (start.isDate()) {
        length.days = 1;
        if (end.valid() && end.isDate()) {
            // Counted between middays, so a day of 23 or 25 hours is still one day.
            const std::optional<SysTime> a = calendar.date({start.time.year, start.time.month, start.time.day, 12, 0, 0});
            const std::optional<SysTime> b = calendar.date({end.time.year, end.time.month, end.time.day, 12, 0, 0});
            if (a && b)
                length.days = int(std::chrono::round<std::chrono::days>(*b - *a).count());
        } else if (duration) {
            // Whole days only: a DURATION of 36 hours counts as 1 day.
            length.days = icaldurationtype_as_int(icalproperty_get_duration(duration)) / 86400;
        }
        // A DTEND on or before DTSTART, or a zero or negative DURATION, still lasts one day.
        length.days = std::max(length.days, 1);
        return length;
    }
    if (end.valid()) {
        const std::optional<SysTime> a = momentOf(start, calendar);
        const std::optional<SysTime> b = momentOf(end, calendar);
        // An end that is not after the start leaves 0 seconds, an instant.
        if (a && b && *b > *a)
            length.seconds = std::chrono::duration_cast<std::chrono::seconds>(*b - *a).count();
    } else if (duration) {
        // A negative DURATION is clamped to 0.
        length.seconds = std::max(0, icaldurationtype_as_int(icalproperty_get_duration(duration)));
    }
    return length;
}

std::optional<SysTime> endOf(SysTime start, const icaltimetype& wallStart, const Length& length,
                             const corvel::Calendar& calendar)
{
    // All-day ends are reached by calendar day arithmetic, so they fall on a midnight even across
    // a clock change; timed ends add exact seconds.
    if (icaltime_is_date(wallStart)) {
        return calendar.adding(corvel::CalendarUnit::day, length.days, start);
    }
    return start + std::chrono::seconds(length.seconds);
}

Occurrence occurrenceOf(icalcomponent* event, SysTime start, SysTime end, bool allDay)
{
    Occurrence o;
    // Absent fields come through text as null strings.
    o.uid = text(icalcomponent_get_uid(event));
    o.title = text(icalcomponent_get_summary(event));
    o.start = start;
    o.end = end;
    o.allDay = allDay;
    if (icalproperty* url = icalcomponent_get_first_property(event, ICAL_URL_PROPERTY))
        o.url = text(icalproperty_get_url(url));
    o.location = text(icalcomponent_get_location(event));
    o.notes = text(icalcomponent_get_description(event));
    return o;
}

void expand(icalcomponent* event, const std::vector<SysTime>& moved, SysTime from, SysTime to,
            const corvel::Calendar& calendar, std::vector<Occurrence>& out)
{
    // An event without a usable DTSTART yields nothing.
    const When start = whenOf(icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY), event);
    if (!start.valid())
        return;
    const std::optional<SysTime> first = momentOf(start, calendar);
    if (!first)
        return;
    const Length length = lengthOf(event, start, calendar);
    const bool allDay = start.isDate();

    // Excluded dates: exact moments, and whole days for date-valued entries.
    std::vector<SysTime> excluded = moved;
    std::vector<std::tuple<int, int, int>> excludedDays;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        const When ex = whenOf(p, event);
        if (!ex.valid())
            continue;
        // A date-valued EXDATE on a timed event removes every occurrence whose wall date, in the
        // event's zone, is that day. Everything else is matched by exact moment.
        if (ex.isDate() && !allDay)
            excludedDays.emplace_back(ex.time.year, ex.time.month, ex.time.day);
        else if (const std::optional<SysTime> m = momentOf(ex, calendar))
            excluded.push_back(*m);
    }
    const auto isExcluded = [&](SysTime moment, const icaltimetype& wall) {
        if (std::find(excluded.begin(), excluded.end(), moment) != excluded.end())
            return true;
        return std::find(excludedDays.begin(), excludedDays.end(),
                         std::make_tuple(wall.year, wall.month, wall.day)) != excludedDays.end();
    };
    // Occurrence starts already emitted, keyed by whole seconds since the epoch.
    std::unordered_set<std::int64_t> seen;
    const auto add = [&](const icaltimetype& wall) {
        // All-day wall times are placed by the calendar; timed ones in DTSTART's zone.
        const std::optional<SysTime> begins = momentOf(wall, allDay ? nullptr : start.zone, calendar);
        if (!begins || isExcluded(*begins, wall))
            return;
        const std::optional<SysTime> ends = endOf(*begins, wall, length, calendar);
        if (!ends || !overlaps(*begins, *ends, from, to))
            return;
        const std::int64_t key = std::chrono::duration_cast<std::chrono::seconds>(begins->time_since_epoch()).count();
        if (!seen.insert(key).second)
            return; // a date named by the rule and again by RDATE is one occurrence
        out.push_back(occurrenceOf(event, *begins, *ends, allDay));
    };

    icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    // Without an RRULE only DTSTART itself is a candidate, plus the RDATEs below.
    if (!rule) {
        add(start.time);
    } else {
        const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
        icaltimetype dtstart = start.time;
        // The iterator steps zone-less wall times; each is turned back into a moment with
        // DTSTART's zone in add and in the loop.
        dtstart.zone = nullptr;
        icalrecur_iterator* it = icalrecur_iterator_new(recurrence, dtstart);
        if (it) {
            // Skip ahead to just before the window when the rule allows it
            // (COUNT must be counted from the first occurrence).
            const SysTime lead = from - std::chrono::seconds(length.seconds) - std::chrono::days(length.days + 1);
            // With COUNT the occurrences must be counted from the first one, so no skipping then;
            // nor when DTSTART is already at or after the lead.
            if (recurrence.count == 0 && lead > *first) {
                const icaltimetype skip = wallOf(lead, start, calendar);
                // When the iterator cannot start there, a fresh one from DTSTART is used instead.
                if (!icalrecur_iterator_set_start(it, skip)) {
                    icalrecur_iterator_free(it);
                    it = icalrecur_iterator_new(recurrence, dtstart);
                }
            }
        }
        if (it) {
            // maxSteps caps the work even when add rejects every step, for instance when all
            // occurrences are excluded.
            for (int step = 0; step < maxSteps; ++step) {
                const icaltimetype next = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next))
                    break;
                const std::optional<SysTime> begins = momentOf(next, allDay ? nullptr : start.zone, calendar);
                // The loop stops at the first occurrence starting at or after `to`; any later ones
                // are not looked at.
                if (begins && *begins >= to)
                    break;
                add(next);
            }
            icalrecur_iterator_free(it);
        }
    }
    // RDATEs go through add too, so exclusions, the window and the duplicate check apply to them.
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const When extra = whenOf(p, event);
        if (extra.valid())
            add(extra.time);
    }
}

std::string upper(std::string_view text)
{
    std::string out(text);
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// nullopt only when parse refuses the text. To-dos without a UID and moved occurrences of a to-do
// are left out.
std::optional<std::vector<ToDo>> toDos(std::string_view bytes, const corvel::Calendar& calendar, Header* header)
{
    const Root root = parse(bytes);
    if (!root)
        return std::nullopt;
    std::vector<ToDo> all;
    for (icalcomponent* vcalendar : calendars(root.get())) {
        if (header)
            readHeader(vcalendar, *header);
        for (icalcomponent* c = icalcomponent_get_first_component(vcalendar, ICAL_VTODO_COMPONENT); c;
             c = icalcomponent_get_next_component(vcalendar, ICAL_VTODO_COMPONENT)) {
            const char* uid = icalcomponent_get_uid(c);
            if (!uid || !*uid)
                continue;
            // One entry per to-do: its moved occurrences are not separate to-dos.
            if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                continue;
            ToDo todo;
            todo.uid = text(uid);
            todo.title = text(icalcomponent_get_summary(c));
            const When due = whenOf(icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY), c);
            if (due.valid()) {
                todo.due = momentOf(due, calendar);
                // hasTime stays false for a date-only due and for a due that could not be placed.
                todo.hasTime = todo.due && !due.isDate();
            }
            if (icalproperty* priority = icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY))
                todo.priority = std::clamp(icalproperty_get_priority(priority), 0, 9);
            const icalproperty_status status = icalcomponent_get_status(c);
            todo.cancelled = status == ICAL_STATUS_CANCELLED;
            if (icalproperty* completed = icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY)) {
                const When when = whenOf(completed, c);
                // A COMPLETED time without a resolvable zone is read as UTC, not in the calendar's
                // zone.
                todo.completedAt = momentOf(when.time, when.zone ? when.zone : icaltimezone_get_utc_timezone(),
                                            calendar);
            }
            // A COMPLETED stamp marks the to-do done even when STATUS says otherwise.
            todo.completed = status == ICAL_STATUS_COMPLETED || todo.completedAt.has_value();
            all.push_back(std::move(todo));
        }
    }
    return all;
}

std::optional<std::vector<Occurrence>> occurrences(std::string_view bytes, SysTime from, SysTime to,
                                                   const corvel::Calendar& calendar, Header* header)
{
    const Root root = parse(bytes);
    if (!root)
        return std::nullopt;
    std::vector<Occurrence> out;
    for (icalcomponent* vcalendar : calendars(root.get())) {
        if (header)
            readHeader(vcalendar, *header);
        // Moved occurrences replace the master's occurrence at their RECURRENCE-ID.
        std::unordered_map<std::string, std::vector<SysTime>> moved;
        std::vector<icalcomponent*> masters;
        std::vector<icalcomponent*> overrides;
        for (icalcomponent* c = icalcomponent_get_first_component(vcalendar, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(vcalendar, ICAL_VEVENT_COMPONENT)) {
            icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
            if (!rid) {
                masters.push_back(c);
                continue;
            }
            overrides.push_back(c);
            const char* uid = icalcomponent_get_uid(c);
            // An override without a UID, or whose RECURRENCE-ID cannot be placed, is still emitted
            // below, but the master keeps its own occurrence at that time.
            if (const std::optional<SysTime> at = momentOf(whenOf(rid, c), calendar); at && uid)
                moved[uid].push_back(*at);
        }
        for (icalcomponent* master : masters) {
            const char* uid = icalcomponent_get_uid(master);
            // A static empty vector, so the reference passed to expand outlives this statement.
            static const std::vector<SysTime> none;
            const auto found = uid ? moved.find(uid) : moved.end();
            expand(master, found == moved.end() ? none : found->second, from, to, calendar, out);
        }
        for (icalcomponent* single : overrides) {
            // A cancelled override still excludes the master's occurrence through `moved`, so that
            // occurrence disappears.
            if (icalcomponent_get_status(single) == ICAL_STATUS_CANCELLED)
                continue;
            // A moved occurrence is itself one occurrence, whatever rules it repeats.
            const When start = whenOf(icalcomponent_get_first_property(single, ICAL_DTSTART_PROPERTY), single);
            const std::optional<SysTime> begins = momentOf(start, calendar);
            if (!begins)
                continue;
            // An override's length comes from its own DTEND or DURATION.
            const std::optional<SysTime> ends = endOf(*begins, start.time, lengthOf(single, start, calendar), calendar);
            if (ends && overlaps(*begins, *ends, from, to))
                out.push_back(occurrenceOf(single, *begins, *ends, start.isDate()));
        }
    }
    // stable_sort keeps the emission order for equal starts: masters' occurrences, in file order,
    // before overrides.
    std::stable_sort(out.begin(), out.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });
    return out;
}

std::string utcText(SysTime at)
{
    using namespace std::chrono;
    // floor rounds down, so a moment before the epoch still gives the second it falls in.
    const auto whole = floor<seconds>(at);
    const auto day = floor<days>(whole);
    const year_month_day date{day};
    const hh_mm_ss clock{whole - day};
    char out[32];
    // The basic UTC form YYYYMMDDTHHMMSSZ, as in COMPLETED and LAST-MODIFIED.
    std::snprintf(out, sizeof out, "%04d%02u%02uT%02d%02d%02dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(clock.hours().count()), int(clock.minutes().count()),
                  int(clock.seconds().count()));
    return out;
}

namespace {

// One content line as written: its physical lines (folded continuations
// included) from `begin` to `end`, the unfolded name and value.
struct Line {
    // Byte offsets into the text, half-open and including line ends and continuations, so
    // rewritten can cut the line out exactly.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string name; // upper case, without parameters
    std::string head; // the name with its parameters, as written
    std::string value;
    std::string newline; // the terminator of its first physical line
};

std::vector<Line> contentLines(std::string_view bytes)
{
    std::vector<Line> lines;
    std::size_t at = 0;
    // Lines are split on '\n'; a physical line starting with a space or tab continues the previous
    // content line. A last line without a line end gets an empty newline.
    while (at < bytes.size()) {
        Line line;
        line.begin = at;
        std::string unfolded;
        bool first = true;
        while (at < bytes.size()) {
            const std::size_t nl = bytes.find('\n', at);
            const std::size_t stop = nl == std::string_view::npos ? bytes.size() : nl + 1;
            std::string_view physical = bytes.substr(at, stop - at);
            std::string_view body = physical;
            std::string terminator;
            // Only CRLF and LF end a line; a lone CR stays in the body.
            if (body.ends_with("\r\n")) {
                body.remove_suffix(2);
                terminator = "\r\n";
            } else if (body.ends_with('\n')) {
                body.remove_suffix(1);
                terminator = "\n";
            }
            if (first) {
                unfolded.append(body);
                line.newline = terminator;
                first = false;
            } else {
                // The first character, the folding space or tab, is dropped when unfolding.
                unfolded.append(body.substr(1));
            }
            at = stop;
            if (at >= bytes.size() || (bytes[at] != ' ' && bytes[at] != '\t'))
                break;
        }
        line.end = at;
        // The name ends at the first ';' or ':'; the value follows the first ':' outside quotes.
        std::size_t nameEnd = unfolded.find_first_of(";:");
        line.name = upper(unfolded.substr(0, nameEnd == std::string::npos ? unfolded.size() : nameEnd));
        bool quoted = false;
        // Quotes are tracked so a colon inside a quoted parameter does not end the head:
        // SUMMARY;X="a:b":Hi gives head SUMMARY;X="a:b" and value Hi. With no such colon, head and
        // value stay empty.
        for (std::size_t i = 0; i < unfolded.size(); ++i) {
            if (unfolded[i] == '"')
                quoted = !quoted;
            else if (unfolded[i] == ':' && !quoted) {
                line.head = unfolded.substr(0, i);
                line.value = unfolded.substr(i + 1);
                break;
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

// A VTODO as line indexes into contentLines' result.
struct Block {
    std::size_t beginLine = 0;
    std::size_t endLine = 0;                 // the END:VTODO line
    std::optional<std::size_t> firstChild;   // the first nested BEGIN
    std::vector<std::size_t> properties;     // its own lines, not its alarms'
    std::string uid;
    bool occurrence = false; // has RECURRENCE-ID
};

// A stack of open component kinds tracks nesting. A VTODO opened while another is open is not a
// block of its own, and one never closed is dropped. END lines pop whatever kind is on top.
std::vector<Block> toDoBlocks(const std::vector<Line>& lines)
{
    std::vector<Block> blocks;
    std::vector<std::string> stack;
    std::optional<Block> open;
    std::size_t openDepth = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.name == "BEGIN") {
            const std::string kind = upper(trimmed(line.value));
            // The first component nested at the to-do's own depth, so rewritten can add lines
            // before it.
            if (open && stack.size() == openDepth && !open->firstChild)
                open->firstChild = i;
            stack.push_back(kind);
            if (kind == "VTODO" && !open) {
                open = Block{};
                open->beginLine = i;
                openDepth = stack.size();
            }
            continue;
        }
        if (line.name == "END") {
            if (open && stack.size() == openDepth) {
                open->endLine = i;
                blocks.push_back(std::move(*open));
                open.reset();
            }
            if (!stack.empty())
                stack.pop_back();
            continue;
        }
        // Only lines at the to-do's own depth are its properties, never its alarms' lines.
        if (open && stack.size() == openDepth) {
            open->properties.push_back(i);
            if (line.name == "UID")
                open->uid = line.value;
            else if (line.name == "RECURRENCE-ID")
                open->occurrence = true;
        }
    }
    return blocks;
}

} // namespace

namespace {

// The to-do an edit is for: the one with the UID that is no moved occurrence,
// else its first moved occurrence (a UID without a master).
const Block* targetOf(const std::vector<Block>& blocks, std::string_view uid)
{
    // Matches the raw UID from the text, compared exactly.
    const Block* target = nullptr;
    for (const Block& block : blocks) {
        if (block.uid != uid)
            continue;
        if (!block.occurrence)
            return &block;
        if (!target)
            target = &block;
    }
    return target;
}

// The same to-do as libical reads it.
icalcomponent* componentOf(icalcomponent* root, std::string_view uid)
{
    // Mirrors targetOf on libical's tree: the to-do without RECURRENCE-ID, else the first one
    // found.
    icalcomponent* found = nullptr;
    for (icalcomponent* vcalendar : calendars(root)) {
        for (icalcomponent* c = icalcomponent_get_first_component(vcalendar, ICAL_VTODO_COMPONENT); c;
             c = icalcomponent_get_next_component(vcalendar, ICAL_VTODO_COMPONENT)) {
            const char* id = icalcomponent_get_uid(c);
            if (!id || uid != id)
                continue;
            if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                return c;
            if (!found)
                found = c;
        }
    }
    return found;
}

// A content line folded as RFC 5545 asks: no physical line longer than 75
// octets, continuations starting with a space, never inside a character.
std::string folded(const std::string& line, const std::string& newline)
{
    std::string out;
    std::size_t at = 0;
    std::size_t room = 75;
    // The first physical line takes 75 octets; continuations take 74 plus their leading space. A
    // 160-octet ASCII line becomes 75, 74 and 11 octets.
    while (line.size() - at > room) {
        std::size_t cut = at + room;
        // The cut moves back over UTF-8 continuation bytes (10xxxxxx), so a character is never
        // split.
        while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line, at, cut - at);
        out += newline;
        out += ' ';
        at = cut;
        room = 74;
    }
    out.append(line, at, std::string::npos);
    return out;
}

// The text with the to-do's own lines changed: each of `wanted` (a name and
// its whole line, without its line end) replaces the first line of that name,
// further ones go, and a missing one is added before the to-do's alarms;
// every line named in `dropped` goes. Everything else stays byte for byte.
std::string rewritten(std::string_view bytes, const std::vector<Line>& lines, const Block& target,
                      const std::vector<std::pair<std::string, std::string>>& wanted,
                      const std::vector<std::string>& dropped)
{
    // Added lines take the line end of the BEGIN:VTODO line, or CRLF when it has none.
    const std::string newline = lines[target.beginLine].newline.empty() ? "\r\n" : lines[target.beginLine].newline;
    std::unordered_map<std::size_t, std::string> replace; // line index -> new text ("" removes it)
    std::string added;
    for (const auto& [name, line] : wanted) {
        bool placed = false;
        for (std::size_t index : target.properties) {
            if (lines[index].name != name)
                continue;
            const std::string& end = lines[index].newline.empty() ? newline : lines[index].newline;
            // Each replaced line keeps its own line end; later lines of the same name map to ""
            // and vanish.
            replace[index] = placed ? std::string() : folded(line, end) + end;
            placed = true;
        }
        if (!placed)
            added += folded(line, newline) + newline;
    }
    // This runs after `wanted`, so a name in both lists is removed.
    for (std::size_t index : target.properties)
        if (std::find(dropped.begin(), dropped.end(), lines[index].name) != dropped.end())
            replace[index] = std::string();
    // Added lines go before the first nested component, such as an alarm, else before END:VTODO.
    const std::size_t insertAt = lines[target.firstChild.value_or(target.endLine)].begin;

    std::string out;
    out.reserve(bytes.size() + added.size() + 64);
    std::size_t copied = 0;
    // `copied` marks how far the original bytes have been written out; unchanged spans are copied
    // in one piece between changed lines.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // The insert line is a BEGIN or END, never one of the to-do's properties, so it is never
        // replaced here.
        if (line.begin == insertAt) {
            out.append(bytes.substr(copied, line.begin - copied));
            out.append(added);
            copied = line.begin;
        }
        const auto change = replace.find(i);
        if (change == replace.end())
            continue;
        out.append(bytes.substr(copied, line.begin - copied));
        out.append(change->second);
        copied = line.end;
    }
    // Everything after the last change is copied as it is.
    out.append(bytes.substr(copied));
    return out;
}

std::string dateText(int year, int month, int day)
{
    char out[16];
    // The basic date form YYYYMMDD of a DATE value.
    std::snprintf(out, sizeof out, "%04d%02d%02d", year, month, day);
    return out;
}

std::string wallText(const icaltimetype& wall, bool utc)
{
    char out[32];
    // "Z" is written only for UTC; TZID and floating values carry none.
    std::snprintf(out, sizeof out, "%04d%02d%02dT%02d%02d%02d%s", wall.year, wall.month, wall.day, wall.hour,
                  wall.minute, wall.second, utc ? "Z" : "");
    return out;
}

} // namespace

// The text must parse before anything is changed. `edited` is written only when the result is
// edited.
EditResult complete(std::string_view bytes, std::string_view uid, SysTime at, std::string& edited)
{
    if (!parse(bytes))
        return EditResult::unreadable;
    const std::vector<Line> lines = contentLines(bytes);
    const std::vector<Block> blocks = toDoBlocks(lines);
    const Block* target = targetOf(blocks, uid);
    if (!target)
        return EditResult::notFound;

    // The same stamp goes into COMPLETED and LAST-MODIFIED.
    const std::string stamp = utcText(at);
    std::string out = rewritten(bytes, lines, *target,
                                {{"STATUS", "STATUS:COMPLETED"},
                                 {"COMPLETED", "COMPLETED:" + stamp},
                                 {"PERCENT-COMPLETE", "PERCENT-COMPLETE:100"},
                                 {"LAST-MODIFIED", "LAST-MODIFIED:" + stamp}},
                                {});

    // The edit must read back as the same calendar with the to-do completed.
    const std::optional<std::vector<ToDo>> check = toDos(out, corvel::Calendar::current());
    if (!check)
        return EditResult::unreadable;
    const bool done = std::any_of(check->begin(), check->end(), [&](const ToDo& todo) {
        return todo.uid.toStdString() == uid && todo.completed;
    });
    if (!done && !target->occurrence)
        return EditResult::unreadable;
    edited = std::move(out);
    return EditResult::edited;
}

EditResult moveDue(std::string_view bytes, std::string_view uid, SysTime day, SysTime at,
                   const corvel::Calendar& calendar, std::string& edited)
{
    // The libical tree is needed here to read the DUE's value and zone as libical resolves them.
    const Root root = parse(bytes);
    if (!root)
        return EditResult::unreadable;
    const std::vector<Line> lines = contentLines(bytes);
    const std::vector<Block> blocks = toDoBlocks(lines);
    const Block* target = targetOf(blocks, uid);
    icalcomponent* component = componentOf(root.get(), uid);
    if (!target || !component)
        return EditResult::notFound;

    // The year, month and day of the start of `day` in the calendar.
    const corvel::DateComponents date = calendar.components(calendar.startOfDay(day));
    const When due = whenOf(icalcomponent_get_first_property(component, ICAL_DUE_PROPERTY), component);
    const Line* dueLine = nullptr;
    // The to-do's first DUE line of its own; later ones are dropped by rewritten.
    for (std::size_t index : target->properties)
        if (lines[index].name == "DUE" && !dueLine)
            dueLine = &lines[index];

    std::string line;
    std::optional<SysTime> expected;
    std::vector<std::string> dropped;
    // Also taken when the DUE cannot be read or the block has no DUE line of its own; a line
    // without a readable DUE gets the head DUE;VALUE=DATE.
    if (!due.valid() || !dueLine || due.isDate()) {
        // A date stays a date; a to-do without one gets the day. A due date
        // replaces a DURATION, which may not stand beside it.
        line = (dueLine && due.valid() ? dueLine->head : std::string("DUE;VALUE=DATE")) + ":" +
               dateText(date.year, date.month, date.day);
        // Midnight of the day in the calendar, which is how momentOf reads a date.
        expected = calendar.date({date.year, date.month, date.day, 0, 0, 0});
        // DURATION is dropped only when a DUE line is being added.
        if (!dueLine)
            dropped.push_back("DURATION");
    } else {
        // The time of day the user sees, on the new day, written in the zone
        // the line was written in (its TZID, UTC or floating).
        const std::optional<SysTime> was = momentOf(due, calendar);
        if (!was)
            return EditResult::unreadable;
        // A to-do due at 09:30 in the user's calendar stays due at 09:30 on the new day; wallOf
        // then writes that moment in the line's own zone, so a TZID three hours away gets its own
        // wall time.
        const corvel::DateComponents clock = calendar.components(*was);
        expected = calendar.settingTime(clock.hour, clock.minute, clock.second, calendar.startOfDay(day));
        if (!expected)
            return EditResult::unreadable;
        // A UTC line keeps its Z; a TZID head keeps its zone; a floating time is written in the
        // calendar's zone.
        const bool utc = due.zone == icaltimezone_get_utc_timezone();
        line = dueLine->head + ":" + wallText(wallOf(*expected, due, calendar), utc);
    }
    std::string out =
        rewritten(bytes, lines, *target, {{"DUE", line}, {"LAST-MODIFIED", "LAST-MODIFIED:" + utcText(at)}}, dropped);

    // The edit must read back as the same calendar with the to-do due then.
    const std::optional<std::vector<ToDo>> check = toDos(out, calendar);
    if (!check)
        return EditResult::unreadable;
    const bool moved = std::any_of(check->begin(), check->end(), [&](const ToDo& todo) {
        return todo.uid.toStdString() == uid && todo.due == expected;
    });
    if (!moved && !target->occurrence)
        return EditResult::unreadable;
    edited = std::move(out);
    return EditResult::edited;
}

} // namespace IcsCalendar
