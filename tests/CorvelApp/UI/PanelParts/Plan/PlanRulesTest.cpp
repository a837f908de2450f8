// The plan page's rules as tables on a fixed clock and calendar (Friday
// 2025-03-07, 10:00 in New York, where daylight saving starts on the 9th):
// day words, due texts, the quick-add chips, row chips, tags, page width,
// and the page model's quick add, two-step tick, scheduling and mail.
#include "UI/PanelParts/Plan/PlanChips.h"
#include "UI/PanelParts/Plan/PlanDates.h"
#include "UI/PanelParts/Plan/PlanMade.h"
#include "UI/PanelParts/Plan/PlanNav.h"
#include "UI/PanelParts/Plan/PlanPageModel.h"
#include "UI/PanelParts/Plan/PlanTaskList.h"

#include "Base/PanelColors.h"

#include "ManualDelays.h"
#include "PlannerHarness.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace corvel::test;
using PlanChips::Chip;

namespace {

// ICU writes "5:00 PM" with a narrow no-break space; the tables use a plain one.
QString plain(QString text)
{
    return text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
}

QStringList texts(const std::vector<Chip>& chips)
{
    QStringList list;
    for (const Chip& chip : chips)
        list.append(plain(chip.symbol.isEmpty() ? chip.text : chip.symbol + QLatin1Char(':') + chip.text));
    return list;
}

const SysTime friday = ny(2025, 3, 7, 10);

} // namespace

TEST(PlanDates, DayWords)
{
    struct Row {
        const char* name;
        SysTime date;
        const char* text;
    };
    const Row rows[] = {
        {"start of today", ny(2025, 3, 7), "Today"},
        {"late today", ny(2025, 3, 7, 23, 59), "Today"},
        {"tomorrow", ny(2025, 3, 8, 9), "Tomorrow"},
        {"yesterday", ny(2025, 3, 6, 18), "Yesterday"},
        {"later, a short day", ny(2025, 3, 9, 12), "Sun, Mar 9"},
        {"earlier", ny(2025, 2, 28), "Fri, Feb 28"},
        {"next year", ny(2026, 1, 2), "Fri, Jan 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(plain(PlanDates::day(row.date, friday, newYork())), QString::fromUtf8(row.text));
    }
    EXPECT_EQ(PlanDates::day(ny(2025, 3, 9, 12), friday, berlin()), QStringLiteral("So., 9. März"))
        << "the locale's words and order";
    EXPECT_EQ(plain(PlanDates::time(ny(2025, 3, 7, 17), newYork())), QStringLiteral("5:00 PM"));
    EXPECT_EQ(PlanDates::time(ny(2025, 3, 7, 17), berlin()), QStringLiteral("23:00"));
}

TEST(PlanDates, TomorrowNextWeekAndWidth)
{
    EXPECT_EQ(PlanDates::tomorrow(friday, newYork()), ny(2025, 3, 8));
    struct Row {
        const char* name;
        SysTime now;
        SysTime monday;
    };
    const Row rows[] = {
        {"friday", friday, ny(2025, 3, 10)},
        {"a monday gives the following one", ny(2025, 3, 10, 8), ny(2025, 3, 17)},
        {"a sunday gives the next day", ny(2025, 3, 9, 22), ny(2025, 3, 10)},
        {"saturday night", ny(2025, 3, 8, 23, 59), ny(2025, 3, 10)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PlanDates::nextWeek(row.now, newYork()), row.monday);
    }
    struct Width {
        double notch;
        double page;
    };
    for (const Width w : {Width{180, 376}, Width{216, 376}, Width{250, 410}, Width{0, 376}}) {
        SCOPED_TRACE(w.notch);
        EXPECT_DOUBLE_EQ(PlanDates::pageWidth(w.notch), w.page);
    }
}

TEST(PlanChips, QuickAddPreview)
{
    struct Row {
        const char* line;
        QStringList chips;
    };
    const Row rows[] = {
        {"call mom tomorrow 5pm #home !!!", {"calendar:Tomorrow 5:00 PM", "#home", "flag.fill:High"}},
        {"water plants every day", {"calendar:Today", "repeat:Every day"}},
        {"file taxes !!!! #money #admin", {"#money", "#admin", "flag.fill:Urgent"}},
        {"read a book !low", {"flag.fill:Low"}},
        {"just a title", {}},
        {"   ", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const auto parsed = corvel::QuickAdd::parse(row.line, friday, newYork());
        EXPECT_EQ(texts(PlanChips::quick(parsed, friday, newYork())), row.chips);
    }
    const auto chips = PlanChips::quick(
        corvel::QuickAdd::parse("x tomorrow 5pm #home !!!", friday, newYork()), friday, newYork());
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0].color, PanelColors::accent());
    EXPECT_EQ(chips[1].color, QColor(255, 255, 255, 140));
    EXPECT_EQ(chips[2].color, PanelColors::orange());
}

