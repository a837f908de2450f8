// The Plan section's rules as tables (due labels on calendars with daylight
// saving, the card's texts, the Done list, the time blocks), and its model
// over the app's real feature states in a temporary folder: quick add, the
// task menu, the review, the board, the reminders switch and the AI card
// against a scripted chat-completions server on 127.0.0.1. The process runs in
// New York with US English; the states' clock is Friday 2025-03-07 10:00.
#include "Base/QueuedWrites.h"
#include "UI/Main/Kit/Field.h"
#include "UI/Main/Plan/PlanSectionModel.h"
#include "UI/Main/Plan/PlanText.h"

#include "Base/Defaults.h"
#include "Modules/AI/AIAssistant.h"
#include "Modules/Features.h"
#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Planner/PlanBook.h"
#include "Modules/Tasks/TasksState.h"
#include "Platform/DemoCaptureDevices.h"

#include "PlannerHarness.h"
#include "ScriptedServer.h"
#include "TempDir.h"
#include "TestCalendars.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// Readable values in failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace corvel::test;
using Card = PlanSectionModel::Card;
using Mode = DailyPlanState::Mode;
using Status = PlannerStore::Status;

namespace {

// Lets expectations compare QString results against plain literals and the std::string labels of
// the tables; gtest then prints both sides as ordinary strings.
std::string str(const QString& text)
{
    return text.toStdString();
}

// Wraps `content` as the assistant message of the single choice in a chat-completions reply, so
// the scripted server can answer as the AI helper expects; several tests pass JSON text here,
// which stays a string inside the message rather than becoming an object.
QByteArray answer(const std::string& content)
{
    const corvel::Json body = {{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}};
    return QByteArray::fromStdString(body.dump());
}

// Keeps every row's title in order, header rows included, so a comparison checks the day headers
// and their place as well as the tasks.
QStringList titles(const PlanRows& rows)
{
    QStringList out;
    for (const PlanRow& row : rows.rows())
        out << row.title;
    return out;
}

// Returns the first row with that title, pointing into the rows' own storage, or nullptr when none
// matches so callers can ASSERT_NE before dereferencing.
const PlanRow* rowWithTitle(const PlanRows& rows, const QString& title)
{
    for (const PlanRow& row : rows.rows())
        if (row.title == title)
            return &row;
    return nullptr;
}

} // namespace

// MARK: - rules

TEST(PlanText, DueLabels)
{
    // Every `ny(...)` time below is a New York wall-clock time read through this calendar.
    const corvel::Calendar& calendar = newYork();
    // An empty `label` means no due label is expected at all.
    struct Row {
        const char* name;
        SysTime now;
        std::optional<SysTime> due;
        bool hasTime;
        std::optional<std::string> label;
    };
    const SysTime friday = ny(2025, 3, 7, 10);
    // The rows pin the rules: today shows only a time and nothing when untimed; yesterday and
    // later days drop the time; tomorrow keeps it ("Tomorrow, 5:30 PM"); any other day becomes
    // weekday and short date, past or future.
    const Row rows[] = {
        {"no date", friday, std::nullopt, false, std::nullopt},
        {"today, timed", friday, ny(2025, 3, 7, 9), true, "9:00\u202fAM"},
        {"today, untimed", friday, ny(2025, 3, 7), false, std::nullopt},
        {"yesterday", friday, ny(2025, 3, 6), false, "Yesterday"},
        {"yesterday, timed: no time", friday, ny(2025, 3, 6, 17, 30), true, "Yesterday"},
        {"tomorrow, untimed", friday, ny(2025, 3, 8), false, "Tomorrow"},
        {"tomorrow, timed", friday, ny(2025, 3, 8, 17, 30), true, "Tomorrow, 5:30\u202fPM"},
        {"in three days", friday, ny(2025, 3, 10), false, "Mon, Mar 10"},
        {"in three days, timed: no time", friday, ny(2025, 3, 10, 8), true, "Mon, Mar 10"},
        {"last week", friday, ny(2025, 2, 28), false, "Fri, Feb 28"},
        // 9 March has 23 hours in New York: tomorrow is still the 10th.
        {"tomorrow over the change of clocks", ny(2025, 3, 9, 23, 30), ny(2025, 3, 10), false, "Tomorrow"},
        {"yesterday over the change of clocks", ny(2025, 3, 10, 0, 30), ny(2025, 3, 9), false, "Yesterday"},
    };
    for (const Row& row : rows) {
        // Names the failing row in gtest's output, since all rows share one loop.
        SCOPED_TRACE(row.name);
        const std::optional<QString> label = PlanText::dueLabel(row.due, row.hasTime, row.now, calendar);
        // Checks presence first, so the value check below never reads an empty optional; on a
        // mismatch the message shows the actual label or "none".
        ASSERT_EQ(label.has_value(), row.label.has_value()) << (label ? str(*label) : "none");
        if (label) {
            // The expected times use U+202F, a narrow no-break space, between the digits and AM or
            // PM.
            EXPECT_EQ(str(*label), *row.label);
        }
    }
}

