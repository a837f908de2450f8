// The morning prompt's rule, the suggestion order, the welcome-back line and
// the duration text, as tables.
#include "Modules/Planner/PlanTrigger.h"
#include "Modules/Planner/WelcomeBack.h"

#include "PlannerHarness.h"

#include <gtest/gtest.h>

using namespace corvel::test;

// Each row is a complete trigger context paired with the answer shouldPrompt must give. The loop
// prints the row's name on failure, so a wrong row can be found without a debugger.
TEST(PlanTrigger, Rows)
{
    // Only the time, the event, the sign-in and the New York calendar are set here. Every other
    // field keeps its PlanContext default, so each context below differs from the plain case only
    // in the field it changes.
    const auto context = [](SysTime now, PlanEvent event) {
        PlanContext c;
        c.now = now;
        c.signedIn = true;
        c.event = event;
        c.calendar = newYork();
        return c;
    };
    struct Row {
        const char* name;
        PlanContext context;
        bool ask;
    };
    // asked was prompted today and snoozed once, until 11:00. The next contexts copy it and change
    // one field each, so a changed answer comes from that field alone.
    PlanContext asked = context(ny(2025, 3, 7, 10, 59), PlanEvent::tick);
    asked.lastPromptDay = "2025-03-07";
    asked.snoozedUntil = ny(2025, 3, 7, 11);
    asked.snoozes = 1;
    // now equals snoozedUntil exactly, and the row expects a prompt: the snooze is over at its own
    // boundary, not one tick later.
    PlanContext expired = asked;
    expired.now = ny(2025, 3, 7, 11);
    // This is the same moment with the snooze over, but at two snoozes the row expects no prompt.
    // The count stops further asking even after the time has passed.
    PlanContext twice = expired;
    twice.snoozes = 2;
    // Dropping the snooze and switching to a launch still gives no prompt. A prompt already shown
    // today is not repeated without a pending snooze.
    PlanContext notSnoozed = expired;
    notSnoozed.snoozedUntil.reset();
    notSnoozed.event = PlanEvent::launch;
    // With yesterday's prompt day, a tick expects no prompt but a launch expects one. The kind of
    // event decides, not only the date of the last prompt.
    PlanContext yesterdayTick = context(ny(2025, 3, 7, 9), PlanEvent::tick);
    yesterdayTick.lastPromptDay = "2025-03-06";
    PlanContext yesterdayLaunch = yesterdayTick;
    yesterdayLaunch.event = PlanEvent::launch;
    // Each of these five contexts sets one blocking condition: a plan exists, focus is running,
    // the palette or voice is open, the prompt is off, or the user is signed out. Every one
    // expects no prompt.
    PlanContext planned = context(ny(2025, 3, 7, 9), PlanEvent::launch);
    planned.hasPlanToday = true;
    PlanContext focusing = context(ny(2025, 3, 7, 9), PlanEvent::launch);
    focusing.focusRunning = true;
    PlanContext palette = context(ny(2025, 3, 7, 9), PlanEvent::wake);
    palette.commandOrVoiceOpen = true;
    PlanContext off = context(ny(2025, 3, 7, 9), PlanEvent::launch);
    off.promptOn = false;
    PlanContext signedOut = context(ny(2025, 3, 7, 9), PlanEvent::launch);
    signedOut.signedIn = false;
    // The day clocks change on: 04:00 comes an hour early by the clock's count.
    const Row rows[] = {
        {"launch at 03:59", context(ny(2025, 3, 7, 3, 59), PlanEvent::launch), false},
        {"launch at 04:00", context(ny(2025, 3, 7, 4), PlanEvent::launch), true},
        {"first sign-in at 02:00", context(ny(2025, 3, 7, 2), PlanEvent::firstSignIn), true},
        {"day changed at noon", context(ny(2025, 3, 7, 12), PlanEvent::dayChanged), false},
        {"wake at 04:00 on the spring-forward day", context(ny(2025, 3, 9, 4), PlanEvent::wake), true},
        {"tick, asked yesterday", yesterdayTick, false},
        {"launch, asked yesterday", yesterdayLaunch, true},
        {"snoozed until 11:00, tick at 10:59", asked, false},
        {"snoozed until 11:00, tick at 11:00", expired, true},
        {"after the second snooze", twice, false},
        {"asked today, not snoozed", notSnoozed, false},
        {"a plan with tasks", planned, false},
        {"focusing", focusing, false},
        {"palette open", palette, false},
        {"prompt switched off", off, false},
        {"signed out", signedOut, false},
    };
    // Walking the table in order means a failure in one row does not hide the others, because
    // EXPECT_EQ keeps going after a mismatch.
    for (const Row& row : rows)
        EXPECT_EQ(PlanTrigger::shouldPrompt(row.context), row.ask) << row.name;
}

