// The book is read on a worker thread: it arrives through the event loop and
// publishes; edits made before it arrives are kept; nothing writes the book
// file before then; the last run's session comes back once it is there; a
// quit during the load neither loses edits nor touches an unchanged file.
#include "FocusHarness.h"
#include "HeldPool.h"
#include "TextFiles.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace corvel::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

FocusBook stored(const fs::path& path)
{
    return corvel::Json::parse(read(path)).at("payload").get<FocusBook>();
}

const QUuid firstID = QUuid::fromString(QStringLiteral("{11111111-1111-4111-8111-111111111111}"));

// A book of `count` completed sessions, the first one ending an hour before
// `now`, the others six hours apart (two today); the goal is 90 minutes and the
// planned-day badge is earned. Written in a layout no save produces, so any
// write shows in the bytes.
FocusBook writeBook(FocusHarness& h, int count)
{
    FocusBook book;
    for (int i = 0; i < count; ++i) {
        FocusRecord r;
        r.id = i == 0 ? firstID : QUuid::createUuid();
        r.end = h.now() - 1h - std::chrono::hours(6 * i);
        r.start = r.end - 25min;
        r.plannedSeconds = r.focusedSeconds = 1500;
        r.tagID = QStringLiteral("work");
        r.note = QStringLiteral("kept");
        r.coins = 9;
        book.records.push_back(r);
    }
    book.coins = 40;
    book.achievements[QStringLiteral("plannedDay")] = h.now() - 48h;
    book.prefs.dailyGoalMinutes = 90;
    corvel::Json envelope{{"payload", book}, {"version", 1}};
    std::ofstream(h.bookPath(), std::ios::binary) << envelope.dump(3);
    return book;
}

void plantATimer(FocusSession& s)
{
    ASSERT_TRUE(s.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false));
}

} // namespace

TEST(FocusLoad, TheBookArrivesFromAWorkerAndPublishes)
{
    FocusHarness h;
    writeBook(h, 300);
    h.waitsForBook = false;
    FocusSession& s = h.launch();
    // The constructor returned without the book: only the event loop brings it.
    EXPECT_FALSE(s.loaded());
    EXPECT_TRUE(s.book().records.empty());
    EXPECT_EQ(s.sessionsToday(), 0);

    QSignalSpy book(&s, &FocusSession::bookChanged);
    QSignalSpy sessions(&s, &FocusSession::sessionsTodayChanged);
    QSignalSpy minutes(&s, &FocusSession::minutesTodayChanged);
    QSignalSpy loaded(&s, &FocusSession::loadedChanged);
    ASSERT_TRUE(h.waitForBook());
    EXPECT_EQ(s.book().records.size(), 300u);
    EXPECT_EQ(s.dailyGoalMinutes(), 90);
    EXPECT_EQ(s.sessionsToday(), 2);
    EXPECT_EQ(s.minutesToday(), 50);
    EXPECT_EQ(book.count(), 1);
    EXPECT_EQ(sessions.count(), 1);
    EXPECT_EQ(minutes.count(), 1);
    EXPECT_EQ(loaded.count(), 1);
}

// While the app's worker threads are too busy to take the read, the book is
// read all the same: never a run with an empty book that nothing may be saved to.
TEST(FocusLoad, TheBookArrivesWhileTheWorkersAreFull)
{
    FocusHarness h;
    writeBook(h, 3);
    HeldPool held;
    held.fill();
    FocusSession& s = h.launch();
    ASSERT_TRUE(s.loaded());
    EXPECT_EQ(s.book().records.size(), 3u);
    s.setFocusMinutes(40);
    EXPECT_EQ(stored(h.bookPath()).prefs.minutes, 40) << "the book can be saved to";
}