TEST(PlanText, DatesFollowTheLocale)
{
    const SysTime friday = ny(2025, 3, 7, 10);
    // The two styles differ only in the month: full name for longDay, abbreviation for
    // weekdayShortDay.
    EXPECT_EQ(str(PlanText::date(friday, newYork(), PlanText::DateStyle::longDay)), "Friday, March 7");
    EXPECT_EQ(str(PlanText::date(friday, newYork(), PlanText::DateStyle::weekdayShortDay)), "Friday, Mar 7");
    // The Berlin calendar switches both names and word order to German.
    EXPECT_EQ(str(PlanText::date(friday, berlin(), PlanText::DateStyle::longDay)), "Freitag, 7. März");
    // 10:00 in New York on 7 March is 16:00 in Berlin: New York is still on standard time (UTC-5)
    // and Berlin on UTC+1, six hours apart.
    EXPECT_EQ(str(PlanText::date(friday, berlin(), PlanText::DateStyle::shortTime)), "16:00");
}

TEST(PlanText, CardTexts)
{
    // Zero, one and many each get their own wording, with "task is" against "tasks are".
    EXPECT_EQ(str(PlanText::waiting(0)), "Nothing is waiting. Add what matters and start from there.");
    EXPECT_EQ(str(PlanText::waiting(1)), "1 task is waiting. Pick the few that matter.");
    EXPECT_EQ(str(PlanText::waiting(3)), "3 tasks are waiting. Pick the few that matter.");

    EXPECT_EQ(str(PlanText::progress(2, 5)), "2 of 5 done");
    // "All done" needs done equal to total; with 0 of 0 the plain count is kept.
    EXPECT_EQ(str(PlanText::progress(5, 5)), "All done");
    EXPECT_EQ(str(PlanText::progress(0, 0)), "0 of 0 done") << "an empty plan is never all done";
    // An empty plan gives 0 rather than dividing by zero; 1 of 4 gives 0.25.
    EXPECT_EQ(PlanText::fraction(0, 0), 0.0);
    EXPECT_EQ(PlanText::fraction(1, 4), 0.25);

    // Exactly at the limit there is no note; one over it (6 against 5) names the limit.
    EXPECT_EQ(str(PlanText::limitNote(5, 5)), "");
    EXPECT_EQ(str(PlanText::limitNote(6, 5)), "That is a lot for one day. 5 is a good number.");

    // Focus minutes read as hours and minutes: 90 is "1h 30m", 120 drops the zero minutes to "2h",
    // 45 stays "45m", and with 0 minutes the focus clause is left off.
    struct Review {
        int done, planned, minutes;
        const char* line;
    } reviews[] = {{0, 0, 0, "You finished 0 of 0."},
                   {3, 4, 90, "You finished 3 of 4 and focused 1h 30m."},
                   {1, 2, 45, "You finished 1 of 2 and focused 45m."},
                   {2, 2, 120, "You finished 2 of 2 and focused 2h."}};
    for (const Review& row : reviews)
        EXPECT_EQ(str(PlanText::reviewLine(row.done, row.planned, row.minutes)), row.line);

    // Only the switched-off case and the missing-key case have a message; with the helper on and a
    // key present the text is empty.
    EXPECT_EQ(str(PlanText::aiUnavailable(false, true)),
              "The AI helper is switched off. Turn it on in Settings.");
    EXPECT_EQ(str(PlanText::aiUnavailable(true, false)),
              "The AI helper has no key on this computer yet. Everything else works without it.");
    EXPECT_EQ(str(PlanText::aiUnavailable(true, true)), "");
}

TEST(PlanText, TimeBlocks)
{
    // The duration comes first, then the note after a comma when there is one.
    EXPECT_EQ(str(PlanText::slotDetail(45, QString())), "45m");
    EXPECT_EQ(str(PlanText::slotDetail(60, QStringLiteral("before lunch"))), "1h, before lunch");
    struct Bar {
        int minutes;
        double points;
    } bars[] = {{10, 26}, {30, 26}, {60, 33}, {180, 99}};
    for (const Bar& bar : bars)
        EXPECT_DOUBLE_EQ(PlanText::slotBar(bar.minutes), bar.points) << bar.minutes;

    const SysTime now = ny(2025, 3, 7, 10);
    // Only blocks that start on the clock's calendar day in New York are kept: 23:30 and 00:00 of
    // the 7th stay, while 11:00 on the 6th and midnight of the 8th go, so the day's end is
    // exclusive.
    const std::vector<DaySlot> slots = {{0, QStringLiteral("Yesterday's"), ny(2025, 3, 6, 11), 30, {}, {}},
                                        {1, QStringLiteral("Late"), ny(2025, 3, 7, 23, 30), 30, {}, {}},
                                        {2, QStringLiteral("Early"), ny(2025, 3, 7, 0, 0), 30, {}, {}},
                                        {3, QStringLiteral("Tomorrow's"), ny(2025, 3, 8, 0, 0), 30, {}, {}}};
    std::vector<QString> kept;
    for (const DaySlot& slot : PlanText::todaySlots(slots, now, newYork()))
        kept.push_back(slot.title);
    // "Late" comes before "Early" because the stored order is kept, with no sorting by start time.
    EXPECT_EQ(kept, (std::vector<QString>{QStringLiteral("Late"), QStringLiteral("Early")}))
        << "stored order kept";
}

