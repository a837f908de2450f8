#include "CorvelCore/QuickAdd.h"

#include "CorvelCore/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace corvel {

namespace {

constexpr std::array<std::string_view, 4> recurrenceRaw{"daily", "weekdays", "weekly", "monthly"};
constexpr std::array<std::string_view, 4> recurrenceTitle{"Every day", "Every weekday", "Every week",
                                                          "Every month"};

} // namespace

std::string_view rawValue(Recurrence recurrence)
{
    return recurrenceRaw[static_cast<std::size_t>(recurrence)];
}

std::optional<Recurrence> recurrenceFromRaw(std::string_view raw)
{
    for (std::size_t i = 0; i < recurrenceRaw.size(); ++i) {
        if (recurrenceRaw[i] == raw)
            return static_cast<Recurrence>(i);
    }
    return std::nullopt;
}

std::string_view title(Recurrence recurrence)
{
    return recurrenceTitle[static_cast<std::size_t>(recurrence)];
}

SysTime next(Recurrence recurrence, SysTime after, const Calendar& calendar)
{
    const auto plusDays = [&](SysTime from, int days) {
        return calendar.adding(CalendarUnit::day, days, from).value_or(from);
    };
    switch (recurrence) {
    case Recurrence::daily:
        return plusDays(after, 1);
    case Recurrence::weekly:
        return plusDays(after, 7);
    case Recurrence::monthly:
        return calendar.adding(CalendarUnit::month, 1, after).value_or(after);
    case Recurrence::weekdays: {
        SysTime day = plusDays(after, 1);
        // Every locale's week has working days; the bound only keeps a calendar
        // that claims otherwise from looping.
        for (int step = 0; step < 7 && calendar.isDateInWeekend(day); ++step) {
            const auto following = calendar.adding(CalendarUnit::day, 1, day);
            if (!following)
                break;
            day = *following;
        }
        return day;
    }
    }
    return after;
}

void to_json(Json& json, Recurrence recurrence)
{
    json = std::string(rawValue(recurrence));
}

std::optional<Recurrence> recurrenceFromJson(const Json& json)
{
    const auto* raw = json.get_ptr<const Json::string_t*>();
    return raw ? recurrenceFromRaw(*raw) : std::nullopt;
}

