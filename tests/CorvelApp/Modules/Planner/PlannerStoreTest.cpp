// The planner's task list: its document in every form it meets, the
// operations (dates across New York's spring change), the views and their
// order, and the done-today count.
#include "Modules/Planner/PlannerStore.h"
#include "Base/QueuedWrites.h"
#include "Modules/Voice/VoiceActions.h"

#include "PlannerHarness.h"

#include <CorvelCore/AtomicFile.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <future>

namespace fs = std::filesystem;
using namespace corvel::test;
using namespace std::chrono_literals;
using Status = PlannerStore::Status;
using corvel::Recurrence;

namespace {

// Combining the harness with testing::Test lets TEST_F bodies use open, task, now, dir and file
// directly.
class Planner : public PlannerHarness, public ::testing::Test {};

// The titles come out in the tasks' order, so comparing against a vector checks the order as well
// as the contents.
std::vector<QString> titles(const std::vector<PlannerStore::Task>& tasks)
{
    std::vector<QString> out;
    for (const PlannerStore::Task& t : tasks)
        out.push_back(t.title);
    return out;
}

// Keeps the app's writer at a write of its own until it goes: a save asked
// for meanwhile waits behind it, so one answered at once never went there.
class BusyWriter {
public:
    BusyWriter()
    {
        // The job holds its own copy of the shared future, so the wait stays valid however the
        // promise is reached. It returns an empty error_code, which means success once the gate
        // opens.
        m_writes.submit([gate = m_gate.get_future().share()] {
            gate.wait();
            return std::error_code();
        });
    }
    // A destructor body runs before any member is destroyed. Setting the promise here releases the
    // job before m_writes is destroyed, and without it that wait would never end.
    ~BusyWriter() { m_gate.set_value(); }
    BusyWriter(const BusyWriter&) = delete;
    BusyWriter& operator=(const BusyWriter&) = delete;

private:
    std::promise<void> m_gate;
    QueuedWrites m_writes; // last: waits for the write it holds once the gate opens
};

// Seconds since 1 January 2001, the older form's dates.
double reference(SysTime t)
{
    // The time is taken as fractional seconds since the Unix epoch, and the fixed offset to 1
    // January 2001 is then subtracted. The double keeps any fraction of a second.
    return std::chrono::duration<double>(t.time_since_epoch()).count() - 978307200.0;
}

} // namespace