TEST(PlanText, TheDoneListIsTheLatestFortyFinished)
{
    std::vector<PlannerStore::Task> tasks;
    PlannerStore::Task open = PlannerHarness::task(QStringLiteral("open"));
    tasks.push_back(open);
    PlannerStore::Task undated = PlannerHarness::task(QStringLiteral("done, no time"));
    undated.status = Status::done;
    tasks.push_back(undated);
    // `i / 2` gives pairs with the same completion time: 0 and 1 at hour 0, up to 38 and 39 at
    // hour 19, while 40 has hour 20 alone.
    for (int i = 0; i < 41; ++i) {
        PlannerStore::Task t = PlannerHarness::task(QStringLiteral("done %1").arg(i));
        t.status = Status::done;
        t.completedAt = ny(2025, 3, 1) + std::chrono::hours(i / 2); // pairs tie
        tasks.push_back(t);
    }
    // Newest first with a limit of 40: "done 40", then the pairs from hour 19 down, ending with
    // "done 0"; that fills 40 places, so "done 1" and the undated task fall off.
    const std::vector<PlannerStore::Task> done = PlanText::doneList(tasks);
    ASSERT_EQ(done.size(), 40u);
    EXPECT_EQ(str(done.front().title), "done 40");
    EXPECT_EQ(str(done[1].title), "done 38") << "ties keep the store's order";
    EXPECT_EQ(str(done[2].title), "done 39");
    EXPECT_EQ(str(done.back().title), "done 0")
        << "the 41st (its tie's second) is left out with the undated one";
    // With room for all 42 finished tasks, the undated one sorts last, below every dated one; the
    // open task never appears.
    const std::vector<PlannerStore::Task> all = PlanText::doneList(tasks, 100);
    EXPECT_EQ(str(all.back().title), "done, no time") << "no completion time counts as the earliest";
}

TEST(PlanText, TheCardFollowsTheMode)
{
    struct Row {
        Mode mode;
        bool hasPlan;
        Card card;
    } rows[] = {{Mode::none, false, Card::Empty},     {Mode::none, true, Card::Planned},
                {Mode::planning, true, Card::Picker}, {Mode::review, false, Card::Review},
                {Mode::choose, false, Card::Choose},  {Mode::voice, true, Card::Voice}};
    // Mode goes in as an int; among these rows, only `none` depends on whether a plan exists
    // (Empty without one, Planned with one).
    for (const Row& row : rows)
        EXPECT_EQ(PlanSectionModel::cardFor(int(row.mode), row.hasPlan), row.card) << int(row.mode);
}

TEST(PlanText, ReferencesFromKeys)
{
    const QUuid id = QUuid::createUuid();
    // A key made from a planner reference reads back to the same reference.
    EXPECT_EQ(PlanSectionModel::refOf(TodayItem::key(TaskRef::planner(id))), TaskRef::planner(id));
    EXPECT_EQ(PlanSectionModel::refOf(QStringLiteral("r:x-1")), TaskRef::reminder(QStringLiteral("x-1")));
    // A reminder key with no id, a planner key that is not a UUID and an unknown prefix all give
    // no reference.
    EXPECT_FALSE(PlanSectionModel::refOf(QStringLiteral("r:")));
    EXPECT_FALSE(PlanSectionModel::refOf(QStringLiteral("p:not an id")));
    EXPECT_FALSE(PlanSectionModel::refOf(QStringLiteral("day:2025-03-08")));
}

// MARK: - the model over the app's states

