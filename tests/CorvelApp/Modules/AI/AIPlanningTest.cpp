// The planning prompts and every reader of the model's answers, as tables, on
// a pinned New York calendar (daylight saving starts there on 2025-03-09).
#include "Modules/AI/AIPlanning.h"
#include "Modules/AI/AIDayPlanner.h"

#include "TestCalendars.h"

#include <gtest/gtest.h>

using corvel::SysTime;
using corvel::test::newYork;

namespace {

// Builds a New York wall-clock time through the pinned calendar and dereferences what date returns
// without a check, so every call in these tests must name a local time that exists on that day.
SysTime ny(int y, int m, int d, int hour = 0, int minute = 0)
{
    return *newYork().date({y, m, d, hour, minute, 0});
}

// Friday 2025-03-07, 10:00.
const SysTime now = ny(2025, 3, 7, 10);

// Builds one Today item for the tables. By default it has no due date, no time, is not overdue and
// has priority 0. Each call takes a new random planner ref, so no two items share a ref, and
// VoiceAnswers compares refs on that basis.
TodayItem item(QString title, std::optional<SysTime> due = std::nullopt, bool hasTime = false,
               bool overdue = false, int priority = 0)
{
    TodayItem i;
    i.ref = TaskRef::planner(QUuid::createUuid());
    i.title = std::move(title);
    i.due = due;
    i.hasTime = hasTime;
    i.overdue = overdue;
    i.priority = priority;
    return i;
}

// The expected strings use the same shortTime formatter as the code under test, so these tables do
// not fix whether the clock reads in 12 or 24 hours.
QString clockOf(SysTime t)
{
    return AIPlanning::shortTime(t, newYork());
}

// The result of reading a clock text against Friday 10:00; nullopt means the text is refused.
TEST(AIPlanning, ClockTexts)
{
    struct Row {
        const char* text;
        std::optional<SysTime> time;
    };
    // The expected times show these rules. Seconds are accepted. A one-digit minute works without
    // a 12-hour mark ("9:5") but not with one ("9:5pm"). Words after the clock are ignored, so
    // "9:30 tomorrow" still lands on Friday. A leading '+' is accepted and a '-' is refused. An
    // hour over 12 with am or pm is refused, and so are 24:00, :60, a bare hour and a dot
    // separator.
    const std::vector<Row> rows = {
        {"9:30", ny(2025, 3, 7, 9, 30)},
        {" 14:05 \t", ny(2025, 3, 7, 14, 5)},
        {"09:30:00", ny(2025, 3, 7, 9, 30)},
        {"9:5", ny(2025, 3, 7, 9, 5)},
        {"9:30 tomorrow", ny(2025, 3, 7, 9, 30)},
        {"0:00", ny(2025, 3, 7, 0, 0)},
        // A 12-hour mark names the time it says, not the morning.
        {"9:30pm", ny(2025, 3, 7, 21, 30)},
        {"9:30 PM", ny(2025, 3, 7, 21, 30)},
        {"9 pm", ny(2025, 3, 7, 21, 0)},
        {"9pm", ny(2025, 3, 7, 21, 0)},
        {"12am", ny(2025, 3, 7, 0, 0)},
        {"12pm", ny(2025, 3, 7, 12, 0)},
        {"12:30am", ny(2025, 3, 7, 0, 30)},
        {"7:15 a.m.", ny(2025, 3, 7, 7, 15)},
        {"11:59 P.M.", ny(2025, 3, 7, 23, 59)},
        {"24:00", std::nullopt},
        {"9", std::nullopt},
        {"9.30", std::nullopt},
        {"9:5pm", std::nullopt},
        {"13pm", std::nullopt},
        {"0am", std::nullopt},
        {"21:30pm", std::nullopt},
        {"9:60", std::nullopt},
        {":30", std::nullopt},
        {"ab:cd", std::nullopt},
        {" 9:30", ny(2025, 3, 7, 9, 30)},
        {"+9:30", ny(2025, 3, 7, 9, 30)},
        {"-1:30", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        // Failures then report which text in the table failed.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(AIPlanning::time(QString::fromUtf8(row.text), now, newYork()), row.time);
    }
    // The clock skips 2:00 to 3:00 that Sunday: the next time that exists.
    EXPECT_EQ(AIPlanning::time(QStringLiteral("2:30am"), ny(2025, 3, 9, 8), newYork()), ny(2025, 3, 9, 3, 0));
}

// Pairs of JSON values and the integer number() should take from them. Integers, whole doubles and
// strings holding exactly a signed integer are read. Fractions, padded strings, words, null,
// booleans, arrays and the empty string all give nullopt.
TEST(AIPlanning, Numbers)
{
    const std::vector<std::pair<corvel::Json, std::optional<qint64>>> rows = {
        {3, 3},
        {"3", 3},
        {3.0, 3},
        {-2, -2},
        {"-2", -2},
        {2.5, std::nullopt},
        {" 3", std::nullopt},
        {"3 ", std::nullopt},
        {"three", std::nullopt},
        {nullptr, std::nullopt},
        {true, std::nullopt},
        {corvel::Json::array({1}), std::nullopt},
        {"", std::nullopt},
    };
    // dump() prints the JSON value in the failure message, because rows have no name.
    for (const auto& [json, value] : rows)
        EXPECT_EQ(AIPlanning::number(&json), value) << json.dump();
    // A missing value, passed as a null pointer, reads as no number rather than failing.
    EXPECT_EQ(AIPlanning::number(nullptr), std::nullopt);
}

// How one task is shown to the model on Friday. The rows show these rules. An untimed task due
// today only gets "(due Today)" when it is overdue. A time today shows just the clock. Yesterday
// and tomorrow are named, and other days read as "Wed, Mar 12". Priority 3 or 4 adds "(high
// priority)" after the date part, and priority 2 adds nothing.
TEST(AIPlanning, TaskLines)
{
    struct Row {
        const char* name;
        TodayItem item;
        QString line;
    };
    const std::vector<Row> rows = {
        {"no date", item(QStringLiteral("Read")), QStringLiteral("Read")},
        {"today untimed, not overdue", item(QStringLiteral("Read"), ny(2025, 3, 7)), QStringLiteral("Read")},
        {"today untimed, overdue", item(QStringLiteral("Read"), ny(2025, 3, 7), false, true),
         QStringLiteral("Read (due Today)")},
        {"today at a time", item(QStringLiteral("Call"), ny(2025, 3, 7, 15, 30), true),
         QStringLiteral("Call (due ") + clockOf(ny(2025, 3, 7, 15, 30)) + QLatin1Char(')')},
        {"yesterday", item(QStringLiteral("Pay"), ny(2025, 3, 6, 9), true, true),
         QStringLiteral("Pay (due Yesterday)")},
        {"tomorrow untimed", item(QStringLiteral("Pay"), ny(2025, 3, 8)),
         QStringLiteral("Pay (due Tomorrow)")},
        {"tomorrow at a time, high priority",
         item(QStringLiteral("Ship"), ny(2025, 3, 8, 17), true, false, 3),
         QStringLiteral("Ship (due Tomorrow, ") + clockOf(ny(2025, 3, 8, 17)) +
             QStringLiteral(") (high priority)")},
        {"another day", item(QStringLiteral("Trip"), ny(2025, 3, 12)),
         QStringLiteral("Trip (due Wed, Mar 12)")},
        {"urgent without a date", item(QStringLiteral("Fix"), std::nullopt, false, false, 4),
         QStringLiteral("Fix (high priority)")},
        {"medium priority is not marked", item(QStringLiteral("Fix"), std::nullopt, false, false, 2),
         QStringLiteral("Fix")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // line() needs now and the calendar, because "Today", "Yesterday" and "Tomorrow" are
        // worked out relative to that instant in New York.
        EXPECT_EQ(AIPlanning::line(row.item, now, newYork()), row.line);
    }
}

// Pins each prompt word for word. The header clock is 24-hour with the weekday ("Friday 21:05"),
// while a meeting line uses shortTime. An empty meeting or task list reads "none". Schedule and
// voice tasks are numbered from 0, and spoken lines are numbered from 1.
TEST(AIPlanning, UserMessages)
{
    const QStringList tasks{QStringLiteral("Write report"), QStringLiteral("Call Ana")};
    const QStringList meetings{QStringLiteral("Standup 9:00 AM to 9:15 AM"),
                               QStringLiteral("Lunch 12:00 PM to 1:00 PM")};
    EXPECT_EQ(AIPlanning::clock(now, newYork()), "Friday 10:00");
    EXPECT_EQ(
        AIPlanning::schedulePrompt(tasks, meetings, now, newYork()),
        "Now: Friday 10:00.\nMeetings today: Standup 9:00 AM to 9:15 AM; Lunch 12:00 PM to 1:00 PM\nTasks:\n"
        "0. Write report\n1. Call Ana");
    EXPECT_EQ(AIPlanning::schedulePrompt(tasks, {}, ny(2025, 3, 7, 21, 5), newYork()),
              "Now: Friday 21:05.\nMeetings today: none\nTasks:\n0. Write report\n1. Call Ana");
    // The two spoken lines are passed in order, including the correction, so the model sees both
    // "gym at six" and "no, seven".
    EXPECT_EQ(AIPlanning::voicePrompt({QStringLiteral("gym at six"), QStringLiteral("no, seven")}, tasks, {},
                                      now, newYork()),
              "Now: Friday 10:00.\nMeetings today: none\nOpen tasks:\n0. Write report\n1. Call Ana\nWhat "
              "they said:\n"
              "1. gym at six\n2. no, seven");
    // With nothing said, the prompt still ends in the "What they said:" heading followed by a bare
    // newline.
    EXPECT_EQ(AIPlanning::voicePrompt({}, {}, meetings, now, newYork()),
              "Now: Friday 10:00.\nMeetings today: Standup 9:00 AM to 9:15 AM; Lunch 12:00 PM to 1:00 PM\n"
              "Open tasks:\nnone\nWhat they said:\n");
    // The coach prompt says "Meetings ahead" instead of "Meetings today" and states focused
    // minutes as "35 of 120".
    EXPECT_EQ(AIPlanning::coachPrompt(tasks, {}, 35, 120, now, newYork()),
              "Now: Friday 10:00.\nMeetings ahead: none\nFocused today: 35 of 120 minutes.\nTasks:\n0. Write "
              "report\n"
              "1. Call Ana");
    // The ask prompt joins tasks with "; " on one line and passes the question without trimming,
    // so its spaces reach the model.
    EXPECT_EQ(AIPlanning::askPrompt(QStringLiteral(" What is first? "), tasks, meetings, now, newYork()),
              "Now: Friday 10:00.\nMeetings today: Standup 9:00 AM to 9:15 AM; Lunch 12:00 PM to 1:00 PM\n"
              "Open tasks: Write report; Call Ana\nQuestion:  What is first? ");
    EXPECT_EQ(AIPlanning::askPrompt(QStringLiteral("Q"), {}, {}, now, newYork()),
              "Now: Friday 10:00.\nMeetings today: none\nOpen tasks: none\nQuestion: Q");
    // The day planner's prompt has only the clock and numbered tasks, with no meetings line.
    EXPECT_EQ(AIDayPlanner::prompt(tasks, now, newYork()),
              "Now: Friday 10:00.\nTasks:\n0. Write report\n1. Call Ana");

    CalendarNext::Event standup;
    standup.title = QStringLiteral("Standup");
    standup.start = ny(2025, 3, 7, 9);
    standup.end = ny(2025, 3, 7, 9, 15);
    // A meeting line is its title, then start and end through shortTime, joined by " to ".
    EXPECT_EQ(AIPlanning::meetingLine(standup, newYork()), QStringLiteral("Standup ") +
                                                               clockOf(standup.start) +
                                                               QStringLiteral(" to ") + clockOf(standup.end));
}

// Reads the model's schedule answers against four titles on Friday.
TEST(AIPlanning, ScheduleAnswers)
{
    const QStringList titles{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                             QStringLiteral("D")};
    const auto parse = [&](const char* answer) {
        return AIPlanning::parseSchedule(QString::fromUtf8(answer), titles, now, newYork());
    };

    // Prose and a json code fence surround the object, and the fence is stripped. The expected
    // slots show these rules. Slots are sorted by start. 500 minutes becomes 180 and 5 becomes 10.
    // "45" as a string reads as 45, and no minutes gives 30. "9:00am" and "1:30pm" read as 12-hour
    // times. The note and the tip are trimmed.
    const auto full = parse(R"(Here you go:
```json
{"slots":[{"task":1,"start":"14:00","minutes":5,"note":" Quick one "},
          {"task":"0","start":"09:00","minutes":500},
          {"task":3,"start":"9:00am","minutes":"45"},
          {"task":2,"start":"1:30pm"}],
 "tip":"  Go easy. "}
```)");
    ASSERT_TRUE(full);
    ASSERT_EQ(full->daySlots.size(), 4u);
    EXPECT_EQ(full->daySlots[0],
              (DaySlot{0, QStringLiteral("A"), ny(2025, 3, 7, 9), 180, QString(), std::nullopt}));
    // Tasks 0 and 3 both start at 9:00. The sort is stable, so task 0, which comes first in the
    // answer, stays ahead.
    EXPECT_EQ(full->daySlots[1],
              (DaySlot{3, QStringLiteral("D"), ny(2025, 3, 7, 9), 45, QString(), std::nullopt}))
        << "equal starts keep the answer's order";
    EXPECT_EQ(full->daySlots[2],
              (DaySlot{2, QStringLiteral("C"), ny(2025, 3, 7, 13, 30), 30, QString(), std::nullopt}))
        << "a 12-hour time read as the afternoon; no minutes give 30";
    EXPECT_EQ(full->daySlots[3], (DaySlot{1, QStringLiteral("B"), ny(2025, 3, 7, 14), 10,
                                          QStringLiteral("Quick one"), std::nullopt}));
    EXPECT_EQ(full->tip, "Go easy.");

    // The first entry for a task uses its index even when that entry is dropped.
    const auto twice = parse(R"({"slots":[{"task":2,"start":"25:00"},{"task":2,"start":"10:00"},
                                         {"task":0,"start":"11:00"}]})");
    ASSERT_TRUE(twice);
    // Task 2's second entry has a valid 10:00 start but is still skipped as a repeat, so only task
    // 0 is left. With no "tip" key the tip is empty.
    ASSERT_EQ(twice->daySlots.size(), 1u);
    EXPECT_EQ(twice->daySlots[0].index, 0);
    EXPECT_EQ(twice->tip, "");

    struct Row {
        const char* name;
        const char* answer;
    };
    // Each of these answers gives nullopt as a whole. A single non-object slot spoils even a good
    // slot next to it. Slots that are all dropped (out of range, unreadable start, non-integer
    // index) leave nothing, and nothing is a refusal. A numeric start such as 10 is not read as a
    // clock.
    const std::vector<Row> rejected = {
        {"a string among the slots", R"({"slots":[{"task":0,"start":"10:00"},"oops"]})"},
        {"slots not a list", R"({"slots":{"task":0,"start":"10:00"}})"},
        {"indices out of range", R"({"slots":[{"task":4,"start":"10:00"},{"task":-1,"start":"10:00"}]})"},
        {"no readable start", R"({"slots":[{"task":0,"start":"soon"},{"task":1,"start":10}]})"},
        {"an index that is no number",
         R"({"slots":[{"task":"first","start":"10:00"},{"task":1.5,"start":"10:00"}]})"},
        {"no JSON", "I could not plan that."},
        {"empty slots", R"({"slots":[],"tip":"x"})"},
    };
    for (const Row& row : rejected) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parse(row.answer), std::nullopt);
    }
}

