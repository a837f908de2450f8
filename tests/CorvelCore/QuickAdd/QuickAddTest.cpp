/*
 * Runs table-driven cases through QuickAdd::parse with the New York calendar and checks that each
 * one yields the expected title, due moment, time flag, priority, tags and repetition. The fixed
 * moments below surround the spring-forward switch, so the cases can show which dues land before
 * or after it. Each TEST builds an array of Case values and passes each one to check, which parses
 * the input and compares every field. Because check uses EXPECT rather than ASSERT, one failing
 * case does not hide the ones after it.
 */
#include "TestCalendars.h"

#include <CorvelCore/QuickAdd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvel;
using namespace corvel::test;

namespace {

// Moments in New York, March 2024: the clocks sprang forward on Sunday the 10th.
const SysTime wedMorning = est(2024, 3, 6, 10, 0); // a Wednesday
const SysTime wedEarly = est(2024, 3, 6, 8, 0);
const SysTime wedEvening = est(2024, 3, 6, 18, 30);
const SysTime friMorning = est(2024, 3, 8, 10, 0);
const SysTime satEvening = est(2024, 3, 9, 18, 0);
// From the 10th on, the moments use edt rather than est, matching the switch described above.
const SysTime sunMorning = edt(2024, 3, 10, 10, 0);
const SysTime monMorning = edt(2024, 3, 11, 10, 0);

// Every field after the title has a default, so a short case such as {"morning run"} expects no
// due date, no clock time, priority 0, no tags and no repetition.
struct Expect {
    std::string title;
    // nullopt means the parser found no usable date. Dues given to est without an hour are
    // date-only expectations.
    std::optional<SysTime> due = std::nullopt;
    // True only when a clock time was read, as in "5pm" or "tonight". A date alone, such as
    // "tomorrow", leaves it false.
    bool hasTime = false;
    // Zero means no mark was found. The tables below use levels 1 to 4, and 4 is the strongest
    // ("!!!!", "!urgent").
    int priority = 0;
    std::vector<std::string> tags = {};
    std::optional<Recurrence> recurrence = std::nullopt;
};

struct Case {
    const char* name;
    const char* input;
    SysTime now;
    Expect expected;
};

// Dues are compared through utcText, which takes the optional values on both sides, so a missing
// due on one side is reported like any other mismatch.
void check(const Case& c)
{
    const QuickTask task = QuickAdd::parse(c.input, c.now, newYork());
    // Tags every failing expectation below with the case name and the quoted input, since the
    // loops run many cases through this one function.
    SCOPED_TRACE(std::string(c.name) + ": \"" + c.input + "\"");
    EXPECT_EQ(task.title, c.expected.title);
    EXPECT_EQ(utcText(task.due), utcText(c.expected.due));
    EXPECT_EQ(task.hasTime, c.expected.hasTime);
    EXPECT_EQ(task.priority, c.expected.priority);
    EXPECT_EQ(task.tags, c.expected.tags);
    EXPECT_EQ(task.recurrence, c.expected.recurrence);
}

} // namespace