namespace {

// The app's feature states on a hand-set clock in a temporary folder, a home
// of its own (so no key file of this machine is read) and no key in the
// environment; the AI helper talks to `server` once it has a key.
class Section : public ::testing::Test {
protected:
    TempDir dir;
    // Built after `dir`, which is declared first, so the temporary folder's path is already there;
    // HOME points into it for the fixture's lifetime.
    ScopedEnv home{"HOME", (dir.path() / "home").string()};
    // Clears QB_AI_KEY so the helper starts without a key unless `giveKey` supplies one.
    ScopedEnv key{"QB_AI_KEY", std::nullopt};
    DemoCaptureDevices devices;
    // The clock lambda reads this member on every call, so a test moves time by assigning `now`
    // (as at 19:00 for the review, or the next morning for the timeline).
    SysTime now = ny(2025, 3, 7, 10);
    // Held by pointer because it can be built only in SetUp, once the environment with its clock
    // exists.
    std::unique_ptr<Features> features;
    ScriptedServer server;
    PlanSectionModel model;

    void SetUp() override
    {
        Features::Environment environment{devices, dir.path()};
        environment.startsAssistant = false;
        // Captures `this` rather than a copy of `now`, which is what makes later assignments to
        // `now` visible to the states.
        environment.clock = [this] { return now; };
        features = std::make_unique<Features>(environment);
        // Points the AI helper at the scripted server before any key exists, so requests made once
        // a key arrives never leave 127.0.0.1.
        features->ai().defaults().setString(QStringLiteral("ai.base"), server.base());
        model.setFeatures(features.get());
    }
    // Detaches the model while `features` still exists.
    void TearDown() override { model.setFeatures(nullptr); }

    PlannerStore& planner() { return features->planner(); }
    DailyPlanState& plan() { return features->plan(); }
    void giveKey()
    {
        features->ai().defaults().setString(QStringLiteral("ai.key"), QStringLiteral("sk-test"));
        // Makes the helper read its settings again so the new key counts at once; the same call
        // follows the switch-off in the AI tests.
        features->ai().recheck();
    }
    QUuid add(const QString& title, std::optional<SysTime> due = std::nullopt, bool hasTime = false)
    {
        PlannerStore::Task task = PlannerHarness::task(title, due, hasTime);
        // Stamps the creation time from the fixture's clock, as quick add does, so stored tasks
        // match those the model makes.
        task.created = now;
        planner().add(task);
        return task.id;
    }
    // The uppercase, brace-less UUID text the model's task-id methods are called with throughout
    // these tests.
    QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }
    corvel::Json savedTasks()
    {
        // Flushes the planner first so its pending write is on disk before planner.json is read;
        // the tasks sit under payload.tasks.
        planner().flush();
        return corvel::Json::parse(slurp(dir.path() / "planner.json")).at("payload").at("tasks");
    }
};

} // namespace

TEST_F(Section, QuickAddMakesOneTaskFromALineAndNothingFromBlanks)
{
    QSignalSpy made(&model, &PlanSectionModel::made);
    // Empty, spaces only and mixed whitespace must all be refused without adding a task.
    for (const char* blank : {"", "   ", " \t\n "}) {
        EXPECT_FALSE(model.addTask(QString::fromUtf8(blank)));
    }
    EXPECT_EQ(made.count(), 0) << "no success cue for a blank line";
    EXPECT_TRUE(planner().tasks().empty());

    // One line carries every mark: "tomorrow 5pm" becomes 17:00 on 8 March with a time set,
    // "#home" a tag, "!high" priority 3 and "every month" a monthly repeat, leaving "Pay rent" as
    // the title.
    ASSERT_TRUE(model.addTask(QStringLiteral("Pay rent tomorrow 5pm #home !high every month")));
    EXPECT_EQ(made.count(), 1);
    ASSERT_EQ(planner().tasks().size(), 1u);
    const PlannerStore::Task& task = planner().tasks().front();
    EXPECT_EQ(str(task.title), "Pay rent");
    EXPECT_EQ(task.due, ny(2025, 3, 8, 17));
    EXPECT_TRUE(task.hasTime);
    EXPECT_EQ(task.priority, 3);
    EXPECT_EQ(task.tags, QStringList{QStringLiteral("home")});
    EXPECT_EQ(task.recurrence, corvel::Recurrence::monthly);
    EXPECT_EQ(task.status, Status::todo);
    EXPECT_EQ(task.created, now);
    const corvel::Json saved = savedTasks();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].at("title"), "Pay rent");
    // Dated tomorrow: Upcoming, not Today.
    EXPECT_TRUE(titles(*model.today()).isEmpty());
    // Upcoming puts a day header before each day's tasks; the header's text is the date.
    EXPECT_EQ(titles(*model.upcoming()),
              (QStringList{QStringLiteral("Saturday, Mar 8"), QStringLiteral("Pay rent")}));
    EXPECT_TRUE(model.upcoming()->rows().front().header);

    ASSERT_TRUE(model.addTask(QStringLiteral("Read the book")));
    EXPECT_EQ(titles(*model.inbox()), QStringList{QStringLiteral("Read the book")}) << "no date: the inbox";
    ASSERT_TRUE(model.addTask(QStringLiteral("#home")));
    // With nothing left once the marks are taken out, the whole line stays as the title.
    EXPECT_EQ(str(planner().tasks().back().title), "#home") << "a line of marks only keeps its words";
}