// Reads the model's spoken plan against two existing tasks, "Write report" and "Call Ana".
TEST(AIPlanning, VoiceAnswers)
{
    std::vector<TodayItem> existing{item(QStringLiteral("Write report")), item(QStringLiteral("Call Ana"))};
    const auto parse = [&](const std::string& answer) {
        return AIPlanning::parseVoicePlan(QString::fromStdString(answer), existing, now, newYork());
    };
    // Tracing the expected result: the first entry takes existing task 1 under its stored title,
    // and 200 minutes is cut to 120. "Buy milk" is trimmed and 5 minutes is raised to 10. "CALL
    // ana" and "buy MILK" are dropped as case-blind repeats of titles already taken, and existing
    // 7 becomes a new task. The string "0" picks Write report at 11:00, ignoring "x". Blank or
    // missing titles without a valid existing index are dropped. Timed items are sorted by start,
    // and untimed items come last.
    const auto plan = parse(R"({"items":[
        {"existing":1,"title":"ignored","start":"15:00","minutes":200},
        {"existing":null,"title":"  Buy milk  ","minutes":"5"},
        {"existing":1,"title":"CALL ana","start":"9:00"},
        {"existing":1,"title":"Call the bank","start":"2pm"},
        {"existing":7,"title":"buy MILK","start":"8:00"},
        {"existing":"0","title":"x","start":"11:00"},
        {"title":"   "},
        {"existing":-1,"start":"12:00"}
      ],"say":" Four things. Right? "})");
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->items.size(), 4u);
    EXPECT_EQ(plan->items[0].title, "Write report");
    EXPECT_EQ(plan->items[0].ref, existing[0].ref);
    EXPECT_EQ(plan->items[0].start, ny(2025, 3, 7, 11));
    EXPECT_EQ(plan->items[1].title, "Call the bank") << "the same task again becomes a new one by its title";
    EXPECT_EQ(plan->items[1].ref, std::nullopt);
    EXPECT_EQ(plan->items[1].start, ny(2025, 3, 7, 14));
    EXPECT_EQ(plan->items[2].title, "Call Ana");
    EXPECT_EQ(plan->items[2].minutes, 120);
    EXPECT_EQ(plan->items[2].ref, existing[1].ref);
    EXPECT_EQ(plan->items[3].title, "Buy milk") << "untimed after the timed ones";
    EXPECT_EQ(plan->items[3].start, std::nullopt);
    EXPECT_EQ(plan->items[3].minutes, 10);
    EXPECT_EQ(plan->say, "Four things. Right?");
    // Each planned item gets its own id, even when one is tied to an existing task.
    EXPECT_NE(plan->items[0].id, plan->items[1].id);

    // Only the first ten items are read; long titles are cut at 120 characters.
    std::string many = R"({"items":[)";
    // Builds a list of twelve title-only items, "Task 0" to "Task 11".
    for (int i = 0; i < 12; ++i)
        many += (i ? "," : "") + std::string(R"({"title":"Task )") + std::to_string(i) + R"("})";
    many += "]}";
    const auto ten = parse(many);
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->items.size(), 10u);
    // Items past the tenth are ignored, so "Task 9" is last.
    EXPECT_EQ(ten->items.back().title, "Task 9");
    // 130 characters, of which 120 are expected to survive.
    const std::string longTitle(130, 'x');
    const auto cut = parse(R"({"items":[{"title":")" + longTitle + R"("}]})");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->items[0].title.size(), 120);

    // A non-object item spoils the whole plan. An answer whose only item has an empty title, or
    // with no items key at all, also gives nullopt.
    EXPECT_EQ(parse(R"({"items":[{"title":"A"},3]})"), std::nullopt);
    EXPECT_EQ(parse(R"({"items":[{"title":""}]})"), std::nullopt);
    EXPECT_EQ(parse(R"({"say":"nothing"})"), std::nullopt);
}

