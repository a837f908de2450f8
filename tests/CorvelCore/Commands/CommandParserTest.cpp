/*
 * Tests the CommandParser readers of typed commands. timer turns a duration phrase into seconds.
 * level turns a volume or brightness phrase into a name and a fraction. clock and spoken turn
 * seconds back into display and speech text. Each reader returns nullopt when any unknown word,
 * character or out-of-range amount is left over.
 */
#include <CorvelCore/CommandParser.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace corvel;

TEST(CommandParser, Timer)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<double> seconds;
    };
    // Groups must be separated by blanks. A unit-less number counts as minutes after a prefix, and
    // also after a group with a unit ("10 mins 5" is 15 minutes). The total must be from 1 to
    // 86,400 seconds, inclusive.
    const Case cases[] = {
        {"minutes", "5m", 300},
        {"hours and minutes", "1h 30m", 5400},
        {"fractional hours", "1.5h", 5400},
        {"short prefix means minutes", "t 10", 600},
        {"long prefix means minutes", "timer 10", 600},
        {"prefix with unit", "timer 90 secs", 90},
        {"unit words", "2 hours", 7200},
        {"three groups", "1 h 2 m 3 s", 3723},
        {"case and outer blanks", "  Timer 90 SECONDS\t", 90},
        {"group without unit after one with", "10 mins 5", 900},
        {"one second is the least", "1s", 1},
        {"one day is the most", "24h", 86400},
        {"bare number is no timer", "5", std::nullopt},
        {"groups must be apart", "1h30m", std::nullopt},
        {"groups must be apart too", "5m30s", std::nullopt},
        {"zero", "0s", std::nullopt},
        {"below a second", "0.5s", std::nullopt},
        {"over a day", "25h", std::nullopt},
        {"left-over dot", "10 sec.", std::nullopt},
        {"left-over word", "5 apples", std::nullopt},
        {"prefix alone", "timer", std::nullopt},
        {"empty", "", std::nullopt},
        {"non-ASCII digits do not read as a number", "\u0665m", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandParser::timer(c.text), c.seconds) << c.name << ": " << c.text;
}

TEST(CommandParser, Level)
{
    using Level = CommandParser::Level;
    struct Case {
        const char* text;
        std::optional<Level> level;
    };
    // The number is a percentage with an optional '%'. 150 is held at 1, but 1000 is refused. The
    // keyword must come first and nothing may follow the number.
    const Case cases[] = {
        {"volume 40", Level{"volume", 0.4}},
        {"Bright 80 %", Level{"brightness", 0.8}},
        {"brightness 0", Level{"brightness", 0}},
        {"VOL 7%", Level{"volume", 0.07}},
        {"vol 150", Level{"volume", 1}},
        {"vol 1000", std::nullopt},
        {"volume", std::nullopt},
        {"volume 40 please", std::nullopt},
        {"set volume 40", std::nullopt},
        {"sound 40", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandParser::level(c.text), c.level) << c.text;
}

TEST(CommandParser, ClockText)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // Fractions round up (0.2 shows 0:01, 3599.5 becomes an hour). Negative values and NaN show
    // 0:00. Minutes are not zero-padded until hours appear.
    const Case cases[] = {
        {0.2, "0:01"},     {0, "0:00"},         {-3, "0:00"},
        {245, "4:05"},     {3599, "59:59"},     {3599.5, "1:00:00"},
        {3723, "1:02:03"}, {36000, "10:00:00"}, {std::numeric_limits<double>::quiet_NaN(), "0:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandParser::clock(c.seconds), c.text) << c.seconds;
}

TEST(CommandParser, SpokenDuration)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // Here values round to the nearest second instead (0.4 gives 0, 59.5 gives 60 and reads "1
    // minute"). Zero parts are left out, and singular words are used for 1.
    const Case cases[] = {
        {0, "0 seconds"},          {0.4, "0 seconds"},
        {1.5, "2 seconds"},        {59.5, "1 minute"},
        {61, "1 minute 1 second"}, {120, "2 minutes"},
        {3600, "1 hour"},          {3660, "1 hour 1 minute"},
        {3601, "1 hour 1 second"}, {7322, "2 hours 2 minutes 2 seconds"},
        {-5, "0 seconds"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandParser::spoken(c.seconds), c.text) << c.seconds;
}