TEST(PlanChips, RowChipsAndDueTexts)
{
    auto task = [](SysTime due, bool timed) { return PlannerHarness::task(QStringLiteral("t"), due, timed); };
    PlannerStore::Task bare = PlannerHarness::task(QStringLiteral("bare"));
    PlannerStore::Task doingSoon = task(ny(2025, 3, 7, 12), true);
    doingSoon.status = PlannerStore::Status::doing;
    PlannerStore::Task checklist = bare;
    checklist.subtasks = {{QUuid::createUuid(), QStringLiteral("a"), true},
                          {QUuid::createUuid(), QStringLiteral("b"), true},
                          {QUuid::createUuid(), QStringLiteral("c"), false},
                          {QUuid::createUuid(), QStringLiteral("d"), false},
                          {QUuid::createUuid(), QStringLiteral("e"), false}};
    PlannerStore::Task repeating = task(ny(2025, 3, 7), false);
    repeating.recurrence = corvel::Recurrence::daily;
    PlannerStore::Task doneYesterday = task(ny(2025, 3, 6), false);
    doneYesterday.status = PlannerStore::Status::done;
    struct Row {
        const char* name;
        PlannerStore::Task task;
        SysTime now;
        QStringList chips;
        std::optional<QColor> dueColor;
    };
    const QColor secondary(255, 255, 255, 140);
    const Row rows[] = {
        {"no date, nothing else: no chips", bare, friday, {}, {}},
        {"doing, due in two hours", doingSoon, friday, {"Doing", "12:00 PM"}, secondary},
        {"an hour after its time it is overdue",
         doingSoon,
         ny(2025, 3, 7, 13),
         {"Doing", "12:00 PM"},
         PanelColors::coral()},
        {"untimed yesterday", task(ny(2025, 3, 6), false), friday, {"Yesterday"}, PanelColors::coral()},
        {"untimed tomorrow: the day header says it", task(ny(2025, 3, 8), false), friday, {}, {}},
        {"untimed today", task(ny(2025, 3, 7), false), friday, {}, {}},
        {"timed earlier today is overdue but today",
         task(ny(2025, 3, 7, 8), true),
         friday,
         {"8:00 AM"},
         PanelColors::coral()},
        {"timed last week", task(ny(2025, 2, 28, 8), true), friday, {"Fri, Feb 28"}, PanelColors::coral()},
        {"timed tomorrow shows its time", task(ny(2025, 3, 8, 9), true), friday, {"9:00 AM"}, secondary},
        {"two of five done", checklist, friday, {"checklist:2/5"}, {}},
        {"repeating: the glyph alone", repeating, friday, {"repeat:"}, {}},
        {"done is never overdue", doneYesterday, friday, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto chips = PlanChips::row(row.task, row.now, newYork());
        EXPECT_EQ(texts(chips), row.chips);
        if (row.dueColor) {
            const auto due = std::find_if(chips.begin(), chips.end(), [](const Chip& c) {
                return c.symbol.isEmpty() && c.text != QLatin1String("Doing");
            });
            ASSERT_NE(due, chips.end());
            EXPECT_EQ(due->color, *row.dueColor);
        }
    }
}

TEST(PlanChips, TagsAndLines)
{
    struct Row {
        const char* text;
        QStringList tags;
    };
    const Row rows[] = {
        {"work, #home, # deep work #,,", {"work", "home", "deep work"}},
        {"", {}},
        {" , ,", {}},
        {"Home, home, home", {"Home", "home", "home"}},
        {"a#b, ##c##", {"a#b", "c"}},
        {"\tx\t", {"x"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(PlanChips::tags(QString::fromUtf8(row.text)), row.tags);
    }
    EXPECT_FALSE(PlanChips::fromLine(QStringLiteral(" \t\n "), friday, newYork()));
    const auto task =
        PlanChips::fromLine(QStringLiteral("  Dentist tomorrow 3pm #health  "), friday, newYork());
    ASSERT_TRUE(task);
    EXPECT_EQ(task->title, QStringLiteral("Dentist"));
    EXPECT_EQ(task->due, ny(2025, 3, 8, 15));
    EXPECT_TRUE(task->hasTime);
    EXPECT_EQ(task->tags, QStringList{QStringLiteral("health")});
    EXPECT_EQ(task->status, PlannerStore::Status::todo);
    EXPECT_EQ(task->created, friday);

    EXPECT_EQ(PlanChips::mailTime(std::nullopt, friday, newYork()), QString());
    EXPECT_EQ(plain(PlanChips::mailTime(ny(2025, 3, 7, 8, 5), friday, newYork())), QStringLiteral("8:05 AM"));
    EXPECT_EQ(PlanChips::mailTime(ny(2025, 3, 6, 8, 5), friday, newYork()), QStringLiteral("Yesterday"));
    EXPECT_EQ(PlanChips::mailTime(ny(2025, 3, 3, 8), friday, newYork()), QStringLiteral("Mon, Mar 3"));
}

TEST(PlanNavAndMade, MailTabAndMarks)
{
    EXPECT_EQ(PlanNav::initialView({"quelby", "--mail-tab"}), PlanNav::View::Mail);
    EXPECT_EQ(PlanNav::initialView({"quelby", "--mail-tab=1"}), PlanNav::View::Today);
    EXPECT_EQ(PlanNav::initialView({}), PlanNav::View::Today)
        << "an installed copy has no development arguments";

    ManualDelays delays;
    PlanMade made;
    made.setDelays(&delays);
    made.mark(QStringLiteral("m1"));
    delays.advance(1.0);
    made.mark(QStringLiteral("m1"));
    EXPECT_EQ(made.ids(), QStringList{QStringLiteral("m1")});
    delays.advance(0.79);
    EXPECT_TRUE(made.contains(QStringLiteral("m1")));
    delays.advance(0.02);
    EXPECT_FALSE(made.contains(QStringLiteral("m1"))) << "1.8 s after the first mark";
    delays.advance(2);
    EXPECT_TRUE(made.ids().isEmpty());
}

// The page model on a real store in a temporary folder, its delays driven by hand.
class PlanPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = harness.open();
        parts.setDelays(&delays);
        parts.setPlanner(store.get());
    }
    PlannerStore::Task add(PlannerStore::Task task)
    {
        store->add(task);
        return task;
    }
    static QString key(const PlannerStore::Task& task) { return task.id.toString(QUuid::WithoutBraces); }
    PlannerStore::Task stored(const PlannerStore::Task& task) { return *store->task(task.id); }

    PlannerHarness harness;
    std::unique_ptr<PlannerStore> store;
    ManualDelays delays;
    PlanPageModel parts;
};

TEST_F(PlanPage, QuickAddMakesATaskAndBlankLinesMakeNothing)
{
    QSignalSpy cues(&parts, &PlanPageModel::cue);
    EXPECT_FALSE(parts.submit(QStringLiteral("  \t ")));
    EXPECT_FALSE(parts.submit(QString()));
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(cues.count(), 0) << "no success cue for a blank line";
    EXPECT_TRUE(parts.preview(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(parts.preview(QStringLiteral("just a title")).isEmpty());

    EXPECT_EQ(parts.preview(QStringLiteral("pay rent tomorrow 5pm #home")).size(), 2);
    EXPECT_TRUE(parts.submit(QStringLiteral("  pay rent tomorrow 5pm #home ")));
    ASSERT_EQ(cues.count(), 1);
    EXPECT_EQ(cues.at(0).at(0).toString(), QStringLiteral("on"));
    ASSERT_EQ(store->count(), 1);
    const PlannerStore::Task& made = store->tasks().front();
    EXPECT_EQ(made.title, QStringLiteral("pay rent"));
    EXPECT_EQ(made.due, ny(2025, 3, 8, 17));
    EXPECT_EQ(made.tags, QStringList{QStringLiteral("home")});
    store->flush();
    EXPECT_NE(slurp(harness.file).find("pay rent"), std::string::npos) << "written to planner.json";
    // Tomorrow's task is in the upcoming list under its day's header.
    ASSERT_EQ(parts.upcoming()->count(), 2);
    EXPECT_TRUE(parts.upcoming()->rows()[0].header);
    EXPECT_EQ(parts.upcoming()->rows()[0].title, QStringLiteral("TOMORROW"));
    EXPECT_EQ(parts.upcoming()->tasks(), 1);
}

TEST_F(PlanPage, BadgesCountTasksNotDays)
{
    add(PlannerHarness::task(QStringLiteral("a"), ny(2025, 3, 8)));
    add(PlannerHarness::task(QStringLiteral("b"), ny(2025, 3, 8, 9), true));
    add(PlannerHarness::task(QStringLiteral("c"), ny(2025, 3, 9)));
    add(PlannerHarness::task(QStringLiteral("d"), ny(2025, 3, 7)));
    add(PlannerHarness::task(QStringLiteral("e")));
    EXPECT_EQ(parts.upcoming()->tasks(), 3);
    EXPECT_EQ(parts.upcoming()->count(), 5) << "two day headers";
    EXPECT_EQ(parts.upcoming()->rows()[3].title, QStringLiteral("SUN, MAR 9"));
    EXPECT_EQ(parts.today()->tasks(), 1);
    EXPECT_EQ(parts.inbox()->tasks(), 1);
    EXPECT_TRUE(parts.inbox()->rows()[0].inbox);
    EXPECT_FALSE(parts.today()->rows()[0].inbox);
}

TEST_F(PlanPage, TickCompletesAfterTheDelayOnce)
{
    const auto task = add(PlannerHarness::task(QStringLiteral("ship"), ny(2025, 3, 7)));
    QSignalSpy cues(&parts, &PlanPageModel::cue);
    parts.tick(key(task));
    EXPECT_TRUE(parts.today()->rows()[0].checked) << "checked at once";
    EXPECT_TRUE(stored(task).isOpen()) << "completed only after the delay";
    ASSERT_EQ(cues.count(), 1);
    EXPECT_EQ(cues.at(0).at(0).toString(), QStringLiteral("success"));
    parts.tick(key(task));
    EXPECT_EQ(cues.count(), 1) << "a second click during the flash is ignored";
    delays.advance(0.44);
    EXPECT_TRUE(stored(task).isOpen());
    delays.advance(0.02);
    EXPECT_EQ(stored(task).status, PlannerStore::Status::done);
    EXPECT_EQ(stored(task).completedAt, harness.now);
    EXPECT_EQ(parts.today()->tasks(), 0);
    delays.advance(5);
    EXPECT_EQ(stored(task).status, PlannerStore::Status::done) << "completed once, never toggled back";
}

TEST_F(PlanPage, TickNeverReopensWhatWasCompletedMeanwhile)
{
    const auto task = add(PlannerHarness::task(QStringLiteral("ship"), ny(2025, 3, 7)));
    parts.tick(key(task));
    // The today page completes it first.
    store->toggleDone(task.id);
    delays.advance(0.5);
    EXPECT_EQ(stored(task).status, PlannerStore::Status::done) << "left done, not reopened";

    PlannerStore::Task repeating = PlannerHarness::task(QStringLiteral("stretch"), ny(2025, 3, 7));
    repeating.recurrence = corvel::Recurrence::daily;
    add(repeating);
    parts.tick(key(repeating));
    store->toggleDone(repeating.id); // moved on to tomorrow elsewhere
    delays.advance(0.5);
    EXPECT_EQ(stored(repeating).due, ny(2025, 3, 8)) << "moved on once, not twice";
}

TEST_F(PlanPage, ATickJustBeforeThePageGoesIsNotLost)
{
    const auto task = add(PlannerHarness::task(QStringLiteral("ship"), ny(2025, 3, 7)));
    {
        PlanPageModel closing;
        closing.setDelays(&delays);
        closing.setPlanner(store.get());
        closing.tick(key(task));
        delays.advance(0.2);
        EXPECT_TRUE(stored(task).isOpen());
    } // the panel closed
    EXPECT_EQ(stored(task).status, PlannerStore::Status::done);
    delays.advance(1);
    EXPECT_EQ(stored(task).status, PlannerStore::Status::done) << "and only once";
}

TEST_F(PlanPage, TickOfARepeatingTaskMovesItOnAndClearsTheCheck)
{
    PlannerStore::Task repeating = PlannerHarness::task(QStringLiteral("stretch"), ny(2025, 3, 7));
    repeating.recurrence = corvel::Recurrence::daily;
    add(repeating);
    parts.tick(key(repeating));
    delays.advance(0.5);
    EXPECT_EQ(stored(repeating).due, ny(2025, 3, 8));
    EXPECT_TRUE(stored(repeating).isOpen());
    ASSERT_EQ(parts.upcoming()->tasks(), 1);
    EXPECT_FALSE(parts.upcoming()->rows()[1].checked);

    // A done task's check reopens it at once, without a cue.
    PlannerStore::Task done = PlannerHarness::task(QStringLiteral("old"));
    done.status = PlannerStore::Status::done;
    add(done);
    QSignalSpy cues(&parts, &PlanPageModel::cue);
    parts.tick(key(done));
    EXPECT_EQ(stored(done).status, PlannerStore::Status::todo);
    EXPECT_EQ(cues.count(), 0);
}

TEST_F(PlanPage, ScheduleTodayUsesTheMomentOfTheClick)
{
    const auto inbox = add(PlannerHarness::task(QStringLiteral("errand")));
    const auto later = add(PlannerHarness::task(QStringLiteral("later")));
    ASSERT_EQ(parts.inbox()->tasks(), 2);
    // The rows were drawn on Friday; the click comes after midnight.
    harness.now = ny(2025, 3, 8, 0, 30);
    parts.schedule(key(inbox), false);
    EXPECT_EQ(stored(inbox).due, ny(2025, 3, 8)) << "the day of the click";
    parts.schedule(key(later), true);
    EXPECT_EQ(stored(later).due, ny(2025, 3, 9));
    EXPECT_EQ(parts.inbox()->tasks(), 0);
}

TEST_F(PlanPage, MailBecomesTasksOncePerMark)
{
    MailState mail;
    mail.loadDemo(harness.now);
    mail.setUnread(
        {{QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("Robin"),
          QStringLiteral("Contract review monday"), QString(), harness.now, QString()},
         {QStringLiteral("blank"), QStringLiteral("t2"), QStringLiteral("Sam"), QStringLiteral("  \n "),
          QString(), std::nullopt, QStringLiteral("javascript:alert(1)")}});
    parts.setMail(&mail);
    PlanMade made;
    made.setDelays(&delays);
    QSignalSpy cues(&parts, &PlanPageModel::cue);

    EXPECT_TRUE(parts.addMail(QStringLiteral("a"), &made));
    EXPECT_FALSE(parts.addMail(QStringLiteral("a"), &made)) << "marked: a second click adds nothing";
    ASSERT_EQ(store->count(), 1);
    const PlannerStore::Task& task = store->tasks().front();
    EXPECT_EQ(task.title, QStringLiteral("Contract review"));
    EXPECT_EQ(task.due, ny(2025, 3, 10)) << "the day word dates it and leaves the title";
    EXPECT_EQ(task.notes, QStringLiteral("From Robin"));
    EXPECT_EQ(task.link, QStringLiteral("https://mail.google.com/mail/u/0/#inbox/t"));
    delays.advance(1.9);
    EXPECT_TRUE(parts.addMail(QStringLiteral("a"), &made)) << "after the mark lapses, again";
    EXPECT_EQ(store->count(), 2);
    EXPECT_EQ(cues.count(), 2);

    EXPECT_FALSE(parts.addMail(QStringLiteral("blank"), &made));
    EXPECT_EQ(cues.count(), 2) << "a blank subject makes nothing and plays nothing";
    EXPECT_FALSE(made.contains(QStringLiteral("blank")));

    std::vector<QUrl> opened;
    parts.setOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    parts.openMail(QStringLiteral("a"));
    parts.openMail(QStringLiteral("blank"));
    ASSERT_EQ(opened.size(), 1u) << "a link that is no web address is not opened";
    EXPECT_EQ(opened[0].host(), QStringLiteral("mail.google.com"));

    const QVariantList rows = parts.mailRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].toMap().value(QStringLiteral("time")).toString(), QString()) << "no date, no time";
}

TEST_F(PlanPage, MailViewsByStatus)
{
    MailState mail;
    parts.setMail(&mail);
    struct Row {
        MailState::Status status;
        bool messages;
        const char* view;
    };
    const Row rows[] = {
        {MailState::Status::loading, false, "loading"},
        {MailState::Status::idle, false, "loading"},
        {MailState::Status::loading, true, "list"},
        {MailState::Status::ready, false, "list"},
        {MailState::Status::notConnected, true, "notConnected"},
        {MailState::Status::reconnect, false, "reconnect"},
        {MailState::Status::failed, true, "failed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.view);
        mail.setStatus(row.status);
        mail.setUnread(
            row.messages
                ? std::vector<MailState::Mail>{{QStringLiteral("x"), {}, {}, QStringLiteral("s"), {}, {}, {}}}
                : std::vector<MailState::Mail>{});
        EXPECT_EQ(parts.mailView(), QString::fromLatin1(row.view));
    }
    std::vector<MailState::Mail> many;
    for (int i = 0; i < 13; ++i)
        many.push_back({QString::number(i), {}, {}, QStringLiteral("s"), {}, {}, {}});
    mail.setUnread(many);
    EXPECT_EQ(parts.mailRows().size(), 12);
    // Without a live source, a refresh says the inbox is not connected; a demonstration is left alone.
    mail.refresh();
    EXPECT_EQ(mail.status(), MailState::Status::notConnected);
    mail.loadDemo(harness.now);
    mail.refresh();
    EXPECT_EQ(mail.status(), MailState::Status::ready);
}

TEST(PlanLinks, OnlyWebAndMailAddressesOpen)
{
    struct Row {
        const char* link;
        bool opens;
    };
    const Row rows[] = {
        {"https://example.org/a", true},
        {"http://example.org", true},
        {"mailto:ana@example.org", true},
        {"HTTPS://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"not a link", false},
        {"", false},
        {"https://", false},
        {"mailto:", false},
        {"x-apple.systempreferences:a", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        EXPECT_EQ(PlanPageModel::safeLink(QString::fromUtf8(row.link)).has_value(), row.opens);
    }
}

TEST(PlanTaskList, AppliesChangesRowByRow)
{
    const auto rows = [](const QString& keys) {
        std::vector<PlanTaskList::Row> list;
        for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            PlanTaskList::Row row;
            row.key = key;
            row.taskId = key;
            row.title = key;
            list.push_back(row);
        }
        return list;
    };
    const auto keys = [](const PlanTaskList& list) {
        QStringList out;
        for (const auto& row : list.rows())
            out.append(row.key);
        return out.join(QLatin1Char(' '));
    };
    struct Row {
        const char* name;
        const char* before;
        const char* after;
        int inserted, removed, moved, resets;
    };
    const Row table[] = {
        {"one added in the middle", "a b c", "a x b c", 1, 0, 0, 0},
        {"one completed", "a b c", "a c", 0, 1, 0, 0},
        {"one moved up (its priority rose)", "a b c d", "c a b d", 0, 0, 1, 0},
        {"one moved down", "a b c d", "b c d a", 0, 0, 1, 0},
        {"one moved far down", "a b c d e f g h i j k l m n o p q r s t u",
         "b c d e f g h i j k l m n o p q r s t u a", 0, 0, 1, 0},
        {"removed, added and moved at once", "a b c d", "d x b", 1, 2, 1, 0},
        {"reversed twenty: start over", "a b c d e f g h i j k l m n o p q r s t",
         "t s r q p o n m l k j i h g f e d c b a", 0, 0, 0, 1},
        {"from nothing", "", "a b", 2, 0, 0, 0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        PlanTaskList list;
        list.apply(rows(QString::fromLatin1(row.before)));
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
        list.apply(rows(QString::fromLatin1(row.after)));
        EXPECT_EQ(keys(list), QString::fromLatin1(row.after));
        EXPECT_EQ(inserted.count(), row.inserted);
        EXPECT_EQ(removed.count(), row.removed);
        EXPECT_EQ(moved.count(), row.moved);
        EXPECT_EQ(list.resets(), row.resets);
    }
    // A changed row is told as a change of that row alone.
    PlanTaskList list;
    list.apply(rows(QStringLiteral("a b")));
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    auto next = rows(QStringLiteral("a b"));
    next[1].checked = true;
    list.apply(next);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
}