TEST_F(Planner, EveryFieldSurvivesTheDocument)
{
    auto store = open();
    // full sets every field to a non-default value, so an equal reload shows that each field is
    // written and read back. "Bare" covers a task left at its defaults.
    PlannerStore::Task full = task(QStringLiteral("Write the report"), ny(2025, 3, 8, 14, 30), true, 3);
    full.notes = QStringLiteral("Two pages.\nNo more.");
    full.status = Status::doing;
    full.tags = {QStringLiteral("work"), QStringLiteral("q1")};
    full.subtasks = {{QUuid::createUuid(), QStringLiteral("Outline"), true}};
    full.recurrence = Recurrence::weekly;
    full.lastCompleted = ny(2025, 3, 1, 9);
    full.link = QStringLiteral("https://mail.example/abc");
    full.focusSeconds = 1500;
    store->add(full);
    store->add(task(QStringLiteral("Bare")));
    // The status is fresh because no file existed at open. flush makes the write finish before a
    // second store reads the file.
    EXPECT_EQ(store->loadStatus(), LoadStatus::fresh);
    store->flush();

    auto again = open();
    EXPECT_EQ(again->loadStatus(), LoadStatus::ok);
    EXPECT_EQ(again->tasks(), store->tasks());
    // Absent optional fields are left out of the file.
    const std::string text = slurp(file);
    // The search expects "version", a space, a colon and a space, which ties the file to one
    // writer's exact layout.
    EXPECT_NE(text.find("\"version\" : 1"), std::string::npos);
    // completedAt is never set on full, so its key must be absent. lastCompleted is set, so its
    // key must be present.
    EXPECT_EQ(text.find("\"completedAt\""), std::string::npos);
    EXPECT_NE(text.find("\"lastCompleted\""), std::string::npos);

    // The list is written straight into text: byte for byte the document writer's form.
    PlannerStore::Task odd = full;
    // The title covers each kind of character that must be escaped or encoded: quote, backslash,
    // slash, a control character, an accented letter, a character beyond the BMP, and an unpaired
    // high surrogate.
    odd.title = QStringLiteral("Quotes \" and \\ and / and \u0001 and \u00e9 and \U0001F600");
    odd.title += QChar(0xD800); // a lone surrogate, as the text field may hand it over
    odd.notes = QStringLiteral("tab\there\r\nand\bmore\f");
    odd.completedAt = ny(2025, 3, 7, 9);
    odd.subtasks = {};
    odd.tags = {};
    const PlannerStore::Payload payload{{full, odd, task(QStringLiteral("plain"))}};
    const fs::path generic = dir.path() / "generic.json";
    const fs::path stored = dir.path() / "stored.json";
    // save returns an error value that is false on success, hence ASSERT_FALSE.
    ASSERT_FALSE(VersionedFile<PlannerStore::Payload>(generic).save(payload));
    // storedPayload produces the store's own text for the tasks. The two files must then match
    // byte for byte, so the store's direct writer cannot drift from the generic one.
    ASSERT_FALSE(VersionedFile<PlannerStore::Payload>(stored).saveStored(*PlannerStore::storedPayload(payload.tasks)));
    EXPECT_EQ(slurp(stored), slurp(generic));
}