// The first argument is a ranked list of references and the second holds the candidate items. The
// three results show how the two combine.
TEST(PlanSuggestions, YesterdayFirstThenOverdueThenPlannerThenReminders)
{
    const QUuid b = QUuid::createUuid();
    const QUuid gone = QUuid::createUuid();
    // a is an overdue, untimed reminder due on 6 March. c is an undated reminder, and bItem is the
    // planner item that b refers to.
    const TodayItem a{TaskRef::reminder(QStringLiteral("A")), QStringLiteral("A"), ny(2025, 3, 6), false, true, 0,
                      TodayItem::Source::reminders};
    const TodayItem c{TaskRef::reminder(QStringLiteral("C")), QStringLiteral("C"), std::nullopt, false, false, 0,
                      TodayItem::Source::reminders};
    const TodayItem bItem{TaskRef::planner(b), QStringLiteral("B"), std::nullopt, false, false, 0,
                          TodayItem::Source::planner};
    // The ranked list names b, then gone, which has no candidate item, then a twice. Expected B,
    // A, C: the missing reference is skipped and the duplicate appears once. C, which is not
    // ranked at all, comes last.
    const std::vector<TodayItem> ordered =
        PlanSuggestions::order({TaskRef::planner(b), TaskRef::planner(gone), a.ref, a.ref}, {a, c, bItem});
    // The size is asserted before indexing, so a short result stops the test instead of reading
    // past the vector.
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].title, QStringLiteral("B"));
    EXPECT_EQ(ordered[1].title, QStringLiteral("A"));
    EXPECT_EQ(ordered[2].title, QStringLiteral("C"));
}

// The count alone sets the first line, with "task" for exactly 1 and "tasks" otherwise, including
// 0. A second line lists at most two titles joined by ", ". For example, a count of 4 with titles
// A, B, C gives just "A, B".
TEST(WelcomeBack, Lines)
{
    // These two strings sit on either side of the length cap. The 26-letter title is kept whole.
    // The 27-character title becomes its first 25 letters plus an ellipsis, which is 26 characters
    // again.
    const QString exactly26 = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const QString twentySeven = exactly26 + QLatin1Char('!');
    struct Row {
        int count;
        QStringList titles;
        QString text;
    };
    const Row rows[] = {
        {1, {}, QStringLiteral("1 task left today")},
        {0, {}, QStringLiteral("0 tasks left today")},
        {4, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, QStringLiteral("4 tasks left today\nA, B")},
        {2, {exactly26, twentySeven}, QStringLiteral("2 tasks left today\n") + exactly26 + QStringLiteral(", ") +
                                          exactly26.left(25) + QChar(0x2026)},
        {2, {QStringLiteral("  "), QStringLiteral("Real")}, QStringLiteral("2 tasks left today\nReal")},
        {1, {QStringLiteral("  Trim me\n")}, QStringLiteral("1 task left today\nTrim me")},
        // Emoji made of several code points are one character each.
        {1, {QString(26, QChar(0x00E9)).replace(0, 1, QStringLiteral("\U0001F468\u200D\U0001F469"))},
         QStringLiteral("1 task left today\n") + QStringLiteral("\U0001F468\u200D\U0001F469") + QString(25, QChar(0x00E9))},
    };
    // Rows with a blank title show that whitespace-only titles are skipped and that the others are
    // trimmed. The emoji row holds 30 UTF-16 units but 26 visible characters, and it is not cut.
    for (const Row& row : rows)
        EXPECT_EQ(WelcomeBack::subtitle(row.count, row.titles), row.text) << row.text.toStdString();
}

// Under an hour prints as "Nm" and whole hours as "Nh". Anything else prints both parts, so 90
// becomes "1h 30m". Zero still prints "0m" rather than an empty string.
TEST(PlanFormat, Durations)
{
    const std::pair<int, const char*> rows[] = {{0, "0m"}, {45, "45m"}, {60, "1h"}, {120, "2h"}, {90, "1h 30m"}};
    for (const auto& [minutes, text] : rows)
        EXPECT_EQ(PlanFormat::duration(minutes), QString::fromLatin1(text));
}
