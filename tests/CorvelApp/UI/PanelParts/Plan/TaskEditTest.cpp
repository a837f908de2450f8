// The task editor's working copy on a real store: typing is saved as a patch
// of the changed fields a moment after it stops (and when the editor goes),
// so what another view changed meanwhile stays; the pills, tags, checklist,
// repetition and link, on the fixed Friday of the planner harness.
#include "UI/PanelParts/Plan/TaskEdit.h"

#include "ManualDelays.h"
#include "PlannerHarness.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace corvel::test;

namespace {

class TaskEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = harness.open();
        task = PlannerHarness::task(QStringLiteral("Write report"), ny(2025, 3, 7), false, 1);
        task.tags = {QStringLiteral("work"), QStringLiteral("q1")};
        store->add(task);
        edit = std::make_unique<TaskEdit>();
        edit->setDelays(&delays);
        edit->setPlanner(store.get());
        edit->setTaskId(task.id.toString());
    }
    PlannerStore::Task stored() const { return *store->task(task.id); }
    // How many times the store told of a change (each is one write).
    int writes(const std::function<void()>& step)
    {
        QSignalSpy changes(store.get(), &PlannerStore::tasksChanged);
        step();
        return int(changes.count());
    }

    PlannerHarness harness;
    std::unique_ptr<PlannerStore> store;
    ManualDelays delays;
    PlannerStore::Task task;
    std::unique_ptr<TaskEdit> edit;
};

TEST_F(TaskEditing, TypingIsSavedOnceAfterAPause)
{
    EXPECT_EQ(edit->title(), QStringLiteral("Write report"));
    EXPECT_EQ(edit->tagsText(), QStringLiteral("work, q1"));
    const int typed = writes([&] {
        for (const char* text : {"Write report!", "Write report!!", "Write report!!!"})
            edit->setTitle(QString::fromLatin1(text));
    });
    EXPECT_EQ(typed, 0) << "no write per keystroke";
    EXPECT_EQ(stored().title, QStringLiteral("Write report"));
    delays.advance(0.49);
    EXPECT_EQ(stored().title, QStringLiteral("Write report"));
    const int saved = writes([&] { delays.advance(0.02); });
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(stored().title, QStringLiteral("Write report!!!"));

    edit->setTitle(QString());
    delays.advance(1);
    EXPECT_EQ(stored().title, QString()) << "an empty title is stored";
}

TEST_F(TaskEditing, APatchKeepsWhatAnotherViewChanged)
{
    edit->setNotes(QStringLiteral("outline first"));
    // Meanwhile a focus session adds seconds and another view renames nothing.
    PlannerStore::Task elsewhere = stored();
    elsewhere.focusSeconds = 1500;
    elsewhere.priority = 3;
    store->update(elsewhere);
    EXPECT_EQ(edit->notes(), QStringLiteral("outline first")) << "the typing stays on screen";
    EXPECT_EQ(edit->priority(), 3) << "fields not typed in follow the store";
    delays.advance(0.6);
    EXPECT_EQ(stored().notes, QStringLiteral("outline first"));
    EXPECT_EQ(stored().focusSeconds, 1500);
    EXPECT_EQ(stored().priority, 3);

    // Completed on the today page while the title is being typed.
    edit->setTitle(QStringLiteral("Write the report"));
    store->setStatus(task.id, PlannerStore::Status::done);
    delays.advance(0.6);
    EXPECT_EQ(stored().status, PlannerStore::Status::done) << "not reopened by the title's save";
    EXPECT_EQ(stored().title, QStringLiteral("Write the report"));
}

TEST_F(TaskEditing, LeavingSavesWhatIsWaiting)
{
    edit->setTitle(QStringLiteral("Write report v2"));
    edit.reset();
    EXPECT_EQ(stored().title, QStringLiteral("Write report v2"));
    EXPECT_EQ(delays.pending(), 0);
}

TEST_F(TaskEditing, Tags)
{
    edit->setTags(QStringLiteral("work, #home, # deep work #,,"));
    EXPECT_EQ(edit->tagsText(), QStringLiteral("work, #home, # deep work #,,")) << "shown as typed";
    delays.advance(0.6);
    EXPECT_EQ(stored().tags,
              (QStringList{QStringLiteral("work"), QStringLiteral("home"), QStringLiteral("deep work")}));
    edit->setTags(QString());
    delays.advance(0.6);
    EXPECT_TRUE(stored().tags.isEmpty());
}

