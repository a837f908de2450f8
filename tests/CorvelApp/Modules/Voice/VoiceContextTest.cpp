/*
 * Checks the sentences that VoiceContext's text builds from a Facts record and a given moment, and
 * the system name that osName reads from an os-release style file. Each row of the first test
 * starts from base(), which fills only the computer, and lets its setter fill one or more sources.
 * It then expects the two opening sentences followed by one sentence per filled source, always in
 * the same order whatever order they were assigned in. The second test feeds file bodies to
 * osName, from one with a pretty name down to an empty one.
 */
#include "Modules/Voice/VoiceContext.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace VoiceContext;

namespace {

// Monday 9 March 2026, 2:30 PM in New York (the test's zone).
QDateTime at(int day, int hour, int minute)
{
    // The zone is given explicitly, so the instants built here do not depend on the machine's own
    // zone.
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone("America/New_York"));
}

// 14:30 on the 9th is the point against which the first test's rows judge "now", overdue and "left
// today".
const QDateTime now = at(9, 14, 30);
const QString opening = QStringLiteral(
    "It is Monday 9 March 2026, 2:30 PM. Their computer is desk, running Debian GNU/Linux 12 (bookworm).");

// Only the computer is known, which is what the opening's second sentence reads; with nothing else
// set, the "nothing known" row expects the opening alone.
Facts base()
{
    Facts facts;
    facts.computer = QStringLiteral("desk, running Debian GNU/Linux 12 (bookworm)");
    return facts;
}