TEST_F(Planner, ReadsLeniently)
{
    // This covers one task with an unknown status, an unknown repeat word and a string priority,
    // and checklist items with no title or with a bad id and a string "done". It also has a task
    // with no title, a task whose title is a number, and a task with a fixed id and a UTC due
    // date.
    put(file, R"({"version": 1, "payload": {"tasks": [
        {"title": "kept", "status": "someday", "recurrence": "yearly", "priority": "high",
         "subtasks": [{"title": "a"}, {"done": true}, {"id": "bad", "title": "b", "done": "yes"}]},
        {"notes": "no title: dropped"},
        {"title": 7},
        {"title": "last", "id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "due": "2025-03-08T05:00:00Z", "hasTime": true}
    ]}})");
    auto store = open();
    EXPECT_EQ(store->loadStatus(), LoadStatus::ok);
    ASSERT_EQ(titles(store->tasks()), (std::vector<QString>{QStringLiteral("kept"), QStringLiteral("last")}));
    // This reference into the task vector stays usable only while no change is made to the store.
    const PlannerStore::Task& kept = store->tasks()[0];
    EXPECT_EQ(kept.status, Status::todo) << "an unknown status reads as to do";
    EXPECT_FALSE(kept.recurrence) << "an unknown repeat word reads as none";
    EXPECT_EQ(kept.priority, 0);
    // The item with id "bad" and done "yes" is kept, with done read as false rather than as a
    // failure of the whole task.
    ASSERT_EQ(kept.subtasks.size(), 2u) << "the checklist item without a title goes alone";
    EXPECT_FALSE(kept.subtasks[1].done);
    EXPECT_FALSE(kept.id.isNull()) << "a missing id gets a new one";
    // The store's clock here is the harness value of 10:00 on 7 March.
    EXPECT_EQ(kept.created, now) << "a missing date of creation is the store's now, not the system's";
    EXPECT_EQ(store->tasks()[1].id, QUuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
    // 05:00 UTC is midnight in New York at UTC−5, which is before the clocks change on 9 March.
    EXPECT_EQ(store->tasks()[1].due, ny(2025, 3, 8, 0));

    // "tasks" that is not a list makes the document unreadable: it is set aside.
    put(file, R"({"version": 1, "payload": {"tasks": {"title": "x"}}})");
    // The store from open() is a temporary and is destroyed at the end of this statement. The
    // damaged file has already been moved away by then.
    EXPECT_EQ(open()->loadStatus(), LoadStatus::damaged);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Planner, TheOlderFormMovesOnceAndOnlyInRunsThatKeepFiles)
{
    // The older form is a bare array with dates as fractional seconds since 2001. The second
    // object has no title and is dropped, so one task remains.
    const std::string legacy = "[{\"title\": \"Old task\", \"due\": " + std::to_string(reference(ny(2025, 3, 6))) +
                               ", \"created\": " + std::to_string(reference(ny(2025, 2, 1, 9))) +
                               ", \"status\": \"done\", \"completedAt\": 763000000.5}, {\"nope\": 1}]";
    put(file, legacy);

    // A run that keeps no files reads it and leaves both files as they are.
    {
        // With persists false, the store must read and migrate the file in memory only.
        auto pinned = open(false);
        EXPECT_EQ(pinned->loadStatus(), LoadStatus::migrated);
        ASSERT_EQ(pinned->count(), 1);
        pinned->add(task(QStringLiteral("not kept")));
        // Even after a change, the original bytes are untouched and no backup exists.
        EXPECT_EQ(slurp(file), legacy);
        EXPECT_FALSE(fs::exists(dir.path() / "planner.legacy.json"));
    }

    auto store = open();
    // flush makes sure the backup and the rewritten file exist before they are inspected.
    store->flush();
    EXPECT_EQ(store->loadStatus(), LoadStatus::migrated);
    ASSERT_EQ(store->count(), 1);
    const PlannerStore::Task& old = store->tasks()[0];
    EXPECT_EQ(old.due, ny(2025, 3, 6)) << "dates count from 1 January 2001";
    EXPECT_EQ(old.created, ny(2025, 2, 1, 9));
    // 763000000.5 s after 2001 is 978307200000 + 763000000500 ms since the epoch. The half second
    // survives at millisecond precision.
    EXPECT_EQ(*old.completedAt, SysTime(std::chrono::milliseconds(978307200000LL + 763000000500LL)));
    // The backup keeps the legacy bytes exactly as they were read.
    EXPECT_EQ(slurp(dir.path() / "planner.legacy.json"), legacy);
    EXPECT_EQ(open()->loadStatus(), LoadStatus::ok) << "written in the current form at once";

    // An existing backup is never replaced.
    store.reset();
    // "[]" is the older form with no tasks, so it still reports migrated. The existing backup,
    // "first", must stay unchanged.
    put(file, "[]");
    put(dir.path() / "planner.legacy.json", "first");
    EXPECT_EQ(open()->loadStatus(), LoadStatus::migrated);
    EXPECT_EQ(slurp(dir.path() / "planner.legacy.json"), "first");
}

TEST_F(Planner, ANewerFileIsNeverWrittenAndTheUserIsTold)
{
    // Version 2 is newer than this reader accepts, so no tasks are loaded from it.
    const std::string newer = R"({"version": 2, "payload": {"tasks": [{"title": "from the future"}]}})";
    put(file, newer);
    auto store = open();
    EXPECT_EQ(store->loadStatus(), LoadStatus::newer);
    EXPECT_EQ(store->count(), 0);
    EXPECT_FALSE(store->error().isEmpty()) << "changes are not kept, and the user is told";
    // Each kind of change is tried, and after flush the file must still hold the newer bytes
    // unchanged.
    store->add(task(QStringLiteral("a")));
    store->toggleDone(store->tasks()[0].id);
    store->remove(store->tasks()[0].id);
    store->flush();
    EXPECT_EQ(slurp(file), newer);
    EXPECT_FALSE(store->error().isEmpty());
}