// The coach's pick against three titles. Minutes are capped at 90 and a 0 break is raised to 1. A
// missing length or break defaults to 25 and 5. Values inside the range, such as 33 and 21, are
// kept as they are. Prose before the JSON is allowed, and a missing or out-of-range task refuses
// the pick.
TEST(AIPlanning, CoachAnswers)
{
    const QStringList titles{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    struct Row {
        const char* name;
        const char* answer;
        std::optional<FocusPick> pick;
    };
    const std::vector<Row> rows = {
        {"clamped", R"({"task":0,"minutes":120,"break":0,"why":" Start here. "})",
         FocusPick{0, QStringLiteral("A"), 90, 1, QStringLiteral("Start here."), std::nullopt}},
        {"task as a string, defaults", R"(Sure: {"task":"1"})",
         FocusPick{1, QStringLiteral("B"), 25, 5, QString(), std::nullopt}},
        {"not rounded to the offered lengths", R"({"task":2,"minutes":33,"break":21})",
         FocusPick{2, QStringLiteral("C"), 33, 21, QString(), std::nullopt}},
        {"out of range", R"({"task":5})", std::nullopt},
        {"no task", R"({"minutes":25})", std::nullopt},
        {"no JSON", "Focus on A.", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AIPlanning::parseCoach(QString::fromUtf8(row.answer), titles), row.pick);
    }
}

TEST(AIPlanning, StepAndTaskLists)
{
    // Only non-blank strings become steps, and at most six are kept. The blank and the number 4
    // are skipped before counting, which is why "f" is the sixth.
    EXPECT_EQ(AIPlanning::parseSteps(QStringLiteral(R"({"steps":["a","b"," ","c",4,"d","e","f","g","h"]})")),
              (QStringList{"a", "b", "c", "d", "e", "f"}));
    // An all-number list, a string in place of a list, or plain prose all give an empty list
    // rather than an error.
    EXPECT_EQ(AIPlanning::parseSteps(QStringLiteral(R"({"steps":[1,2,3]})")), QStringList());
    EXPECT_EQ(AIPlanning::parseSteps(QStringLiteral(R"({"steps":"a, b"})")), QStringList());
    EXPECT_EQ(AIPlanning::parseSteps(QStringLiteral("Open the file")), QStringList());
    // Builds a tasks list of twenty strings "T0" to "T19". The expected result keeps twelve,
    // ending with "T11".
    QString twenty = QStringLiteral(R"({"tasks":[)");
    for (int i = 0; i < 20; ++i)
        twenty += (i ? QStringLiteral(",") : QString()) + QStringLiteral("\"T%1\"").arg(i);
    twenty += QStringLiteral("]}");
    const QStringList tasks = AIPlanning::parseTasks(twenty);
    EXPECT_EQ(tasks.size(), 12);
    EXPECT_EQ(tasks.last(), "T11");
    // The task reader also strips a plain code fence and trims each entry.
    EXPECT_EQ(AIPlanning::parseTasks(QStringLiteral("```\n{\"tasks\":[\" Call mum tomorrow 5pm \"]}\n```")),
              QStringList{"Call mum tomorrow 5pm"});
}

// Reads the day planner's top picks. The second argument is how many tasks were offered, and
// indices at or above it are dropped.
TEST(AIDayPlanner, PickAnswers)
{
    struct Row {
        const char* name;
        const char* answer;
        std::optional<AIDayPlanner::Suggestion> suggestion;
    };
    // With 5 tasks offered, [7,2,2,40] keeps only the first 2: 7 and 40 are out of range and the
    // second 2 is a repeat. "x" is dropped but "1" and "0" are read. An answer with no usable
    // index at all gives nullopt.
    const std::vector<Row> rows = {
        {"out of range and repeated dropped", R"({"top":[7,2,2,40],"tip":" Start small. "})",
         AIDayPlanner::Suggestion{{2}, QStringLiteral("Start small.")}},
        {"strings read as numbers", R"({"top":["1","0","x"]})", AIDayPlanner::Suggestion{{1, 0}, QString()}},
        {"at most five", R"({"top":[0,1,2,3,4,5,6]})", AIDayPlanner::Suggestion{{0, 1, 2, 3, 4}, QString()}},
        {"empty", R"({"top":[],"tip":"x"})", std::nullopt},
        {"only a word", R"({"top":["soon"]})", std::nullopt},
        {"not a list", R"({"top":3})", std::nullopt},
        {"no JSON", "Do the report.", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the "at most five" row starts with 'a', so it offers 7 tasks, which makes indices 5
        // and 6 valid and tests the cap of five. Every other row offers 5.
        EXPECT_EQ(AIDayPlanner::parse(QString::fromUtf8(row.answer), row.name[0] == 'a' ? 7 : 5),
                  row.suggestion);
    }
}

} // namespace