TEST_F(TaskEditing, ChecklistPatchesTheStoredList)
{
    edit->setSubDraft(QStringLiteral("   "));
    EXPECT_FALSE(edit->addSubtask());
    EXPECT_EQ(edit->subDraft(), QStringLiteral("   ")) << "a blank item stays in the field";
    edit->setSubDraft(QStringLiteral("  draft outline "));
    EXPECT_TRUE(edit->addSubtask());
    EXPECT_EQ(edit->subDraft(), QString());
    // An assistant adds a step elsewhere; ticking ours keeps it.
    store->addSubtask(task.id, QStringLiteral("from the assistant"));
    ASSERT_EQ(stored().subtasks.size(), 2u);
    EXPECT_EQ(stored().subtasks[0].title, QStringLiteral("draft outline"));
    edit->toggleSubtask(stored().subtasks[0].id.toString());
    ASSERT_EQ(stored().subtasks.size(), 2u);
    EXPECT_TRUE(stored().subtasks[0].done);
    EXPECT_FALSE(stored().subtasks[1].done);
    EXPECT_EQ(edit->subtasks().size(), 2);
}

TEST_F(TaskEditing, RepetitionDatesAnUndatedTaskToday)
{
    store->schedule(task.id, std::nullopt);
    EXPECT_TRUE(edit->dueNone());
    edit->setRepeat(int(corvel::Recurrence::weekly));
    EXPECT_EQ(stored().recurrence, corvel::Recurrence::weekly);
    EXPECT_EQ(stored().due, ny(2025, 3, 7));
    EXPECT_TRUE(edit->dueToday());
    EXPECT_EQ(edit->repeatTitle(), QStringLiteral("Every week"));
    edit->setRepeat(-1);
    EXPECT_FALSE(stored().recurrence);
    EXPECT_EQ(stored().due, ny(2025, 3, 7)) << "none keeps the date";
    EXPECT_EQ(edit->repeatTitle(), QStringLiteral("Repeat"));
}

TEST_F(TaskEditing, PillsAndStatus)
{
    struct Row {
        const char* name;
        std::optional<SysTime> due;
        SysTime now;
        bool today, tomorrow, nextWeek, other;
    };
    const Row rows[] = {
        {"today", ny(2025, 3, 7), ny(2025, 3, 7, 10), true, false, false, false},
        {"tomorrow", ny(2025, 3, 8), ny(2025, 3, 7, 10), false, true, false, false},
        {"next monday", ny(2025, 3, 10), ny(2025, 3, 7, 10), false, false, true, false},
        {"on a sunday tomorrow is next week", ny(2025, 3, 10), ny(2025, 3, 9, 10), false, true, true, false},
        {"past", ny(2025, 3, 1), ny(2025, 3, 7, 10), false, false, false, true},
        {"none", std::nullopt, ny(2025, 3, 7, 10), false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        harness.now = row.now;
        store->schedule(task.id, row.due);
        EXPECT_EQ(edit->dueToday(), row.today);
        EXPECT_EQ(edit->dueTomorrow(), row.tomorrow);
        EXPECT_EQ(edit->dueNextWeek(), row.nextWeek);
        EXPECT_EQ(edit->dueOther(), row.other);
        EXPECT_EQ(edit->dueNone(), !row.due);
    }
    harness.now = ny(2025, 3, 7, 10);
    EXPECT_EQ(edit->otherDay(), QString());

    // The "Today" pill on a timed task keeps its clock time.
    PlannerStore::Task timed = stored();
    timed.due = ny(2025, 3, 12, 16, 30);
    timed.hasTime = true;
    store->update(timed);
    edit->scheduleOn(QStringLiteral("today"));
    EXPECT_EQ(stored().due, ny(2025, 3, 7, 16, 30));
    edit->scheduleOn(QStringLiteral("nextWeek"));
    EXPECT_EQ(stored().due, ny(2025, 3, 10, 16, 30));

    // Done on a repeating dated task moves it on and leaves it to do.
    PlannerStore::Task repeating = stored();
    repeating.recurrence = corvel::Recurrence::daily;
    store->update(repeating);
    edit->setStatus(2);
    EXPECT_EQ(edit->status(), 0);
    EXPECT_EQ(stored().due, ny(2025, 3, 11, 16, 30));
}

TEST_F(TaskEditing, LinksOpenOnlyForWebAndMail)
{
    std::vector<QUrl> opened;
    edit->setOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    struct Row {
        const char* link;
        bool opens;
    };
    for (const Row row : {Row{"https://example.org/doc", true}, Row{"mailto:ana@example.org", true},
                          Row{"file:///home/ana/.ssh/id_rsa", false}, Row{"javascript:alert(1)", false},
                          Row{"smb://server/share", false}}) {
        SCOPED_TRACE(row.link);
        PlannerStore::Task linked = stored();
        linked.link = QString::fromUtf8(row.link);
        store->update(linked);
        EXPECT_EQ(edit->hasLink(), row.opens);
        EXPECT_EQ(edit->openLink(), row.opens);
    }
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(TaskEditing, DeleteDropsWhatIsWaiting)
{
    edit->setTitle(QStringLiteral("never mind"));
    edit->remove();
    EXPECT_FALSE(store->task(task.id));
    EXPECT_FALSE(edit->exists());
    delays.advance(1);
    edit.reset();
    EXPECT_EQ(store->count(), 0) << "nothing comes back";
}

} // namespace