TEST_F(Section, TheTaskMenuActsOnTheTaskAsItIsNow)
{
    const QUuid timed = add(QStringLiteral("Call"), ny(2025, 3, 7, 17, 30), true);
    const QUuid untimed = add(QStringLiteral("Shop"), ny(2025, 3, 7));
    // A focus session adds time to the task after the line was drawn.
    PlannerStore::Task later = *planner().task(timed);
    later.focusSeconds = 1500;
    later.notes = QStringLiteral("ask about the lease");
    planner().update(later);

    // Days count from today: 1 moves the 17:30 task to 17:30 on the 8th, keeping its time of day.
    model.schedule(idText(timed), 1);
    EXPECT_EQ(planner().task(timed)->due, ny(2025, 3, 8, 17, 30)) << "keeps its time";
    EXPECT_EQ(planner().task(timed)->focusSeconds, 1500) << "nothing written back from an old copy";
    EXPECT_EQ(str(planner().task(timed)->notes), "ask about the lease");
    model.schedule(idText(untimed), 1);
    EXPECT_EQ(planner().task(untimed)->due, ny(2025, 3, 8));
    // From today, not from the task's current date: 7 days after the 7th is the 14th, though the
    // task was already on the 8th.
    model.schedule(idText(untimed), 7);
    EXPECT_EQ(planner().task(untimed)->due, ny(2025, 3, 14));
    model.schedule(idText(untimed), 0);
    EXPECT_EQ(planner().task(untimed)->due, ny(2025, 3, 7));
    // A negative count clears both the date and the has-time flag.
    model.schedule(idText(timed), -1);
    EXPECT_FALSE(planner().task(timed)->due);
    EXPECT_FALSE(planner().task(timed)->hasTime);

    model.deleteTask(idText(untimed));
    EXPECT_FALSE(planner().task(untimed));
    // Scheduling a deleted task and deleting a malformed id both do nothing, leaving only the
    // timed task.
    model.schedule(idText(untimed), 1);
    model.deleteTask(QStringLiteral("not an id"));
    EXPECT_EQ(planner().tasks().size(), 1u) << "a deleted or unknown task changes nothing";
}

TEST_F(Section, TodayMergesRemindersWhileTheSwitchIsOn)
{
    add(QStringLiteral("Write report"), ny(2025, 3, 7, 9), true);
    // The demo reminders include "Call the landlord", keyed "r:demo-2", which the toggles below
    // remove.
    features->tasks().loadDemo();
    EXPECT_TRUE(model.remindersAllowed());
    EXPECT_TRUE(model.showReminders()) << "on when the setting is missing";
    const PlanRow* reminder = rowWithTitle(*model.today(), QStringLiteral("Call the landlord"));
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(str(reminder->source), "Reminders");
    // A reminder row has no planner id and no tags, so the task menu cannot act on it.
    EXPECT_EQ(str(reminder->taskId), "") << "a reminder has no task menu";
    EXPECT_TRUE(reminder->tags.isEmpty());
    const PlanRow* report = rowWithTitle(*model.today(), QStringLiteral("Write report"));
    ASSERT_NE(report, nullptr);
    // Due at 9:00 with the clock at 10:00, the task is overdue though still today.
    EXPECT_TRUE(report->overdue);
    EXPECT_EQ(str(report->due), "9:00\u202fAM");

    model.setShowReminders(false);
    EXPECT_EQ(titles(*model.today()), QStringList{QStringLiteral("Write report")});
    // The switch is stored in the AI defaults under plan.showReminders, which a second model reads
    // on attach.
    EXPECT_EQ(features->ai().defaults().boolean(QStringLiteral("plan.showReminders")), false);
    // A section made later starts from the stored switch.
    PlanSectionModel again;
    again.setFeatures(features.get());
    EXPECT_FALSE(again.showReminders());
    again.setFeatures(nullptr);

    model.setShowReminders(true);
    const int before = int(features->tasks().items().size());
    // Toggling a reminder completes it in the reminder store, which drops it from the items (one
    // fewer) and from Today.
    model.toggle(QStringLiteral("r:demo-2"));
    EXPECT_EQ(int(features->tasks().items().size()), before - 1);
    EXPECT_EQ(rowWithTitle(*model.today(), QStringLiteral("Call the landlord")), nullptr);
    // The second toggle finds no such reminder and changes nothing.
    model.toggle(QStringLiteral("r:demo-2"));
    EXPECT_EQ(int(features->tasks().items().size()), before - 1) << "gone meanwhile: nothing";
}