TEST(VoiceContext, OneSentencePerSourceInOrder)
{
    struct Row {
        const char* name;
        std::function<void(Facts&)> set;
        QString expected; // after the opening two sentences
    };
    // Seven half-hour meetings from 15:00 to 21:00, all after now; the row expects M0 to M5, so
    // the list stops at six.
    std::vector<Meeting> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back({QStringLiteral("M%1").arg(i), at(9, 15 + i, 0), at(9, 15 + i, 30)});
    // Nine pairs, read back as "S0: T0"; the row expects only the first five.
    std::vector<std::pair<QString, QString>> nine;
    for (int i = 0; i < 9; ++i)
        nine.emplace_back(QStringLiteral("S%1").arg(i), QStringLiteral("T%1").arg(i));
    const Row rows[] = {
        {"nothing known", [](Facts&) {}, {}},
        {"the app in front", [](Facts& f) { f.frontApp = QStringLiteral("Firefox"); },
         QStringLiteral(" The app in front is Firefox.")},
        {"playing with an artist",
         [](Facts& f) {
             // The third field marks the player as playing; with both a title and an artist the
             // sentence reads "title by artist (playing)".
             f.media = Facts::Playing{QStringLiteral("Blue"), QStringLiteral("Joni"), true};
         },
         QStringLiteral(" Now playing: Blue by Joni (playing).")},
        {"paused without an artist",
         [](Facts& f) {
             // Without an artist the "by" part is dropped, and false reads as paused.
             f.media = Facts::Playing{QStringLiteral("Blue"), {}, false};
         },
         QStringLiteral(" Now playing: Blue (paused).")},
        {"a player with no title",
         [](Facts& f) {
             // An empty title gives no sentence at all, even with an artist and playing set.
             f.media = Facts::Playing{{}, QStringLiteral("Joni"), true};
         },
         {}},
        {"calendar allowed, nothing left", [](Facts& f) { f.meetings = std::vector<Meeting>{}; },
         QStringLiteral(" Their calendar has nothing else today.")},
        {"a meeting under way and one later",
         [](Facts& f) {
             // The first meeting runs 14:00 to 15:00, around now at 14:30, so it is marked
             // "(now)"; the one at 16:05 is listed plainly after a semicolon.
             f.meetings = std::vector<Meeting>{{QStringLiteral("Standup"), at(9, 14, 0), at(9, 15, 0)},
                                               {QStringLiteral("Review"), at(9, 16, 5), at(9, 17, 0)}};
         },
         QStringLiteral(" Their meetings left today: 2:00 PM Standup (now); 4:05 PM Review.")},
        {"seven meetings list six", [seven](Facts& f) { f.meetings = seven; },
         QStringLiteral(" Their meetings left today: 3:00 PM M0; 4:00 PM M1; 5:00 PM M2; 6:00 PM M3; 7:00 PM "
                        "M4; 8:00 PM M5.")},
        {"reminders allowed, none", [](Facts& f) { f.reminders = std::vector<Dated>{}; },
         QStringLiteral(" No tasks due today.")},
        {"overdue reminders by the day or by the moment",
         [](Facts& f) {
             // Going by the expected marks, the third field picks how lateness is judged. With
             // false only the day counts, so the 8th's item is overdue but 9:00 on the 9th is not.
             // With true the time counts, so noon is overdue at 14:30 and 20:00 is not. An item
             // with no due moment gets no mark.
             f.reminders = std::vector<Dated>{{QStringLiteral("Yesterday"), at(8, 0, 0), false},
                                              {QStringLiteral("Earlier today"), at(9, 0, 0), false},
                                              {QStringLiteral("At noon"), at(9, 12, 0), true},
                                              {QStringLiteral("Tonight"), at(9, 20, 0), true},
                                              {QStringLiteral("Someday"), std::nullopt, false}};
             // A done count adds its own sentence after the list.
             f.doneToday = 2;
         },
         QStringLiteral(" Their tasks due today: Yesterday (overdue); Earlier today; At noon (overdue); "
                        "Tonight; Someday. "
                        "Done today: 2.")},
        {"planner tasks: done is never overdue, priority 3 is high",
         [](Facts& f) {
             // Old is due the 8th and not done, so it is overdue. Finished has the same due date,
             // but its fourth field marks it done, so it gets no overdue mark, only high priority
             // from its 3. Urgent has no due date and priority 4. Priority 2 gets no mark.
             f.planner = {{QStringLiteral("Old"), at(8, 0, 0), false, false, 2},
                          {QStringLiteral("Finished"), at(8, 0, 0), false, true, 3},
                          {QStringLiteral("Urgent"), std::nullopt, false, false, 4}};
         },
         QStringLiteral(" Their Corvel tasks for today: Old (overdue); Finished (high priority); Urgent "
                        "(high priority).")},
        {"nine unread mails list five", [nine](Facts& f) { f.unread = nine; },
         QStringLiteral(" Unread email: S0: T0; S1: T1; S2: T2; S3: T3; S4: T4.")},
        {"focus time", [](Facts& f) { f.focusMinutes = 45; },
         QStringLiteral(" They have focused 45 minutes today.")},
        {"the previous exchange",
         [](Facts& f) {
             // The answer keeps its own full stop inside the closing quote, and the sentence adds
             // another after it.
             f.lastExchange = std::pair(QStringLiteral("open mail"), QStringLiteral("Opened Mail."));
         },
         QStringLiteral(" Just before, they said “open mail” and you answered “Opened Mail.”.")},
        {"all together, in their order",
         [](Facts& f) {
             // The four sources are set in reverse of the expected order, showing that the order
             // comes from text itself and not from assignment.
             f.lastExchange = std::pair(QStringLiteral("hi"), QStringLiteral("Hello."));
             f.focusMinutes = 5;
             f.frontApp = QStringLiteral("Files");
             // An empty but present meeting list means the calendar is readable with nothing left,
             // so it still gives a sentence; an unset list gives none.
             f.meetings = std::vector<Meeting>{};
         },
         QStringLiteral(
             " The app in front is Files. Their calendar has nothing else today. They have focused 5 minutes "
             "today. Just before, they said “hi” and you answered “Hello.”.")},
    };
    // Each row gets a fresh base(), so no setter leaks into the next row.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Facts facts = base();
        row.set(facts);
        // Compared as std::string so that gtest can print both texts when they differ.
        EXPECT_EQ(text(facts, now).toStdString(), QString(opening + row.expected).toStdString());
    }
}

TEST(VoiceContext, TheSystemsName)
{
    // A pretty name wins over the plain one. Without it, NAME and VERSION are joined by a space
    // with quotes of either kind dropped, and a comment line adds nothing. NAME alone stands, and
    // an empty file gives "Linux".
    const std::pair<const char*, const char*> rows[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"# comment\nNAME=Fedora\nVERSION='40 (Workstation)'\n", "Fedora 40 (Workstation)"},
        {"NAME=Arch\n", "Arch"},
        {"", "Linux"},
    };
    // The file body is streamed with any failure so the failing row can be told apart.
    for (const auto& [file, name] : rows)
        EXPECT_EQ(osName(QString::fromUtf8(file)), QString::fromUtf8(name)) << file;
}

} // namespace