TEST_F(Planner, DamagedFileIsSetAsideAndTheFirstChangeWritesANewOne)
{
    using namespace std::string_literals;
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{ not json"},
        // Regression: the older form's reader took the NUL for the end of the file and
        // migrated the tasks before it; the next save dropped the rest.
        {"the older form with a NUL after it", "[{\"title\": \"a\"}]\0[{\"title\": \"b\"}]"s},
    };
    // The set-aside name uses the store's clock in whole seconds since the epoch, not the system's
    // time. The test can therefore predict the name.
    const fs::path aside = dir.path() / ("planner.damaged-" +
                                         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                                            now.time_since_epoch())
                                                            .count()) +
                                         ".json");
    // Both paths are cleared first, so each case starts without the previous case's files.
    for (const auto& [name, damaged] : cases) {
        SCOPED_TRACE(name);
        fs::remove(file);
        fs::remove(aside);
        put(file, damaged);
        auto store = open();
        EXPECT_EQ(store->loadStatus(), LoadStatus::damaged);
        EXPECT_EQ(slurp(aside), damaged);
        // Setting a damaged file aside is not treated as an error for the user, unlike a failed
        // save.
        EXPECT_TRUE(store->error().isEmpty());
        store->add(task(QStringLiteral("fresh start")));
        store->flush();
        // One task on reload shows that the first change after a damaged load created a new file.
        EXPECT_EQ(open()->count(), 1);
    }
}

TEST_F(Planner, ASaveThatFailsSaysSoAndTheNextOneClearsIt)
{
    // The nested path makes the store create the folders on the way when it loads.
    file = dir.path() / "blocker" / "Corvel" / "planner.json";
    auto store = open();
    // Made at the load; a file takes a folder's place on the way since.
    fs::remove_all(dir.path() / "blocker");
    // A plain file named like the folder makes creating the folders, and so the save, fail.
    put(dir.path() / "blocker", "a file where a folder on the way should be");
    store->add(task(QStringLiteral("kept in memory")));
    store->flush();
    // The failed save keeps the task in memory.
    EXPECT_EQ(store->count(), 1);
    EXPECT_TRUE(store->error().startsWith(QStringLiteral("Your tasks could not be saved"))) << store->error().toStdString();
    fs::remove(dir.path() / "blocker");
    store->add(task(QStringLiteral("second")));
    store->flush();
    EXPECT_TRUE(store->error().isEmpty());
    // Two tasks on reload: once the blocker is gone, the next save writes everything, including
    // the task from the failed save.
    EXPECT_EQ(open()->count(), 2);
}

// Another program's task file put in the place of the one written: the
// first save is refused and holds the store, the user and the assistant are
// told why, and later changes are answered at once without the writer.
TEST_F(Planner, AFileThatTookTheWrittenOnesPlaceHoldsTheStoreAfterOneRefusedSave)
{
    auto store = open();
    store->add(task(QStringLiteral("mine")));
    store->flush();
    // The first save must succeed, so that the store has a file of its own to compare against
    // later.
    ASSERT_FALSE(store->lastSave().result());
    const std::string theirs = R"({"payload": {"tasks": [{"title": "theirs"}]}, "version": 1})";
    // AtomicFile::write returns false on success. Because the key order differs, the bytes differ
    // from the store's file.
    ASSERT_FALSE(corvel::AtomicFile::write(file, theirs, 0600)); // another file, other bytes

    store->add(task(QStringLiteral("refused")));
    store->flush();
    EXPECT_EQ(store->lastSave().result(), corvel::FileError::changedSinceRead);
    const QString replaced = QStringLiteral("Your task file was replaced by something else since Quelby read it, "
                                            "so changes made here are kept only until Quelby quits.");
    EXPECT_EQ(store->error(), replaced);
    {
        // While BusyWriter keeps the shared writer occupied, a save that already finished cannot
        // have gone through the writer.
        const BusyWriter busy;
        store->add(task(QStringLiteral("later")));
        ASSERT_TRUE(store->lastSave().isFinished()) << "answered without waiting for the writer";
        EXPECT_EQ(store->lastSave().result(), corvel::FileError::changedSinceRead);
        // The voice text is the same reason worded for the assistant, starting in lower case.
        EXPECT_EQ(VoiceActions::unsavedReason(QStringLiteral("tasks"), store->lastSave().result()),
                  QStringLiteral("your tasks file was replaced by something else since Quelby read it, so it is "
                                 "left as it is"));
    }
    // After the writer is freed, flushing still leaves the other program's bytes. The refusal
    // holds for the rest of the store's life.
    store->flush();
    EXPECT_EQ(store->error(), replaced);
    EXPECT_EQ(store->count(), 3) << "kept in memory";
    EXPECT_EQ(slurp(file), theirs);
}