TEST_F(Section, AStoredSwitchThatIsNoBooleanCountsAsOn)
{
    // Stores the string "no" rather than a boolean; a fresh model reads that as on, the same as a
    // missing value.
    features->ai().defaults().setString(QStringLiteral("plan.showReminders"), QStringLiteral("no"));
    PlanSectionModel fresh;
    fresh.setFeatures(features.get());
    EXPECT_TRUE(fresh.showReminders());
    fresh.setFeatures(nullptr);
}

TEST_F(Section, FromPickingToTheEveningReview)
{
    const QUuid a = add(QStringLiteral("Write report"), ny(2025, 3, 7));
    const QUuid b = add(QStringLiteral("Gym"), ny(2025, 3, 7));
    features->tasks().loadDemo();
    EXPECT_EQ(model.card(), Card::Empty);
    // Seven tasks wait: the two planner tasks due today plus the demo reminders.
    EXPECT_EQ(str(model.waitingText()), "7 tasks are waiting. Pick the few that matter.");

    model.startPlanning();
    // Without a key the choose step is skipped and picking starts at once.
    EXPECT_EQ(plan().mode(), Mode::planning) << "no key: straight to the picker";
    EXPECT_EQ(model.card(), Card::Picker);
    EXPECT_EQ(model.candidates()->count(), 7);
    EXPECT_EQ(plan().pickedCount(), 5) << "the first five suggestions come picked";
    EXPECT_EQ(str(model.limitNote()), "");
    EXPECT_FALSE(model.addPick(QStringLiteral("   ")));
    // A picked line is parsed like quick add, added and picked, making six picks, one over the
    // limit of five, so the note appears.
    ASSERT_TRUE(model.addPick(QStringLiteral("Call Tovi tomorrow 6pm")));
    EXPECT_EQ(str(model.limitNote()), "That is a lot for one day. 5 is a good number.");
    const PlanRow* tovi = rowWithTitle(*model.candidates(), QStringLiteral("Call Tovi"));
    ASSERT_NE(tovi, nullptr);
    EXPECT_TRUE(tovi->on);
    EXPECT_EQ(str(tovi->due), "Tomorrow, 6:00\u202fPM");
    // Unpicks everything but three rows, bringing the count to 3 before the day starts.
    for (const PlanRow& row : model.candidates()->rows())
        if (row.on && row.title != QStringLiteral("Write report") && row.title != QStringLiteral("Gym") &&
            row.title != QStringLiteral("Pick up the dry cleaning"))
            model.togglePick(row.key);
    EXPECT_EQ(plan().pickedCount(), 3);
    model.startDay();
    EXPECT_EQ(model.card(), Card::Planned);
    EXPECT_EQ(titles(*model.planned()), (QStringList{QStringLiteral("Pick up the dry cleaning"),
                                                     QStringLiteral("Gym"), QStringLiteral("Write report")}));
    EXPECT_EQ(str(model.progressText()), "0 of 3 done");
    EXPECT_FALSE(model.showWrapUp()) << "the wrap-up is off by default";

    // Completes "Write report", so one of the three planned items is done and progress is 1/3.
    model.toggle(TodayItem::key(TaskRef::planner(a)));
    EXPECT_EQ(str(model.progressText()), "1 of 3 done");
    EXPECT_DOUBLE_EQ(model.progress(), 1.0 / 3);

    // The wrap-up card is offered only while the review is on and, as the end of this test shows,
    // until today is reviewed.
    model.setReviewOn(true);
    EXPECT_TRUE(plan().book().prefs.reviewOn);
    EXPECT_TRUE(model.showWrapUp());
    now = ny(2025, 3, 7, 19);
    model.beginReview();
    EXPECT_EQ(model.card(), Card::Review);
    EXPECT_EQ(str(model.reviewLine()), "You finished 1 of 3.");
    // The two open items are left over, and both start marked to carry, reminder and planner task
    // alike.
    ASSERT_EQ(model.leftOver()->count(), 2);
    const PlanRow* reminder = rowWithTitle(*model.leftOver(), QStringLiteral("Pick up the dry cleaning"));
    ASSERT_NE(reminder, nullptr);
    EXPECT_TRUE(reminder->on) << "a reminder is carried like a planner task";
    const PlanRow* gym = rowWithTitle(*model.leftOver(), QStringLiteral("Gym"));
    ASSERT_NE(gym, nullptr);
    EXPECT_TRUE(gym->on);
    // Each toggle flips whether the reminder demo-1 is carried; two toggles bring it back.
    model.toggleCarry(reminder->key);
    EXPECT_FALSE(plan().carry().contains(TaskRef::reminder(QStringLiteral("demo-1"))));
    model.toggleCarry(reminder->key);
    EXPECT_TRUE(plan().carry().contains(TaskRef::reminder(QStringLiteral("demo-1"))));

    model.finishReview();
    EXPECT_EQ(plan().mode(), Mode::none);
    // Carrying moves the open planner task's date to the 8th; "Write report" was done and stays.
    EXPECT_EQ(planner().task(b)->due, ny(2025, 3, 8)) << "the open planner task moves to tomorrow";
    const std::optional<DayPlan> day = plan().todayPlan();
    ASSERT_TRUE(day && day->review);
    // The stored review lists the carried references, the reminder first, then the planner task.
    EXPECT_EQ(day->review->carried,
              (std::vector<TaskRef>{TaskRef::reminder(QStringLiteral("demo-1")), TaskRef::planner(b)}))
        << "the reminder is carried too";
    EXPECT_FALSE(model.showWrapUp()) << "reviewed today";
}