namespace {

// A few words each: a scan comparing lengths and first letters costs less
// than a tree's string comparisons, and every word of every line is looked up.
template <class Value> struct Entry {
    std::string_view word;
    Value value;
};

template <class Value, std::size_t N>
std::optional<Value> lookup(const Entry<Value> (&table)[N], std::string_view key)
{
    if (key.empty())
        return std::nullopt;
    for (const auto& [word, value] : table) {
        if (word.size() == key.size() && word.front() == key.front() && word == key)
            return value;
    }
    return std::nullopt;
}

constexpr Entry<int> weekdayTable[] = {
    {"sunday", 1},   {"monday", 2}, {"tuesday", 3}, {"wednesday", 4}, {"thursday", 5}, {"friday", 6},
    {"saturday", 7}, {"sun", 1},    {"mon", 2},     {"tue", 3},       {"tues", 3},     {"wed", 4},
    {"thu", 5},      {"thur", 5},   {"thurs", 5},   {"fri", 6},       {"sat", 7},
};

constexpr Entry<int> monthTable[] = {
    {"jan", 1}, {"feb", 2}, {"mar", 3}, {"apr", 4},  {"may", 5},  {"jun", 6},
    {"jul", 7}, {"aug", 8}, {"sep", 9}, {"oct", 10}, {"nov", 11}, {"dec", 12},
};

constexpr Entry<int> priorityMarks[] = {
    {"!!!!", 4}, {"!urgent", 4}, {"p0", 4},                         //
    {"!!!", 3},  {"!high", 3},   {"!1", 3},   {"p1", 3},            //
    {"!!", 2},   {"!medium", 2}, {"!med", 2}, {"!2", 2}, {"p2", 2}, //
    {"!low", 1}, {"!3", 1},      {"p3", 1},
};

// The words after "every".
constexpr Entry<Recurrence> everyUnits[] = {
    {"day", Recurrence::daily},
    {"weekday", Recurrence::weekdays},
    {"week", Recurrence::weekly},
    {"month", Recurrence::monthly},
};

constexpr Entry<Recurrence> repeatWords[] = {
    {"daily", Recurrence::daily},
    {"weekly", Recurrence::weekly},
    {"monthly", Recurrence::monthly},
    {"weekdays", Recurrence::weekdays},
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An optional sign and decimal digits, nothing else. Numbers beyond 64 bits
// are not integers, so they stay words of the title.
std::optional<std::int64_t> integer(std::string_view word)
{
    std::string_view digits = word;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    const std::string_view number = word.front() == '+' ? digits : word;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

struct ClockTime {
    int hour = 0;
    int minute = 0;
};

// A lowercased, trimmed word as a time of day: "9:15", "17:45", "5pm",
// "12am", "5:30pm". A bare number is no time.
std::optional<ClockTime> clock(std::string_view word)
{
    // Every time has an hour in digits.
    if (std::none_of(word.begin(), word.end(), isDigit))
        return std::nullopt;
    enum class Meridiem { none, am, pm };
    Meridiem meridiem = Meridiem::none;
    if (word.ends_with("pm")) {
        meridiem = Meridiem::pm;
        word.remove_suffix(2);
    } else if (word.ends_with("am")) {
        meridiem = Meridiem::am;
        word.remove_suffix(2);
    }

    // The pieces between colons, empty ones skipped ("5::30" is 5:30).
    std::array<std::string_view, 2> pieces;
    std::size_t count = 0;
    std::size_t start = 0;
    while (start <= word.size()) {
        const std::size_t colon = std::min(word.find(':', start), word.size());
        if (colon > start) {
            if (count == pieces.size())
                return std::nullopt;
            pieces[count++] = word.substr(start, colon - start);
        }
        start = colon + 1;
    }
    if (count == 0)
        return std::nullopt;
    const auto hour = integer(pieces[0]);
    if (!hour)
        return std::nullopt;
    std::int64_t minute = 0;
    if (count == 2) {
        const auto parsed = integer(pieces[1]);
        if (!parsed || *parsed < 0 || *parsed > 59)
            return std::nullopt;
        minute = *parsed;
    }

    if (meridiem == Meridiem::none) {
        if (count != 2 || *hour < 0 || *hour > 23)
            return std::nullopt;
        return ClockTime{static_cast<int>(*hour), static_cast<int>(minute)};
    }
    if (*hour < 1 || *hour > 12)
        return std::nullopt;
    const int base = *hour == 12 ? 0 : static_cast<int>(*hour);
    return ClockTime{base + (meridiem == Meridiem::pm ? 12 : 0), static_cast<int>(minute)};
}

bool asciiOnly(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ASCII's white space is Unicode's there: space and tab to carriage return.
bool asciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimmed(std::string_view text, std::string_view characters)
{
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string_view trimSpacesAndTabs(std::string_view text)
{
    return trimmed(text, " \t");
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A little word left at the end of a title once what followed it was read
// ("pay rent by").
bool dangling(std::string_view token)
{
    static constexpr std::string_view words[] = {"at", "on", "by", "due", "for"};
    if (!asciiOnly(token))
        return std::find(std::begin(words), std::end(words), Text::lower(token)) != std::end(words);
    return std::any_of(std::begin(words), std::end(words), [&](std::string_view word) {
        return word.size() == token.size() && std::equal(word.begin(), word.end(), token.begin(),
                                                         [](char a, char b) { return a == asciiLower(b); });
    });
}

// One piece of the line between white space, and the word the rules read in it.
struct Word {
    std::string_view token; // as typed
    std::string_view text;  // lower-cased, without commas and periods around it
    bool plain = true;      // the text is ASCII: one byte, one character
    bool taken = false;     // a rule has read it
};

// What a parse works in, kept by each thread from line to line: the task
// field parses the line again on every keystroke, and a parse then allocates
// only what it returns.
struct Scratch {
    std::vector<std::string> owned; // the tokens of a line with other than ASCII
    std::string lowered;
    std::vector<Word> words;
    std::vector<std::pair<std::size_t, std::size_t>> offsets; // of each word's text in `lowered`

    // Emptied for the next line; what a very long line needed is given back.
    void reset()
    {
        if (lowered.capacity() > 4096 || words.capacity() > 512) {
            *this = Scratch{};
            return;
        }
        owned.clear();
        lowered.clear();
        words.clear();
        offsets.clear();
    }
};

// One parse: the scan over the words, the rules that follow it, the title.
// Lines are mostly plain ASCII, read here byte by byte without allocating a
// string per word; a word with other characters goes through the Unicode
// helpers, which count user-perceived characters.
class Parser {
public:
    Parser(std::string_view text, SysTime now, const Calendar& calendar, Scratch& scratch)
        : m_text(text), m_now(now), m_calendar(calendar), m_today(calendar.startOfDay(now)),
          m_todayWeekday(calendar.weekday(m_today)), m_owned(scratch.owned), m_lowered(scratch.lowered),
          m_words(scratch.words)
    {
        scratch.reset();
        split();
        // Each word lower-cased and trimmed of commas and periods, one after
        // the other in one buffer, as offsets until the buffer is complete.
        for (Word& word : m_words) {
            const std::size_t from = m_lowered.size();
            if (asciiOnly(word.token)) {
                m_lowered.resize(from + word.token.size());
                std::transform(word.token.begin(), word.token.end(),
                               m_lowered.begin() + static_cast<std::ptrdiff_t>(from), asciiLower);
            } else {
                m_lowered += Text::lower(word.token);
            }
            const std::string_view text = trimmed(std::string_view(m_lowered).substr(from), ",.");
            const std::size_t start =
                text.empty() ? from : static_cast<std::size_t>(text.data() - m_lowered.data());
            word.plain = asciiOnly(text);
            scratch.offsets.emplace_back(start, text.size());
        }
        for (std::size_t i = 0; i < m_words.size(); ++i) {
            const auto [start, size] = scratch.offsets[i];
            m_words[i].text = std::string_view(m_lowered).substr(start, size);
        }
    }

    QuickTask run()
    {
        using Rule = bool (Parser::*)(std::size_t, std::string_view);
        // Tried in this order on each word not yet taken; the first that matches acts.
        static constexpr std::array<Rule, 16> rules{
            &Parser::tag,         &Parser::priorityMark, &Parser::every,     &Parser::repeatWord,
            &Parser::today,       &Parser::shortOffset,  &Parser::tonight,   &Parser::tomorrow,
            &Parser::nextWord,    &Parser::weekday,      &Parser::inUnits,   &Parser::monthAndDay,
            &Parser::dayAndMonth, &Parser::isoDate,      &Parser::clockWord, &Parser::timeWord,
        };
        for (std::size_t i = 0; i < m_words.size(); ++i) {
            if (m_words[i].taken || m_words[i].text.empty())
                continue;
            for (const Rule rule : rules) {
                if ((this->*rule)(i, m_words[i].text))
                    break;
            }
        }
        for (std::size_t i = 0; i + 1 < m_words.size(); ++i) {
            if (m_words[i].text == "this" && m_words[i + 1].taken)
                m_words[i].taken = true;
        }
        if (m_time) {
            const SysTime base = m_due.value_or(m_today);
            SysTime moment = m_calendar.settingTime(m_time->hour, m_time->minute, 0, base).value_or(base);
            // A bare time already past means its next occurrence; a named day keeps it.
            if (!m_due && moment < m_now)
                moment = m_calendar.adding(CalendarUnit::day, 1, moment).value_or(moment);
            m_due = moment;
        }
        if (m_recurrence && !m_due)
            m_due = m_today;

        return QuickTask{
            .title = title(),
            .due = m_due,
            .hasTime = m_time.has_value(),
            .priority = m_priority,
            .tags = std::move(m_tags),
            .recurrence = m_recurrence,
        };
    }

private:
    // The pieces between runs of white space, as views into the line; a line
    // with other than ASCII is split by the Unicode rules into strings kept here.
    void split()
    {
        if (!asciiOnly(m_text)) {
            m_owned = Text::splitWhitespace(m_text);
            for (const std::string& token : m_owned)
                m_words.push_back(Word{token, {}});
            return;
        }
        std::size_t start = std::string_view::npos;
        for (std::size_t i = 0; i <= m_text.size(); ++i) {
            const bool space = i == m_text.size() || asciiSpace(m_text[i]);
            if (space && start != std::string_view::npos) {
                m_words.push_back(Word{m_text.substr(start, i - start), {}});
                start = std::string_view::npos;
            } else if (!space && start == std::string_view::npos) {
                start = i;
            }
        }
    }

    // The word at k when k is inside the line and not yet taken.
    std::optional<std::string_view> at(std::size_t k) const
    {
        if (k < m_words.size() && !m_words[k].taken)
            return m_words[k].text;
        return std::nullopt;
    }

    std::optional<std::int64_t> integerAt(std::size_t k) const
    {
        const auto word = at(k);
        return word ? integer(*word) : std::nullopt;
    }

    bool wordIs(std::size_t k, std::string_view expected) const
    {
        return k < m_words.size() && m_words[k].text == expected;
    }

    // User-perceived characters of the word at k: its bytes when it is ASCII.
    std::size_t characters(std::size_t k) const
    {
        return m_words[k].plain ? m_words[k].text.size() : Text::graphemeCount(m_words[k].text);
    }

    // The month the first three characters of the word at k name.
    std::optional<int> monthOf(std::size_t k) const
    {
        if (m_words[k].plain)
            return lookup(monthTable, m_words[k].text.substr(0, 3));
        return lookup(monthTable, Text::graphemePrefix(m_words[k].text, 3));
    }

    void take(std::size_t k) { m_words[k].taken = true; }

    std::optional<SysTime> todayPlus(CalendarUnit unit, std::int64_t amount) const
    {
        return m_calendar.adding(unit, amount, m_today);
    }

    // Days from today to the weekday; a week rather than none when today is
    // that weekday, unless today counts.
    int daysUntil(int weekdayNumber, bool todayCounts) const
    {
        const int days = (weekdayNumber - m_todayWeekday + 7) % 7;
        return days == 0 && !todayCounts ? 7 : days;
    }

    // The month date of this year, or of the next once it has passed.
    std::optional<SysTime> monthDate(int month, std::int64_t day) const
    {
        if (day < 1 || day > 31)
            return std::nullopt;
        const int year = m_calendar.components(m_today).year;
        const auto date = m_calendar.date({.year = year, .month = month, .day = static_cast<int>(day)});
        if (!date || *date >= m_today)
            return date;
        return m_calendar.adding(CalendarUnit::year, 1, *date).value_or(*date);
    }

    bool tag(std::size_t i, std::string_view w)
    {
        if (w.front() != '#' || characters(i) < 2)
            return false;
        const std::string_view token = m_words[i].token;
        m_tags.emplace_back(token.substr(Text::graphemePrefix(token, 1).size()));
        take(i);
        return true;
    }

    bool priorityMark(std::size_t i, std::string_view w)
    {
        const auto priority = lookup(priorityMarks, w);
        if (!priority)
            return false;
        m_priority = *priority;
        take(i);
        return true;
    }

    bool every(std::size_t i, std::string_view w)
    {
        const auto n = w == "every" ? at(i + 1) : std::nullopt;
        if (!n)
            return false;
        const std::optional<Recurrence> unit = lookup(everyUnits, *n);
        if (unit) {
            m_recurrence = unit;
        } else if (const auto day = lookup(weekdayTable, *n)) {
            m_recurrence = Recurrence::weekly;
            m_due = todayPlus(CalendarUnit::day, daysUntil(*day, true));
        } else {
            return false;
        }
        take(i);
        take(i + 1);
        return true;
    }

    bool repeatWord(std::size_t i, std::string_view w)
    {
        const auto found = lookup(repeatWords, w);
        if (!found)
            return false;
        m_recurrence = *found;
        take(i);
        return true;
    }

    bool today(std::size_t i, std::string_view w)
    {
        if (w != "today" && w != "tod")
            return false;
        m_due = m_today;
        take(i);
        return true;
    }

    bool shortOffset(std::size_t i, std::string_view w)
    {
        if (w.size() < 2 || (w.back() != 'd' && w.back() != 'w'))
            return false;
        const auto count = integer(w.substr(0, w.size() - 1));
        if (!count)
            return false;
        m_due = todayPlus(w.back() == 'd' ? CalendarUnit::day : CalendarUnit::week, *count);
        take(i);
        return true;
    }

    bool tonight(std::size_t i, std::string_view w)
    {
        if (w != "tonight")
            return false;
        m_due = m_today;
        if (!m_time)
            m_time = ClockTime{20, 0};
        take(i);
        return true;
    }

    bool tomorrow(std::size_t i, std::string_view w)
    {
        if (w != "tomorrow" && w != "tmrw" && w != "tmr" && w != "tom")
            return false;
        m_due = todayPlus(CalendarUnit::day, 1);
        take(i);
        return true;
    }

    bool nextWord(std::size_t i, std::string_view w)
    {
        const auto n = w == "next" ? at(i + 1) : std::nullopt;
        if (!n)
            return false;
        if (*n == "week") {
            // The coming Monday (weekday 2).
            m_due = todayPlus(CalendarUnit::day, daysUntil(2, false));
        } else if (*n == "month") {
            m_due = todayPlus(CalendarUnit::month, 1);
        } else if (const auto day = lookup(weekdayTable, *n)) {
            m_due = todayPlus(CalendarUnit::day, daysUntil(*day, false));
        } else {
            return false;
        }
        take(i);
        take(i + 1);
        return true;
    }

    bool weekday(std::size_t i, std::string_view w)
    {
        const auto day = lookup(weekdayTable, w);
        if (!day)
            return false;
        if (i > 0 && (m_words[i - 1].text == "on" || m_words[i - 1].text == "by") && !m_words[i - 1].taken)
            take(i - 1);
        m_due = todayPlus(CalendarUnit::day, daysUntil(*day, false));
        take(i);
        return true;
    }

    bool inUnits(std::size_t i, std::string_view w)
    {
        if (w != "in")
            return false;
        const auto count = integerAt(i + 1);
        const auto unitWord = at(i + 2);
        if (!count || !unitWord)
            return false;
        if (unitWord->starts_with("day"))
            m_due = todayPlus(CalendarUnit::day, *count);
        else if (unitWord->starts_with("week"))
            m_due = todayPlus(CalendarUnit::week, *count);
        else if (unitWord->starts_with("month"))
            m_due = todayPlus(CalendarUnit::month, *count);
        else
            return false;
        take(i);
        take(i + 1);
        take(i + 2);
        return true;
    }

    bool monthAndDay(std::size_t i, std::string_view)
    {
        if (characters(i) < 3)
            return false;
        const auto month = monthOf(i);
        const auto day = month ? integerAt(i + 1) : std::nullopt;
        if (!day)
            return false;
        m_due = monthDate(*month, *day);
        take(i);
        take(i + 1);
        return true;
    }

    bool dayAndMonth(std::size_t i, std::string_view w)
    {
        const auto day = integer(w);
        const auto month = day && at(i + 1) ? monthOf(i + 1) : std::nullopt;
        if (!month)
            return false;
        m_due = monthDate(*month, *day);
        take(i);
        take(i + 1);
        return true;
    }

    bool isoDate(std::size_t i, std::string_view w)
    {
        if (m_words[i].plain) {
            if (w.size() != 10 || w[4] != '-')
                return false;
        } else if (Text::graphemeCount(w) != 10 ||
                   Text::graphemePrefix(w, 5) != Text::graphemePrefix(w, 4) + "-") {
            return false;
        }
        const auto plain = plainIsoDate(w);
        const auto date = plain ? *plain : m_calendar.parse(w, "yyyy-MM-dd");
        if (!date)
            return false;
        m_due = date;
        take(i);
        return true;
    }

    // "2025-03-14" in ASCII digits, read without a date format: what the
    // format reads it as, in a fraction of the time. Other forms, and years
    // near the switch from the Julian calendar, are left to the format.
    std::optional<std::optional<SysTime>> plainIsoDate(std::string_view w) const
    {
        const auto digits = [&](std::size_t from, std::size_t count) -> std::optional<int> {
            int value = 0;
            for (std::size_t k = from; k < from + count; ++k) {
                if (!isDigit(w[k]))
                    return std::nullopt;
                value = value * 10 + (w[k] - '0');
            }
            return value;
        };
        if (w.size() != 10 || w[4] != '-' || w[7] != '-')
            return std::nullopt;
        const auto year = digits(0, 4);
        const auto month = digits(5, 2);
        const auto day = digits(8, 2);
        if (!year || !month || !day || *year < 1600)
            return std::nullopt;
        return m_calendar.date({.year = *year, .month = *month, .day = *day});
    }

    bool clockWord(std::size_t i, std::string_view w)
    {
        const auto time = clock(w);
        if (!time)
            return false;
        m_time = time;
        take(i);
        if (i > 0 && m_words[i - 1].text == "at" && !m_words[i - 1].taken)
            take(i - 1);
        return true;
    }

    bool timeWord(std::size_t i, std::string_view w)
    {
        if (w == "at") {
            const auto hour = integerAt(i + 1);
            if (!hour || *hour < 1 || *hour > 12)
                return false;
            // "at 5" is an afternoon; from 7 on the hour reads as said.
            m_time = ClockTime{static_cast<int>(*hour < 7 ? *hour + 12 : *hour), 0};
            take(i);
            take(i + 1);
            return true;
        }
        if (w == "noon") {
            m_time = ClockTime{12, 0};
            take(i);
            return true;
        }
        if (w == "morning" || w == "evening") {
            if (i == 0 || !(wordIs(i - 1, "this") || wordIs(i - 1, "tomorrow") || m_due))
                return false;
            m_time = ClockTime{w == "morning" ? 9 : 18, 0};
            take(i);
            return true;
        }
        return false;
    }

    std::string title() const
    {
        // Up to the last word kept that is not a dangling little word.
        std::size_t end = m_words.size();
        while (end > 0 && (m_words[end - 1].taken || dangling(m_words[end - 1].token)))
            --end;
        std::string joined;
        for (std::size_t i = 0; i < end; ++i) {
            if (m_words[i].taken)
                continue;
            if (!joined.empty())
                joined += ' ';
            joined += m_words[i].token;
        }
        // A line made only of marks keeps its words as the title. Tokens
        // hold no white space, so the joined ones need no trimming.
        return joined.empty() ? std::string(trimSpacesAndTabs(m_text)) : joined;
    }

    std::string_view m_text;
    SysTime m_now;
    const Calendar& m_calendar;
    SysTime m_today;
    int m_todayWeekday;
    std::vector<std::string>& m_owned;
    std::string& m_lowered;
    std::vector<Word>& m_words;

    std::optional<ClockTime> m_time;
    std::optional<SysTime> m_due;
    int m_priority = 0;
    std::vector<std::string> m_tags;
    std::optional<Recurrence> m_recurrence;
};

} // namespace

QuickTask QuickAdd::parse(std::string_view text, SysTime now, const Calendar& calendar)
{
    thread_local Scratch scratch;
    return Parser(text, now, calendar, scratch).run();
}

} // namespace corvel
