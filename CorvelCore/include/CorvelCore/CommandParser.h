#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the command palette and the assistant read out of typed commands:
// countdown lengths, level commands, and durations as clock or spoken text.
// Pure and callable from any thread.
namespace corvel::CommandParser {

struct Level {
    std::string kind; // "volume" or "brightness"
    double value = 0; // 0...1
    bool operator==(const Level&) const = default;
};

// "25m", "1h 30m", "timer 10" (a bare number needs the "timer " or "t " prefix and
// means minutes). Seconds between 1 and 86,400, or nothing.
std::optional<double> timer(std::string_view text);

// "volume 40", "bright 80%": the whole text is one control word and up to three digits.
std::optional<Level> level(std::string_view text);

// Seconds rounded up, as "m:ss" or from an hour on "h:mm:ss"; zero or less is "0:00".
std::string clock(double seconds);

// Seconds rounded to whole ones, as "1 hour 2 minutes" or "0 seconds"; less than zero counts as zero.
std::string spoken(double seconds);

} // namespace corvel::CommandParser