TEST_F(Section, NotNowLeavesTheReviewUnstored)
{
    const QUuid a = add(QStringLiteral("Write report"), ny(2025, 3, 7));
    model.startPlanning();
    model.startDay();
    model.beginReview();
    // Beginning the review fills the carry list with the open task.
    EXPECT_FALSE(plan().carry().isEmpty());
    // Ends the review without storing it: carry is emptied, no review is recorded and the task
    // keeps its date.
    model.notNow();
    EXPECT_EQ(plan().mode(), Mode::none);
    EXPECT_TRUE(plan().carry().isEmpty());
    EXPECT_FALSE(plan().todayPlan()->review);
    EXPECT_EQ(planner().task(a)->due, ny(2025, 3, 7));
}

TEST_F(Section, TheBoardMovesCardsThroughTheStore)
{
    const QUuid a = add(QStringLiteral("Draft"));
    const QUuid repeating = add(QStringLiteral("Water plants"), ny(2025, 3, 7));
    PlannerStore::Task r = *planner().task(repeating);
    r.recurrence = corvel::Recurrence::daily;
    planner().update(r);
    // Columns are 0 to-do, 1 doing and 2 done; both new tasks start in to-do.
    const auto count = [&](int column) {
        return (column == 0   ? model.boardTodo()
                : column == 1 ? model.boardDoing()
                              : model.boardDone())
            ->count();
    };
    EXPECT_EQ(count(0), 2);
    model.setStatus(idText(a), 1);
    EXPECT_EQ(count(0), 1);
    EXPECT_EQ(count(1), 1);
    // Moving to done stamps the completion with the fixture's clock.
    model.setStatus(idText(a), 2);
    EXPECT_EQ(count(2), 1);
    EXPECT_EQ(planner().task(a)->completedAt, now);
    model.setStatus(idText(a), 1);
    EXPECT_FALSE(planner().task(a)->completedAt) << "back to doing clears the completion";
    // A daily task sent to done stays in to-do and moves its date to the next day, the 8th.
    model.setStatus(idText(repeating), 2);
    EXPECT_EQ(planner().task(repeating)->status, Status::todo) << "a repeating task moves on instead";
    EXPECT_EQ(planner().task(repeating)->due, ny(2025, 3, 8));
    // Column 7 does not exist, so the task stays in doing.
    model.setStatus(idText(a), 7);
    EXPECT_EQ(planner().task(a)->status, Status::doing) << "no such column";
}

TEST_F(Section, SettingsAreStoredInThePlanBook)
{
    model.setPromptOn(false);
    model.setReviewOn(true);
    model.setReviewAt(1110);
    EXPECT_FALSE(model.promptOn());
    EXPECT_TRUE(model.reviewOn());
    EXPECT_EQ(model.reviewAt(), 1110);
    // Waits for the write queued off the GUI thread before plans.json is read; without it the file
    // could still hold old prefs.
    QueuedWrites::waitForAll(); // saved off the GUI thread
    const corvel::Json saved =
        corvel::Json::parse(slurp(dir.path() / "plans.json")).at("payload").at("prefs");
    EXPECT_EQ(saved.at("promptOn"), false);
    EXPECT_EQ(saved.at("reviewOn"), true);
    EXPECT_EQ(saved.at("reviewAt"), 1110);
}

TEST_F(Section, TheAIHelperIsOfferedOnlyWithAKeyWhileOn)
{
    EXPECT_FALSE(model.aiReady());
    EXPECT_EQ(str(model.aiUnavailable()),
              "The AI helper has no key on this computer yet. Everything else works without it.");
    add(QStringLiteral("Write report"), ny(2025, 3, 7));
    giveKey();
    EXPECT_TRUE(model.aiReady());
    model.startPlanning();
    // With a key the plan starts at the choose step; `typeIt` then picks the typed picker.
    EXPECT_EQ(plan().mode(), Mode::choose) << "with the helper, the choice of how to plan comes first";
    model.typeIt();
    EXPECT_EQ(plan().mode(), Mode::planning);
    model.cancelPlanning();
    // Switching the helper off in the defaults and rechecking drops readiness even though the key
    // stays.
    features->ai().defaults().setBool(QStringLiteral("ai.enabled"), false);
    features->ai().recheck();
    EXPECT_FALSE(model.aiReady());
    EXPECT_EQ(str(model.aiUnavailable()), "The AI helper is switched off. Turn it on in Settings.");
    model.breakDown(idText(planner().tasks().front().id));
    // Break-down is asked while switched off, and the scripted server must have seen no request.
    EXPECT_TRUE(server.requests().empty()) << "no request while switched off";
}

