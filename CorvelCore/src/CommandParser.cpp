/*
 * Reads short spoken commands and formats durations: `timer` turns text such as "timer 5" or "1h
 * 30m" into seconds, `level` reads a volume or brightness setting as a fraction, and `clock` and
 * `spoken` write a count of seconds back out. The two parsers lower-case and trim the text first,
 * then match it against patterns that are compiled once and shared.
 */
#include "CorvelCore/CommandParser.h"

#include "CommandText.h"
#include "CorvelCore/Text.h"

#include <unicode/regex.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace corvel::CommandParser {

namespace {

using CommandText::readDecimal;
using CommandText::toUnicode;
using CommandText::toUtf8;
using CommandText::trimSpacesAndTabs;

// Past this a count of seconds no longer fits the integer arithmetic below; no
// countdown comes near it.
constexpr double maxSeconds = 9.0e18;

// Any compile failure aborts the process, so callers always get a usable pattern.
std::unique_ptr<icu::RegexPattern> compile(const char16_t* source)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString(source), 0, where, status));
    // The patterns are fixed; one that does not compile is a programming fault.
    if (U_FAILURE(status) || !pattern)
        std::abort();
    return pattern;
}

// Compiled once; a compiled pattern is read-only and hands out a matcher per call.
const icu::RegexPattern& timerPattern()
{
    // Each match is a number with an optional unit; the trailing \b keeps a unit from ending
    // inside a word, so "5 hx" leaves " hx" unmatched and the whole text is refused.
    static const std::unique_ptr<icu::RegexPattern> pattern = compile(
        uR"((\d+(?:\.\d+)?)\s*(hours|hour|hrs|hr|h|minutes|minute|mins|min|m|seconds|second|secs|sec|s)?\b)");
    return *pattern;
}

const icu::RegexPattern& levelPattern()
{
    static const std::unique_ptr<icu::RegexPattern> pattern =
        compile(uR"(^(volume|vol|brightness|bright)\s+(\d{1,3})\s*%?$)");
    return *pattern;
}

std::string lowerTrimmed(std::string_view text)
{
    return std::string(trimSpacesAndTabs(Text::lower(text)));
}

std::string counted(long long number, const char* unit)
{
    std::string part = std::to_string(number) + " " + unit;
    if (number != 1)
        part += 's';
    return part;
}

} // namespace

// Sums every group in seconds, e.g. "1h 30m" gives 3600 + 1800 = 5400; a number without a unit
// counts as minutes.
std::optional<double> timer(std::string_view text)
{
    std::string s = lowerTrimmed(text);
    bool prefixed = false;
    // Only the first matching prefix is stripped; it lets a bare number such as "t 5" stand as a
    // timer.
    for (const std::string_view prefix : {std::string_view("timer "), std::string_view("t ")}) {
        if (s.starts_with(prefix)) {
            s = std::string(trimSpacesAndTabs(std::string_view(s).substr(prefix.size())));
            prefixed = true;
            break;
        }
    }

    const icu::UnicodeString input = toUnicode(s);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(timerPattern().matcher(input, status));
    if (U_FAILURE(status))
        return std::nullopt;

    struct Group {
        std::string number;
        std::string unit;
    };
    std::vector<Group> groups;
    icu::UnicodeString rest;
    int32_t consumed = 0;
    // `rest` gathers the text between matches, with `consumed` marking where the previous match
    // ended.
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        rest.append(input, consumed, start - consumed);
        consumed = end;
        groups.push_back({toUtf8(matcher->group(1, status)), toUtf8(matcher->group(2, status))});
    }
    if (U_FAILURE(status) || groups.empty())
        return std::nullopt;
    rest.append(input, consumed, input.length() - consumed);
    // The whole text must be number-and-unit groups and white space.
    if (!trimSpacesAndTabs(toUtf8(rest)).empty())
        return std::nullopt;

    double total = 0;
    bool anyUnit = false;
    for (const Group& group : groups) {
        // \d also matches non-ASCII digits, which do not read as a number here.
        const std::optional<double> number = readDecimal(group.number);
        if (!number)
            return std::nullopt;
        double factor = 60;
        if (!group.unit.empty()) {
            anyUnit = true;
            // Only the unit's first letter decides, so "mins" and "m" both give 60.
            factor = group.unit.front() == 'h' ? 3600 : group.unit.front() == 's' ? 1 : 60;
        }
        total += *number * factor;
    }
    // Without a prefix a unitless number such as "5" is refused rather than read as five minutes.
    if (!anyUnit && !prefixed)
        return std::nullopt;
    // Accepts from one second up to one day inclusive.
    if (total < 1 || total > 86400)
        return std::nullopt;
    return total;
}

std::optional<Level> level(std::string_view text)
{
    const icu::UnicodeString input = toUnicode(lowerTrimmed(text));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(levelPattern().matcher(input, status));
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status))
        return std::nullopt;
    const std::string word = toUtf8(matcher->group(1, status));
    const std::optional<double> number = readDecimal(toUtf8(matcher->group(2, status)));
    if (U_FAILURE(status) || !number)
        return std::nullopt;
    // Any word starting "vol" is volume, otherwise brightness; up to three digits are read, so
    // "volume 250" clamps to 1.0 and "volume 50%" gives 0.5.
    return Level{word.starts_with("vol") ? "volume" : "brightness", std::clamp(*number / 100, 0.0, 1.0)};
}

std::string clock(double seconds)
{
    // Also catches NaN, which fails every comparison.
    if (!(seconds > 0))
        return "0:00";
    // Rounds up, so 59.2 seconds shows "1:00"; 3725 shows "1:02:05".
    const auto total = static_cast<long long>(std::ceil(std::min(seconds, maxSeconds)));
    char buffer[64];
    if (total >= 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", total / 3600, total % 3600 / 60,
                      total % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", total / 60, total % 60);
    return buffer;
}

std::string spoken(double seconds)
{
    // A negative duration would otherwise read as "-5 seconds"; none is ever meant.
    const long long total = seconds > 0 ? std::llround(std::min(seconds, maxSeconds)) : 0;
    std::vector<std::string> parts;
    if (total >= 3600)
        parts.push_back(counted(total / 3600, "hour"));
    if (total % 3600 >= 60)
        parts.push_back(counted(total % 3600 / 60, "minute"));
    // Seconds are named when nonzero or when nothing else was, so 0 reads "0 seconds" and 3600
    // reads just "1 hour".
    if (total % 60 > 0 || parts.empty())
        parts.push_back(counted(total % 60, "second"));
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty())
            text += ' ';
        text += part;
    }
    return text;
}

} // namespace corvel::CommandParser
