// Quick notes: their order, the operations, the document in every form, the
// clipboard and the notes app that is not there yet, and a note said while
// the file could not be read.
#include "Modules/Notes/NotesState.h"
#include "Base/QueuedWrites.h"

#include "Platform/Pasteboard.h"

#include "TempDir.h"
#include "TextFiles.h"

#include <CorvelCore/AtomicFile.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using corvel::SysTime;
using namespace std::chrono_literals;

namespace {

// The file as it is once every save asked for so far is made (they are made off the GUI thread).
std::string slurp(const fs::path& file)
{
    // Waits for queued writes, so the bytes read reflect every save asked for so far.
    QueuedWrites::waitForAll();
    return corvel::test::slurp(file);
}

bool written(const fs::path& file)
{
    QueuedWrites::waitForAll();
    return fs::exists(file);
}

// Writes the bytes directly, past the state, to plant a document in a given form.
void put(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

class Notes : public ::testing::Test {
protected:
    corvel::test::TempDir dir;
    fs::path file = dir.path() / "notes.json";
    // A clock the tests move by hand; every time the state stamps comes from it.
    SysTime now = SysTime(std::chrono::seconds(1741359600));
    MemoryPasteboard pasteboard;

    // Waits for pending writes first so the new state loads what an earlier one saved; persists
    // false gives a state that writes nothing.
    std::unique_ptr<NotesState> open(bool persists = true)
    {
        QueuedWrites::waitForAll();
        NotesState::Setup setup;
        setup.file = file;
        setup.persists = persists;
        setup.clock = [this] { return now; };
        setup.pasteboard = &pasteboard;
        return std::make_unique<NotesState>(setup);
    }

    static std::vector<QString> texts(const NotesState& notes)
    {
        std::vector<QString> out;
        for (const NotesState::Note& n : notes.notes())
            out.push_back(n.text);
        return out;
    }
};

} // namespace

TEST_F(Notes, OrderAndOperations)
{
    auto notes = open();
    // Text of only whitespace adds nothing and writes no file.
    EXPECT_FALSE(notes->add(QStringLiteral(" \n\t")));
    EXPECT_FALSE(written(file)) << "nothing added, nothing written";
    const NotesState::Note oldest = *notes->add(QStringLiteral("oldest"));
    now += 1min;
    const NotesState::Note pinnedA = *notes->add(QStringLiteral("pinned a"));
    now += 1min;
    const NotesState::Note pinnedB = *notes->add(QStringLiteral("pinned b"));
    notes->togglePin(pinnedA.id);
    notes->togglePin(pinnedB.id);
    now += 1min;
    // add trims the text.
    EXPECT_EQ(notes->add(QStringLiteral("  newest\n"))->text, QStringLiteral("newest"));
    // Pinned notes come first, each kind newest first by edit time: b before a, newest before
    // oldest.
    EXPECT_EQ(texts(*notes), (std::vector<QString>{QStringLiteral("pinned b"), QStringLiteral("pinned a"),
                                                   QStringLiteral("newest"), QStringLiteral("oldest")}));

    // Pinning keeps the edit time (so it goes after the newer pinned notes);
    // editing moves a note to the top of its kind.
    notes->togglePin(oldest.id);
    // Pinned but older than both other pinned notes, so third.
    EXPECT_EQ(texts(*notes)[2], QStringLiteral("oldest"));
    EXPECT_EQ(notes->notes()[2].updated, oldest.updated);
    notes->togglePin(oldest.id);
    const std::string before = slurp(file);
    now += 1min;
    // The same text changes nothing: no new edit time, no write.
    notes->update(oldest.id, QStringLiteral("oldest"));
    EXPECT_EQ(slurp(file), before) << "the same text writes nothing";
    notes->update(oldest.id, QStringLiteral(" oldest, edited "));
    // update keeps spaces that add would trim, and stamps the current time.
    EXPECT_EQ(texts(*notes)[2], QStringLiteral(" oldest, edited ")) << "kept as given, above the older one";
    EXPECT_EQ(notes->notes()[2].updated, now);

    notes->copy(pinnedA.id);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("pinned a"));
    // The file is removed first so the next write shows up as existing again.
    fs::remove(file);
    notes->remove(QUuid::createUuid());
    EXPECT_TRUE(written(file)) << "removing an unknown note still writes";
    // A second state reading the saved file sees the same notes.
    EXPECT_EQ(open()->notes(), notes->notes());
}