TEST_F(Section, BreakingATaskDownAddsItsSteps)
{
    const QUuid id = add(QStringLiteral("Plan the trip"));
    // Without a key nothing is sent to the server.
    model.breakDown(idText(id));
    EXPECT_TRUE(server.requests().empty()) << "no key: the menu has no such item, and nothing is asked";
    giveKey();
    // The steps come as JSON text inside the reply's message content.
    server.queue(200, answer(R"({"steps":["Pick dates","Book the train"]})"));
    model.breakDown(idText(id));
    // The answer arrives asynchronously, so this waits up to ten seconds for the two steps to be
    // added.
    ASSERT_TRUE(QTest::qWaitFor([&] { return planner().task(id)->subtasks.size() == 2; }, 10000));
    EXPECT_EQ(str(planner().task(id)->subtasks[1].title), "Book the train");
    EXPECT_FALSE(planner().task(id)->subtasks[0].done);
}

TEST_F(Section, TheBrainDumpBecomesTasksAndABlankOneAsksNothing)
{
    giveKey();
    QSignalSpy made(&model, &PlanSectionModel::made);
    Field dump(QStringLiteral("  \t "));
    // A blank dump sends nothing; the short wait gives any stray request time to show up.
    model.captureDump(&dump);
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(str(dump.value().toString()), "  \t ") << "a blank dump stays as typed";
    EXPECT_EQ(made.count(), 0);

    server.queue(200, answer(R"({"tasks":["Call Tovi tomorrow","Finish the deck","Pay rent"]})"));
    dump.setValue(QStringLiteral("call tovi tomorrow, finish the deck, pay rent"));
    model.captureDump(&dump);
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.count() == 1; }, 10000));
    // `made` carries the count of added tasks, here 3; the field is cleared and the tip names the
    // count.
    EXPECT_EQ(made.front().front().toInt(), 3);
    EXPECT_EQ(str(dump.value().toString()), "");
    EXPECT_EQ(planner().tasks().size(), 3u);
    EXPECT_EQ(str(features->plan().ai().tip()), "Added 3 tasks.");

    // An answer with no tasks in it keeps the text.
    server.queue(200, answer(R"({"tasks":[]})"));
    dump.setValue(QStringLiteral("hmm"));
    model.captureDump(&dump);
    // Waits until the helper is idle, then a little longer so any handler still queued runs before
    // the field is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !features->plan().ai().isBusy(); }, 10000));
    QTest::qWait(20);
    // An answer with an empty task list keeps what was typed and emits no `made`.
    EXPECT_EQ(str(dump.value().toString()), "hmm");
    EXPECT_EQ(made.count(), 1);
}

TEST_F(Section, AQuestionIsAnsweredAndATimelineKeepsToday)
{
    giveKey();
    add(QStringLiteral("Write report"), ny(2025, 3, 7));
    server.queue(200, answer("Start with the report."));
    model.ask(QStringLiteral("What first?"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return features->plan().ai().answer() == QStringLiteral("Start with the report."); }, 10000));
    // A blank question is dropped before any request, so the server still counts one.
    model.ask(QStringLiteral("   "));
    QTest::qWait(30);
    EXPECT_EQ(server.requests().size(), 1u) << "a blank question asks nothing";

    server.queue(
        200,
        answer(R"({"slots":[{"task":0,"start":"11:00","minutes":60,"note":"while fresh"}],"tip":"Go."})"));
    // Scheduling is asynchronous: the helper reports busy right after the call.
    model.scheduleDay();
    EXPECT_TRUE(features->plan().ai().isBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.timeline()->count() == 1; }, 10000));
    const PlanRow& block = model.timeline()->rows().front();
    EXPECT_EQ(str(block.title), "Write report");
    EXPECT_EQ(str(block.due), "11:00\u202fAM");
    // "task": 0 resolves to "Write report", the only task; 60 minutes with its note reads "1h,
    // while fresh" and, as in the table above, the bar is 33 points.
    EXPECT_EQ(str(block.detail), "1h, while fresh");
    EXPECT_DOUBLE_EQ(block.bar, 33);
    // Moves the clock to the next morning and republishes, so the model rebuilds and drops the
    // block that started on the 7th.
    now = ny(2025, 3, 8, 9);
    planner().republish();
    EXPECT_EQ(model.timeline()->count(), 0) << "yesterday's blocks are not shown";
}