TEST_F(Planner, ScheduleKeepsTheTimeOfDay)
{
    auto store = open();
    store->add(task(QStringLiteral("timed"), ny(2025, 3, 7, 14, 30), true));
    store->add(task(QStringLiteral("untimed"), ny(2025, 3, 7), false));
    store->add(task(QStringLiteral("early"), ny(2025, 3, 7, 2, 30), true));
    // The lambda reads the task vector on every call instead of keeping an id that could go stale.
    const auto id = [&](int i) { return store->tasks()[std::size_t(i)].id; };

    // A timed task keeps its 14:30 time of day. The 08:00 in the target only chooses the day.
    store->schedule(id(0), ny(2025, 3, 12, 8));
    EXPECT_EQ(store->tasks()[0].due, ny(2025, 3, 12, 14, 30));
    // An untimed task goes to midnight of the target day and stays untimed.
    store->schedule(id(1), ny(2025, 3, 12, 8));
    EXPECT_EQ(store->tasks()[1].due, ny(2025, 3, 12));
    EXPECT_FALSE(store->tasks()[1].hasTime);
    // 02:30 does not exist on 9 March in New York: the next time that does.
    store->schedule(id(2), ny(2025, 3, 9, 12));
    EXPECT_EQ(newYork().components(*store->tasks()[2].due).hour, 3);
    // The expected value is whatever the calendar itself gives for 02:30 on that day, so schedule
    // leaves gap handling to the calendar.
    EXPECT_EQ(*store->tasks()[2].due, *newYork().date({2025, 3, 9, 2, 30, 0}));
    // Clearing the date also clears hasTime.
    store->schedule(id(0), std::nullopt);
    EXPECT_FALSE(store->tasks()[0].due);
    EXPECT_FALSE(store->tasks()[0].hasTime);
}