TEST_F(Notes, TheDocumentInEveryForm)
{
    // Three entries: one without dates, one without text, one dated and pinned.
    put(file, R"({"version": 1, "payload": {"notes": [
        {"text": "no dates"}, {"id": "x"}, {"text": "dated", "created": "2025-03-01T10:00:00Z", "pinned": true}]}})");
    auto notes = open();
    EXPECT_EQ(notes->loadStatus(), LoadStatus::ok);
    // The entry without text is dropped.
    ASSERT_EQ(notes->count(), 2);
    EXPECT_EQ(notes->notes()[0].text, QStringLiteral("dated"));
    EXPECT_EQ(notes->notes()[0].updated, notes->notes()[0].created) << "missing \"updated\" takes \"created\"";
    // Missing dates are the state's now, not the system's.
    EXPECT_EQ(notes->notes()[1].created, now);
    EXPECT_EQ(notes->notes()[1].updated, now);
    // Only "updated" given: "created" falls back to the state's now, not to "updated".
    put(file, R"({"version": 1, "payload": {"notes": [{"text": "changed", "updated": "2025-03-01T10:00:00Z"}]}})");
    notes = open();
    ASSERT_EQ(notes->count(), 1);
    EXPECT_EQ(notes->notes()[0].created, now);
    EXPECT_EQ(notes->notes()[0].updated, SysTime(std::chrono::seconds(1740823200)));

    // A bare array with numeric dates is the legacy form.
    const std::string legacy = R"([{"text": "legacy", "created": 762000000, "updated": 763000000}])";
    put(file, legacy);
    {
        auto pinned = open(false);
        EXPECT_EQ(pinned->loadStatus(), LoadStatus::migrated);
        pinned->add(QStringLiteral("not kept"));
        // A non-persisting state reads the legacy form but leaves the file and writes no backup.
        EXPECT_EQ(slurp(file), legacy) << "a run that keeps no files migrates nothing";
        EXPECT_FALSE(written(dir.path() / "notes.legacy.json"));
    }
    auto migrated = open();
    EXPECT_EQ(migrated->loadStatus(), LoadStatus::migrated);
    // Legacy numbers count from 978307200 Unix seconds, so 763000000 becomes their sum.
    EXPECT_EQ(migrated->notes()[0].updated, SysTime(std::chrono::seconds(978307200 + 763000000)));
    // Migrating copies the original bytes to notes.legacy.json.
    EXPECT_EQ(slurp(dir.path() / "notes.legacy.json"), legacy);
    // The migrated file was rewritten in the current form, so the next load is plain ok.
    EXPECT_EQ(open()->loadStatus(), LoadStatus::ok);

    const std::string newer = R"({"version": 2, "payload": {"notes": []}})";
    put(file, newer);
    auto read = open();
    EXPECT_EQ(read->loadStatus(), LoadStatus::newer);
    EXPECT_FALSE(read->error().isEmpty()) << "the user is told that changes are not kept";
    read->add(QStringLiteral("lost at quit"));
    // A newer version is read but never written over, even after an add.
    EXPECT_EQ(slurp(file), newer);
}

TEST_F(Notes, TheNotesAppsHtmlAndNoAppYet)
{
    // The first line goes bold in its own div, the rest into a second div joined with <br>; < and
    // & are escaped, quotes and backslashes stay.
    EXPECT_EQ(NotesState::html(QStringLiteral("a<b\nx & y\n\"q\" \\ z")),
              QStringLiteral("<div><b>a&lt;b</b></div><div>x &amp; y<br>\"q\" \\ z</div>"));
    EXPECT_EQ(NotesState::html(QStringLiteral("one line")), QStringLiteral("<div><b>one line</b></div>"));

    auto notes = open();
    const NotesState::Note note = *notes->add(QStringLiteral("Send me"));
    notes->sendToNotesApp(note.id);
    EXPECT_EQ(notes->error(), QStringLiteral("No notes app is connected, so the note stays here."));
    notes->flush();
    EXPECT_EQ(notes->error(), QStringLiteral("No notes app is connected, so the note stays here."))
        << "the note's save, made meanwhile, clears only a sentence of its own";
    QString sent;
    // A notes app that takes the HTML and reports success.
    notes->notesApp = [&](const QString& html, const QString&) {
        sent = html;
        return true;
    };
    notes->sendToNotesApp(note.id);
    EXPECT_EQ(sent, QStringLiteral("<div><b>Send me</b></div>"));
    // A successful send clears the earlier sentence.
    EXPECT_TRUE(notes->error().isEmpty());
}

namespace {

// A network home's moment of trouble: every read fails while it lasts.
std::atomic<bool> readsFail{false};

// Replaces read(2) for AtomicFile while installed: fails with EIO while readsFail is set,
// otherwise reads as usual.
ssize_t readUnlessFailing(int fd, void* bytes, std::size_t count)
{
    if (readsFail) {
        errno = EIO;
        return -1;
    }
    return ::read(fd, bytes, count);
}

} // namespace

// Regression: notes.json with the same bytes under a new inode (a network
// file system's own doing) while its reads failed for a moment was taken for
// another file: the note said meanwhile was kept only until the quit, and lost there.
TEST_F(Notes, ANoteSaidWhileTheFileCouldNotBeReadIsOnDiskAfterTheQuit)
{
    corvel::AtomicFile::SystemCalls calls = corvel::AtomicFile::systemCalls();
    calls.read = readUnlessFailing;
    // Installed only for this scope.
    const corvel::AtomicFile::ScopedSystemCalls network(calls);
    auto notes = open();
    notes->add(QStringLiteral("before"));
    const std::string saved = slurp(file);
    ASSERT_NE(saved.find("before"), std::string::npos);
    fs::remove(file);
    // A file created in between keeps the rewritten notes.json from getting its old inode back.
    put(dir.path() / "other", "a file in between, so the inode is a new one");
    // The same bytes under a new inode; an empty error means the write succeeded.
    ASSERT_FALSE(corvel::AtomicFile::write(file, saved, 0600));

    readsFail = true;
    now += 1min;
    notes->add(QStringLiteral("said during the blip"));
    notes->flush();
    readsFail = false;
    // lastSave reports the EIO from the failed read, and the file on disk keeps its old bytes.
    EXPECT_EQ(notes->lastSave().result(), std::errc::io_error);
    EXPECT_EQ(notes->error(),
              QStringLiteral(
                  "Your notes could not be saved (Input/output error). They are kept until the next try."));
    EXPECT_EQ(corvel::test::slurp(file), saved);

    // The quit, with no change since.
    notes->flushEdits();
    // Nothing changed since, so only retryFailed can redo the failed save.
    QueuedWrites::retryFailed();
    QueuedWrites::waitForAll();
    EXPECT_NE(corvel::test::slurp(file).find("said during the blip"), std::string::npos);
    notes.reset();
    // Both notes read back, newest first.
    EXPECT_EQ(texts(*open()),
              (std::vector<QString>{QStringLiteral("said during the blip"), QStringLiteral("before")}));
}