TEST(QuickAdd, WorkedExamples)
{
    // A bare time that has already passed moves to tomorrow: "gym 5pm" at 18:30 on Wednesday gives
    // Thursday 17:00. A named day such as "today" keeps the past time instead. When every word is
    // a mark, as in "tomorrow" or "next week", the words stay as the title. "at 5" becomes 17:00.
    // "at 7" stays 07:00, and because that is already past at 08:00 it moves to Thursday. "noon"
    // is taken as a time but leaves its "at" in the title.
    const Case cases[] = {
        {"everything at once",
         "buy milk tomorrow 5pm !! #home",
         wedMorning,
         {"buy milk", est(2024, 3, 7, 17), true, 2, {"home"}}},
        {"a bare time already past is tomorrow", "gym 5pm", wedEvening, {"gym", est(2024, 3, 7, 17), true}},
        {"a named day keeps a past time", "gym today 5pm", wedEvening, {"gym", est(2024, 3, 6, 17), true}},
        {"tom is tomorrow", "call tom", wedMorning, {"call", est(2024, 3, 7)}},
        {"sat is Saturday", "sat down", wedMorning, {"down", est(2024, 3, 9)}},
        {"only marks: the words stay the title", "tomorrow", wedMorning, {"tomorrow", est(2024, 3, 7)}},
        {"standup after nine is tomorrow",
         "standup every weekday at 9",
         wedMorning,
         {"standup", est(2024, 3, 7, 9), true, 0, {}, Recurrence::weekdays}},
        {"standup before nine is today",
         "standup every weekday at 9",
         wedEarly,
         {"standup", est(2024, 3, 6, 9), true, 0, {}, Recurrence::weekdays}},
        {"every friday on a Friday is today",
         "review every friday",
         friMorning,
         {"review", est(2024, 3, 8), false, 0, {}, Recurrence::weekly}},
        {"friday on a Friday is a week later", "review friday", friMorning, {"review", edt(2024, 3, 15)}},
        {"next friday on a Friday is a week later",
         "review next friday",
         friMorning,
         {"review", edt(2024, 3, 15)}},
        {"next week on a Sunday is tomorrow", "next week", sunMorning, {"next week", edt(2024, 3, 11)}},
        {"next week on a Monday is a week later", "next week", monMorning, {"next week", edt(2024, 3, 18)}},
        {"noon leaves its at",
         "lunch at noon with team",
         wedMorning,
         {"lunch at with team", est(2024, 3, 6, 12), true}},
        {"a clock time has no afternoon rule",
         "meet at 5:30",
         wedEarly,
         {"meet", est(2024, 3, 7, 5, 30), true}},
        {"at 5 is the afternoon", "meet at 5", wedMorning, {"meet", est(2024, 3, 6, 17), true}},
        {"at 7 is the morning", "meet at 7", wedEarly, {"meet", est(2024, 3, 7, 7), true}},
        {"at 12 is noon", "meet at 12", wedMorning, {"meet", est(2024, 3, 6, 12), true}},
        {"a later time replaces tonight's",
         "tonight at 9",
         wedMorning,
         {"tonight at 9", est(2024, 3, 6, 9), true}},
        {"tonight keeps an earlier time",
         "at 9 tonight",
         wedMorning,
         {"at 9 tonight", est(2024, 3, 6, 9), true}},
        {"tonight alone is eight", "movie tonight", wedMorning, {"movie", est(2024, 3, 6, 20), true}},
        {"morning as the first word is a word", "morning run", wedMorning, {"morning run"}},
        {"tomorrow morning", "run tomorrow morning", wedMorning, {"run", est(2024, 3, 7, 9), true}},
        {"this morning takes this", "run this morning", wedEarly, {"run", est(2024, 3, 6, 9), true}},
        {"evening after a named day",
         "friday dinner evening",
         wedMorning,
         {"dinner", est(2024, 3, 8, 18), true}},
        {"evening without a day stays", "quiet evening", wedMorning, {"quiet evening"}},
        {"a passed month date is next year's",
         "pay rent by jan 5",
         wedMorning,
         {"pay rent", est(2025, 1, 5)}},
        {"trailing by is dropped", "jan 5 pay rent by", wedMorning, {"pay rent", est(2025, 1, 5)}},
        {"due is dropped from the end", "report due friday", wedMorning, {"report", est(2024, 3, 8)}},
        {"a lone # is no tag", "#", wedMorning, {"#"}},
        {"the later priority wins",
         "file taxes !!! !low",
         wedMorning,
         {"file taxes", std::nullopt, false, 1}},
        {"daily alone", "daily", wedMorning, {"daily", est(2024, 3, 6), false, 0, {}, Recurrence::daily}},
        {"empty line", "", wedMorning, {""}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(QuickAdd, DatesAndRepetition)
{
    // Near the year's end, so day, week and month-date steps cross into 2025.
    const SysTime dec30 = est(2024, 12, 30, 10);
    // 2024 is a leap year, so a one-month step from the 31st clamps to February 29.
    const SysTime jan31 = est(2024, 1, 31, 10);
    // "x 2w" from Wednesday March 6 gives midnight EDT on the 20th, so week offsets count calendar
    // days in the zone across the switch. In "marathon 10", the first three letters name March and
    // both words are taken, so the line stays the title while the due becomes March 10. A month
    // date equal to today stays today, but one a day earlier goes to next year. An impossible ISO
    // date stays in the title, while "feb 30" is removed and gives no date.
    const Case cases[] = {
        {"days", "x 3d", dec30, {"x", est(2025, 1, 2)}},
        {"weeks across spring-forward", "x 2w", wedMorning, {"x", edt(2024, 3, 20)}},
        {"signed offset", "x -1d", wedMorning, {"x", est(2024, 3, 5)}},
        {"in days", "x in 3 days", wedMorning, {"x", est(2024, 3, 9)}},
        {"in weeks across the year", "x in 2 weeks", dec30, {"x", est(2025, 1, 13)}},
        {"in a month clamps", "x in 1 month", jan31, {"x", est(2024, 2, 29)}},
        {"in hours is no date", "x in 2 hours", wedMorning, {"x in 2 hours"}},
        {"next month clamps", "x next month", jan31, {"x", est(2024, 2, 29)}},
        {"next without a unit stays", "next", wedMorning, {"next"}},
        {"month date still ahead", "x dec 25", wedMorning, {"x", est(2024, 12, 25)}},
        {"month date of today is today", "x dec 30", dec30, {"x", est(2024, 12, 30)}},
        {"month date just passed", "x dec 29", dec30, {"x", est(2025, 12, 29)}},
        {"month date at the turn of the year", "x jan 5", dec30, {"x", est(2025, 1, 5)}},
        {"day before month", "x 5 march", wedMorning, {"x", est(2025, 3, 5)}},
        {"three letters name the month", "marathon 10", wedMorning, {"marathon 10", est(2024, 3, 10)}},
        {"february 30 gives no date", "dentist feb 30", wedMorning, {"dentist"}},
        {"february 29 outside a leap year", "x feb 29", est(2025, 1, 1), {"x"}},
        {"ISO date in the calendar's zone", "x 2024-03-20", wedMorning, {"x", edt(2024, 3, 20)}},
        {"ISO date that does not exist stays", "x 2024-02-30", wedMorning, {"x 2024-02-30"}},
        {"ISO leap day", "x 2024-02-29", wedMorning, {"x", est(2024, 2, 29)}},
        {"ISO 31st of a 30-day month stays", "x 2024-04-31", wedMorning, {"x 2024-04-31"}},
        {"ISO month 13 stays", "x 2024-13-01", wedMorning, {"x 2024-13-01"}},
        {"ISO day 0 stays", "x 2024-03-00", wedMorning, {"x 2024-03-00"}},
        {"ISO year 0 stays", "x 0000-03-01", wedMorning, {"x 0000-03-01"}},
        {"ISO date with letters stays", "x 2024-0a-01", wedMorning, {"x 2024-0a-01"}},
        {"on before a weekday is taken", "meet on monday", wedMorning, {"meet", edt(2024, 3, 11)}},
        {"this before a weekday is taken", "x this friday", wedMorning, {"x", est(2024, 3, 8)}},
        {"every day",
         "water plants every day",
         wedMorning,
         {"water plants", est(2024, 3, 6), false, 0, {}, Recurrence::daily}},
        {"every week", "x every week", wedMorning, {"x", est(2024, 3, 6), false, 0, {}, Recurrence::weekly}},
        {"every month",
         "x every month",
         wedMorning,
         {"x", est(2024, 3, 6), false, 0, {}, Recurrence::monthly}},
        {"every weekday name",
         "x every mon",
         wedMorning,
         {"x", edt(2024, 3, 11), false, 0, {}, Recurrence::weekly}},
        {"repeat words", "x weekly", wedMorning, {"x", est(2024, 3, 6), false, 0, {}, Recurrence::weekly}},
        {"weekdays", "x weekdays", wedMorning, {"x", est(2024, 3, 6), false, 0, {}, Recurrence::weekdays}},
        {"every alone stays", "every", wedMorning, {"every"}},
        {"punctuation and case around words",
         "Call Mom Tomorrow, 5PM.",
         wedMorning,
         {"Call Mom", est(2024, 3, 7, 17), true}},
        {"any white space splits", "buy\tmilk\n\xC2\xA0tomorrow ", wedMorning, {"buy milk", est(2024, 3, 7)}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(QuickAdd, DaylightSavingAndImpossibleNumbers)
{
    // On the spring-forward day, 2:30 does not exist, so the due becomes 03:00 EDT. On the
    // fall-back day, 1:30 happens twice, and the first of the two is chosen. An offset too large
    // for the calendar removes its word but leaves no due. A 20-digit number does not fit in 64
    // bits, so it is not read as an offset and stays as a word. When a later impossible date
    // follows "tomorrow", the result is no date at all.
    const Case cases[] = {
        {"a time in the spring-forward gap is the next existing one",
         "nap 2:30",
         est(2024, 3, 10, 1, 0),
         {"nap", edt(2024, 3, 10, 3, 0), true}},
        {"a repeated hour gives the first",
         "call 1:30",
         edt(2024, 11, 3, 0, 30),
         {"call", edt(2024, 11, 3, 1, 30), true}},
        {"tomorrow's time across the switch", "gym 5pm", satEvening, {"gym", edt(2024, 3, 10, 17), true}},
        {"too many days give no date", "ship in 99999999 days", wedMorning, {"ship"}},
        {"too many weeks give no date", "ship 9223372036854775807w", wedMorning, {"ship"}},
        {"numbers beyond 64 bits are words",
         "ship 99999999999999999999d",
         wedMorning,
         {"ship 99999999999999999999d"}},
        {"a day number too large", "x jan 99999999999", wedMorning, {"x"}},
        {"a negative day", "x jan -5", wedMorning, {"x"}},
        {"a later impossible date replaces an earlier one", "x tomorrow 99999999d", wedMorning, {"x"}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(QuickAdd, ClockReader)
{
    // Every valid clock time on March 6 is at or after this moment, so each due stays on the 6th.
    // "0:00" shows that a time equal to now is not moved to tomorrow.
    const SysTime midnight = est(2024, 3, 6);
    struct Row {
        const char* word;
        int hour; // -1: no time
        int minute;
    };
    const Row rows[] = {
        {"9:15", 9, 15},     {"17:45", 17, 45}, {"5:30", 5, 30}, {"0:00", 0, 0},     {"5::30", 5, 30},
        {"5pm", 17, 0},      {"12am", 0, 0},    {"12pm", 12, 0}, {"5:30pm", 17, 30}, {"11am", 11, 0},
        {"5:30PM,", 17, 30}, {"5", -1, 0},      {"0pm", -1, 0},  {"13pm", -1, 0},    {"5:60", -1, 0},
        {"24:00", -1, 0},    {"1:2:3", -1, 0},  {"pm", -1, 0},   {"five:30", -1, 0}, {"5:3o", -1, 0},
    };
    // Each word is placed after "x". A row with no time expects the whole input back as the title,
    // with nothing else set.
    for (const Row& row : rows) {
        const std::string input = std::string("x ") + row.word;
        if (row.hour < 0)
            check({"no time", input.c_str(), midnight, {input}});
        else
            check({"time", input.c_str(), midnight, {"x", est(2024, 3, 6, row.hour, row.minute), true}});
    }
    // A bare hour after "at" is refused at 13 and at 0, although 5, 7, 9 and 12 are accepted
    // above.
    check({"at 13 is no time", "x at 13", midnight, {"x at 13"}});
    check({"at 0 is no time", "x at 0", midnight, {"x at 0"}});
}

TEST(QuickAdd, WeekdayNames)
{
    // From Wednesday March 6: a weekday word is never today.
    const std::pair<const char*, SysTime> rows[] = {
        {"sunday", est(2024, 3, 10)},  {"sun", est(2024, 3, 10)},       {"monday", edt(2024, 3, 11)},
        {"mon", edt(2024, 3, 11)},     {"tuesday", edt(2024, 3, 12)},   {"tue", edt(2024, 3, 12)},
        {"tues", edt(2024, 3, 12)},    {"wednesday", edt(2024, 3, 13)}, {"wed", edt(2024, 3, 13)},
        {"thursday", est(2024, 3, 7)}, {"thu", est(2024, 3, 7)},        {"thur", est(2024, 3, 7)},
        {"thurs", est(2024, 3, 7)},    {"friday", est(2024, 3, 8)},     {"fri", est(2024, 3, 8)},
        {"saturday", est(2024, 3, 9)}, {"sat", est(2024, 3, 9)},
    };
    // The "by" before the weekday is dropped, as in the rent case. Thursday to Saturday fall
    // before the switch and use est, while the later days use edt.
    for (const auto& [word, due] : rows) {
        const std::string input = std::string("x by ") + word;
        check({"weekday", input.c_str(), wedMorning, {"x", due}});
    }
    // Weekday names are matched only as the full names and the listed short forms. This is unlike
    // months, where "marathon" was enough to name March.
    check({"not a weekday", "x satur", wedMorning, {"x satur"}});
}

TEST(QuickAdd, PrioritiesAndTags)
{
    // The p forms run from p0 at level 4 down to p3 at level 1, so "p4" is refused. The "!" forms
    // with a digit start at "!1", which is level 3.
    const std::pair<const char*, int> marks[] = {
        {"!!!!", 4},    {"!urgent", 4}, {"P0", 4}, {"!!!", 3}, {"!high", 3}, {"!1", 3}, {"p1", 3}, {"!!", 2},
        {"!medium", 2}, {"!med", 2},    {"!2", 2}, {"p2", 2},  {"!low", 1},  {"!3", 1}, {"p3", 1},
    };
    for (const auto& [mark, priority] : marks) {
        const std::string input = std::string("x ") + mark;
        check({"priority mark", input.c_str(), wedMorning, {"x", std::nullopt, false, priority}});
    }
    // A word outside the accepted marks is left in the title and gives priority 0.
    for (const char* word : {"!4", "p4", "!", "!!!!!"}) {
        const std::string input = std::string("x ") + word;
        check({"not a priority mark", input.c_str(), wedMorning, {input}});
    }

    // Tags are removed from the title but counted as marks, so "#home" on its own keeps "#home" as
    // the title while still recording the tag "home".
    const Case cases[] = {
        {"tags keep case, order, duplicates and trailing punctuation",
         "plan #Work, #a #a",
         wedMorning,
         {"plan", std::nullopt, false, 0, {"Work,", "a", "a"}}},
        {"a tag that is all marks keeps the line as title",
         "#home",
         wedMorning,
         {"#home", std::nullopt, false, 0, {"home"}}},
        {"tags and marks mixed with dates",
         "#ops !high deploy friday 9am",
         wedMorning,
         {"deploy", est(2024, 3, 8, 9), true, 3, {"ops"}}},
    };
    for (const Case& c : cases)
        check(c);
}