TEST_F(Planner, ToggleDoneMovesARepeatingTaskOn)
{
    struct Row {
        const char* name;
        Recurrence recurrence;
        SysTime due;
        bool hasTime;
        SysTime next;
    };
    // Now is Friday 7 March at 10:00. Weekdays skips the weekend, going from Friday to Monday 10
    // March. The spring rows keep 09:00 and 23:30 on the wall clock, not a fixed 24 hours.
    const Row rows[] = {
        // Overdue: it moves on from today, keeping its time of day (not midnight).
        {"daily, due yesterday 09:00", Recurrence::daily, ny(2025, 3, 6, 9), true, ny(2025, 3, 8, 9)},
        {"daily, untimed, due yesterday", Recurrence::daily, ny(2025, 3, 6), false, ny(2025, 3, 8)},
        {"weekly, in three days 08:00", Recurrence::weekly, ny(2025, 3, 10, 8), true, ny(2025, 3, 17, 8)},
        {"weekdays, due this Friday", Recurrence::weekdays, ny(2025, 3, 7, 18), true, ny(2025, 3, 10, 18)},
        {"monthly, due today", Recurrence::monthly, ny(2025, 3, 7), false, ny(2025, 4, 7)},
        // Tomorrow at 09:00 then Sunday at 09:00: the clock changes in between.
        {"daily across the spring change", Recurrence::daily, ny(2025, 3, 8, 9), true, ny(2025, 3, 9, 9)},
        {"daily overdue across the change", Recurrence::daily, ny(2025, 3, 1, 23, 30), true, ny(2025, 3, 8, 23, 30)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row opens a fresh store and deletes the file afterwards, so no row sees another
        // row's task.
        auto store = open();
        PlannerStore::Task t = task(QStringLiteral("repeat"), row.due, row.hasTime);
        t.recurrence = row.recurrence;
        // Status, an old completedAt and a checked step are set, so the test can show what moving
        // on resets and what it keeps.
        t.status = Status::doing;
        t.completedAt = ny(2025, 3, 1);
        t.subtasks = {{QUuid::createUuid(), QStringLiteral("step"), true}};
        store->add(t);
        store->toggleDone(t.id);
        // A copy is taken, so the checks do not depend on a reference into the store.
        const PlannerStore::Task moved = *store->task(t.id);
        EXPECT_EQ(moved.due, row.next);
        EXPECT_EQ(moved.status, Status::todo);
        EXPECT_FALSE(moved.subtasks[0].done);
        EXPECT_EQ(moved.lastCompleted, now);
        EXPECT_EQ(moved.completedAt, ny(2025, 3, 1)) << "left as it was";
        store.reset();
        fs::remove(file);
    }

    auto store = open();
    PlannerStore::Task undated = task(QStringLiteral("no date"));
    undated.recurrence = Recurrence::daily;
    store->add(undated);
    store->toggleDone(undated.id);
    // Without a due date there is no next date to move to, so the task is completed. A second
    // toggle reopens it and clears completedAt.
    EXPECT_EQ(store->task(undated.id)->status, Status::done) << "without a date it just finishes";
    EXPECT_EQ(store->task(undated.id)->completedAt, now);
    store->toggleDone(undated.id);
    EXPECT_EQ(store->task(undated.id)->status, Status::todo);
    EXPECT_FALSE(store->task(undated.id)->completedAt);
}

TEST_F(Planner, SetStatusSubtasksAndDelete)
{
    auto store = open();
    PlannerStore::Task repeat = task(QStringLiteral("repeat"), ny(2025, 3, 7), false);
    repeat.recurrence = Recurrence::daily;
    store->add(repeat);
    store->setStatus(repeat.id, Status::done);
    EXPECT_EQ(store->task(repeat.id)->status, Status::todo) << "moved on instead";
    EXPECT_EQ(store->task(repeat.id)->due, ny(2025, 3, 8));

    PlannerStore::Task plain = task(QStringLiteral("plain"));
    store->add(plain);
    store->setStatus(plain.id, Status::done);
    now += 1h;
    // Setting done again an hour later renews completedAt to the new now.
    store->setStatus(plain.id, Status::done);
    EXPECT_EQ(store->task(plain.id)->completedAt, now) << "renewed";
    store->setStatus(plain.id, Status::doing);
    EXPECT_FALSE(store->task(plain.id)->completedAt);

    // Spaces and tabs around a title are trimmed, and a title of only spaces and tabs is ignored.
    // A bare line break is kept, and an unknown task id adds nothing.
    store->addSubtask(plain.id, QStringLiteral(" \t "));
    store->addSubtask(plain.id, QStringLiteral("  Call Sam\t"));
    store->addSubtask(plain.id, QStringLiteral("\n"));
    store->addSubtask(QUuid::createUuid(), QStringLiteral("nobody's"));
    ASSERT_EQ(store->task(plain.id)->subtasks.size(), 2u);
    EXPECT_EQ(store->task(plain.id)->subtasks[0].title, QStringLiteral("Call Sam"));
    EXPECT_EQ(store->task(plain.id)->subtasks[1].title, QStringLiteral("\n")) << "line breaks are not trimmed";

    // Deleting an unknown id still writes the list.
    fs::remove(file);
    QSignalSpy changed(store.get(), &PlannerStore::tasksChanged);
    store->remove(QUuid::createUuid());
    store->flush();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(changed.count(), 1);
    PlannerStore::Task unknown = task(QStringLiteral("unknown"));
    store->update(unknown);
    // update with an id the store does not know neither writes nor emits.
    EXPECT_EQ(changed.count(), 1) << "an unknown id changes nothing";
}

TEST_F(Planner, ADemonstrationWritesNothing)
{
    auto store = open();
    store->loadDemo();
    // The sample set is 11 tasks, 2 of them finished today.
    EXPECT_EQ(store->count(), 11);
    EXPECT_TRUE(store->demo());
    EXPECT_EQ(store->doneToday(), 2) << "two samples were finished today";
    store->add(task(QStringLiteral("x")));
    store->toggleDone(store->tasks()[0].id);
    store->flush();
    // The store started with no file, and none appears even after changes and a flush.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Planner, ViewsAndTheirOrder)
{
    auto store = open();
    const auto add = [&](QString title, std::optional<SysTime> due, bool hasTime, int priority, Status status = Status::todo,
                         SysTime created = ny(2025, 3, 1, 8)) {
        PlannerStore::Task t = task(std::move(title), due, hasTime, priority);
        t.status = status;
        t.created = created;
        if (status == Status::done)
            t.completedAt = now - 1h;
        store->add(t);
        return t.id;
    };
    // The views are taken at 09:00. The due times straddle it, so some tasks are overdue and some
    // still ahead.
    now = ny(2025, 3, 7, 9);
    add(QStringLiteral("urgent at 10"), ny(2025, 3, 7, 10), true, 4);
    add(QStringLiteral("late at 8"), ny(2025, 3, 7, 8), true, 0);
    add(QStringLiteral("today untimed"), ny(2025, 3, 7), false, 0);
    add(QStringLiteral("yesterday untimed"), ny(2025, 3, 6), false, 0);
    add(QStringLiteral("last minute"), ny(2025, 3, 7, 23, 59), true, 0);
    add(QStringLiteral("doing, undated"), std::nullopt, false, 0, Status::doing);
    add(QStringLiteral("inbox old"), std::nullopt, false, 0, Status::todo, ny(2025, 2, 1));
    add(QStringLiteral("inbox new"), std::nullopt, false, 0);
    add(QStringLiteral("tomorrow midnight"), ny(2025, 3, 8), false, 0);
    add(QStringLiteral("in three days"), ny(2025, 3, 10, 12), true, 1);
    add(QStringLiteral("in eight days"), ny(2025, 3, 15), false, 0);
    add(QStringLiteral("done today"), ny(2025, 3, 7), false, 0, Status::done);
    PlannerStore::Task yesterday = task(QStringLiteral("done yesterday"));
    yesterday.status = Status::done;
    yesterday.completedAt = ny(2025, 3, 6, 12);
    store->add(yesterday);

    // The views are held by reference from the store, valid until the store next changes.
    const PlannerStore::Views& views = store->views(now);
    // Overdue items come first, with yesterday's untimed task ahead of today's 08:00. The
    // priority-4 task leads the rest of today, and the undated task being worked on comes last.
    EXPECT_EQ(titles(views.today),
              (std::vector<QString>{QStringLiteral("yesterday untimed"), QStringLiteral("late at 8"),
                                    QStringLiteral("urgent at 10"), QStringLiteral("today untimed"),
                                    QStringLiteral("last minute"), QStringLiteral("doing, undated")}));
    // 15 March is missing, so the upcoming range ends before eight days.
    ASSERT_EQ(views.upcoming.size(), 2u) << "days without tasks are left out";
    EXPECT_EQ(views.upcoming[0].first, ny(2025, 3, 8));
    EXPECT_EQ(titles(views.upcoming[0].second), (std::vector<QString>{QStringLiteral("tomorrow midnight")}));
    EXPECT_EQ(views.upcoming[1].first, ny(2025, 3, 10)) << "a day of 23 hours still starts at midnight";
    // Undated tasks still to do are ordered by creation, oldest first.
    EXPECT_EQ(titles(views.inbox), (std::vector<QString>{QStringLiteral("inbox old"), QStringLiteral("inbox new")}));
    // The done column holds only tasks finished today, not the one finished yesterday.
    EXPECT_EQ(titles(views.board[std::size_t(Status::done)]), (std::vector<QString>{QStringLiteral("done today")}));
    // There are ten tasks still to do: every added task except the doing one and the two done
    // ones.
    EXPECT_EQ(views.board[std::size_t(Status::todo)].size(), 10u);
    EXPECT_EQ(views.doneToday, 1);

    // Tasks alike in every key keep their stored order.
    auto ties = open();
    PlannerStore::Task a = task(QStringLiteral("first"));
    PlannerStore::Task b = task(QStringLiteral("second"));
    // The two tasks differ only in title and id, and neither orders before the other. Title is
    // therefore not a key, and stored order decides between them.
    EXPECT_FALSE(PlannerStore::order(a, b, now, newYork()));
    EXPECT_FALSE(PlannerStore::order(b, a, now, newYork()));
}

TEST_F(Planner, ViewsAreComputedOncePerChangeAndFollowTheClock)
{
    auto store = open();
    store->add(task(QStringLiteral("at half past ten"), ny(2025, 3, 7, 10, 30), true));
    store->add(task(QStringLiteral("urgent"), ny(2025, 3, 7), false, 4));
    // viewComputations counts full rebuilds of the views, so a difference shows whether a call
    // reused the cached result.
    const int before = store->viewComputations();
    (void)store->views(now);
    (void)store->views(now + 1min);
    (void)store->today();
    EXPECT_EQ(store->viewComputations(), before + 1) << "nothing changed in between";
    // At 10:10 the timed task is not yet due, so the untimed priority-4 task leads. This call
    // reuses the earlier build.
    EXPECT_EQ(titles(store->views(now + 10min).today)[0], QStringLiteral("urgent"));
    // Once the timed task falls due it is overdue and leads.
    EXPECT_EQ(titles(store->views(ny(2025, 3, 7, 10, 31)).today)[0], QStringLiteral("at half past ten"));
    // Only the 10:31 call rebuilt, because the 10:30 task had just fallen due.
    EXPECT_EQ(store->viewComputations(), before + 2);
    store->add(task(QStringLiteral("another")));
    (void)store->views(ny(2025, 3, 7, 10, 31));
    EXPECT_EQ(store->viewComputations(), before + 3);
}

TEST_F(Planner, DoneTodayCountsOnceAndNotifiesOnlyChanges)
{
    auto store = open();
    PlannerStore::Task both = task(QStringLiteral("both"));
    both.status = Status::done;
    both.completedAt = now - 1h;
    both.lastCompleted = now - 2h;
    PlannerStore::Task old = task(QStringLiteral("old"));
    old.status = Status::done;
    old.completedAt = ny(2025, 3, 6, 23);
    // both finished an hour ago and also has lastCompleted today, but it counts once. old finished
    // at 23:00 yesterday and does not count.
    EXPECT_EQ(PlannerStore::doneTodayCount({both, old}, now, newYork()), 1);

    store->add(task(QStringLiteral("a")));
    store->add(task(QStringLiteral("b")));
    QSignalSpy done(store.get(), &PlannerStore::doneTodayChanged);
    // Each toggle changes the count, so each one emits exactly one signal.
    store->toggleDone(store->tasks()[0].id);
    store->toggleDone(store->tasks()[1].id);
    EXPECT_EQ(done.count(), 2);
    PlannerStore::Task renamed = store->tasks()[0];
    renamed.title = QStringLiteral("renamed");
    store->update(renamed);
    EXPECT_EQ(done.count(), 2) << "a new title changes no count";
    // The next day the count starts again when the day clock re-publishes.
    now = ny(2025, 3, 8, 0, 0) + 1s;
    store->republish();
    EXPECT_EQ(store->doneToday(), 0);
    EXPECT_EQ(done.count(), 3);
}