// Each edit is made before the book arrives; it shows at once, and after the
// arrival both the session and the file hold the stored book with the edit.
TEST(FocusLoad, EditsBeforeTheBookArrivesSurvive)
{
    struct Case {
        const char* name;
        std::function<void(FocusSession&)> edit;
        std::function<void(const FocusBook& before, const FocusBook& after)> check;
    };
    const Case cases[] = {
        {"a note on a stored record", [](FocusSession& s) { s.editNote(firstID, QStringLiteral("new note")); },
         [](const FocusBook& before, const FocusBook& after) {
             ASSERT_EQ(after.records.size(), before.records.size());
             EXPECT_EQ(after.records[0].note, QStringLiteral("new note"));
             EXPECT_EQ(after.records[1].note, QStringLiteral("kept"));
         }},
        {"a deleted record", [](FocusSession& s) { s.deleteRecord(firstID); },
         [](const FocusBook& before, const FocusBook& after) {
             ASSERT_EQ(after.records.size(), before.records.size() - 1);
             EXPECT_EQ(after.records[0], before.records[1]);
         }},
        {"a new tag", [](FocusSession& s) { ASSERT_TRUE(s.addTag(QStringLiteral("Garden"), QStringLiteral("teal"))); },
         [](const FocusBook& before, const FocusBook& after) {
             ASSERT_EQ(after.tags.size(), before.tags.size() + 1);
             EXPECT_EQ(after.tags.back().name, QStringLiteral("Garden"));
             EXPECT_EQ(after.records, before.records);
         }},
        {"a setting", [](FocusSession& s) { s.setFocusMinutes(40); },
         [](const FocusBook& before, const FocusBook& after) {
             EXPECT_EQ(after.prefs.minutes, 40);
             EXPECT_EQ(after.prefs.dailyGoalMinutes, 90); // the stored settings stay
             EXPECT_EQ(after.records, before.records);
         }},
        {"a badge the stored book has already", [](FocusSession& s) { s.awardPlannedDay(); },
         [](const FocusBook& before, const FocusBook& after) {
             EXPECT_EQ(after.coins, before.coins); // counted once
             EXPECT_EQ(after.achievements, before.achievements);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusHarness h;
        const FocusBook before = writeBook(h, 3);
        const std::string bytes = read(h.bookPath());
        h.holdBook = true;
        FocusSession& s = h.launch();
        ASSERT_FALSE(s.loaded());
        c.edit(s);
        EXPECT_EQ(read(h.bookPath()), bytes); // nothing written before the book is there
        ASSERT_TRUE(h.releaseBook());
        c.check(before, s.book());
        c.check(before, stored(h.bookPath()));
        EXPECT_EQ(stored(h.bookPath()), s.book());
    }
}

// Without an edit, neither the arrival nor a quit before it writes the file,
// whatever the read found; a damaged book is set aside as before.
TEST(FocusLoad, NothingIsWrittenBeforeTheBookArrivesNorAfterWhenNothingChanged)
{
    {
        SCOPED_TRACE("arrival");
        FocusHarness h;
        writeBook(h, 3);
        const std::string bytes = read(h.bookPath());
        h.holdBook = true;
        FocusSession& s = h.launch();
        s.restoreRunning();
        s.recount();
        EXPECT_EQ(read(h.bookPath()), bytes);
        ASSERT_TRUE(h.releaseBook());
        EXPECT_EQ(s.book().records.size(), 3u);
        EXPECT_EQ(read(h.bookPath()), bytes);
    }
    {
        SCOPED_TRACE("a reader that gave nothing: the file is kept for good");
        FocusHarness h;
        writeBook(h, 3);
        const std::string bytes = read(h.bookPath());
        h.holdBook = true;
        FocusSession& s = h.launch();
        s.setFocusMinutes(40);
        h.heldRead.reset(); // abandoned without a result
        ASSERT_TRUE(h.waitForBook());
        EXPECT_EQ(s.focusMinutes(), 40); // kept in memory
        s.setDailyGoalMinutes(30);
        EXPECT_EQ(read(h.bookPath()), bytes);
    }
    {
        SCOPED_TRACE("a damaged book");
        FocusHarness h;
        std::ofstream(h.bookPath(), std::ios::binary) << "{\"payload\": [tru";
        h.holdBook = true;
        FocusSession& s = h.launch();
        s.setVolume(0.8);
        ASSERT_TRUE(h.releaseBook());
        EXPECT_EQ(s.volume(), 0.8);
        EXPECT_EQ(stored(h.bookPath()).prefs.volume, 0.8); // the new book, with the edit
        bool setAside = false;
        for (const auto& entry : fs::directory_iterator(h.dir.path()))
            setAside |= entry.path().filename().string().find(".damaged-") != std::string::npos &&
                        read(entry.path()) == "{\"payload\": [tru";
        EXPECT_TRUE(setAside);
    }
}

TEST(FocusLoad, TheLastRunsSessionComesBackOnceTheBookArrives)
{
    FocusHarness h;
    writeBook(h, 3);
    const auto start = h.now();
    plantATimer(h.launch());
    h.wait(1499);
    h.session->persistNow();
    h.session.reset();
    const std::string running = read(h.runningPath());

    h.jump(60); // the deadline passed while the app was closed
    h.holdBook = true;
    FocusSession& s = h.launch();
    s.restoreRunning();
    EXPECT_FALSE(s.running());
    EXPECT_EQ(read(h.runningPath()), running);
    ASSERT_TRUE(h.releaseBook());
    // Completed against the stored book: its records stay, the session's is added.
    EXPECT_NE(h.log.find("ended:completed"), std::string::npos) << h.log;
    ASSERT_EQ(s.book().records.size(), 4u);
    EXPECT_EQ(s.book().records.back().start, start);
    EXPECT_EQ(s.book().records.back().focusedSeconds, 1500);
    EXPECT_EQ(stored(h.bookPath()), s.book());
    EXPECT_FALSE(fs::exists(h.runningPath()));
}

// Starting a session before the book is there waits for it: the session's
// record joins the stored ones.
TEST(FocusLoad, ASessionStartedBeforeTheBookArrivesEndsInTheStoredBook)
{
    FocusHarness h;
    writeBook(h, 200);
    h.waitsForBook = false;
    FocusSession& s = h.launch();
    ASSERT_FALSE(s.loaded());
    plantATimer(s);
    EXPECT_TRUE(s.loaded());
    h.wait(1500);
    EXPECT_EQ(s.book().records.size(), 201u);
    EXPECT_EQ(stored(h.bookPath()).records.size(), 201u);
    EXPECT_EQ(s.sessionsToday(), 3);
}

// The app quits while the worker still reads: an edit waits for the book and
// is saved with it; without one the file stays as it was.
TEST(FocusLoad, QuittingDuringTheLoad)
{
    {
        SCOPED_TRACE("nothing changed");
        FocusHarness h;
        writeBook(h, 2000);
        const std::string bytes = read(h.bookPath());
        h.waitsForBook = false;
        h.launch();
        ASSERT_FALSE(h.session->loaded());
        h.session->persistNow();
        h.session.reset();
        EXPECT_EQ(read(h.bookPath()), bytes);
    }
    for (const bool throughPersist : {true, false}) {
        SCOPED_TRACE(throughPersist ? "an edit, saved at the quit" : "an edit, saved as the session goes");
        FocusHarness h;
        writeBook(h, 2000);
        h.waitsForBook = false;
        h.launch();
        ASSERT_FALSE(h.session->loaded());
        h.session->setFocusMinutes(40);
        if (throughPersist) {
            h.session->persistNow();
            const FocusBook onDisk = stored(h.bookPath());
            EXPECT_EQ(onDisk.records.size(), 2000u);
            EXPECT_EQ(onDisk.prefs.minutes, 40);
        }
        h.session.reset();
        const FocusBook onDisk = stored(h.bookPath());
        EXPECT_EQ(onDisk.records.size(), 2000u);
        EXPECT_EQ(onDisk.prefs.minutes, 40);
        EXPECT_EQ(onDisk.prefs.dailyGoalMinutes, 90);
    }
}
