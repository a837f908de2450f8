/*
 * Exercises VersionedFile<Book>, which loads and saves a document kept as {"payload": ...,
 * "version": n}, reports a load status, moves damaged files aside and refuses to overwrite what it
 * did not read or last write. A small Book/Note model with JSON converters, a fixed clock, and
 * helpers that read, write, list and snapshot files drive mostly table-driven tests. Replacement
 * AtomicFile::SystemCalls make open, read, write and rename fail on cue, and a read hook swaps the
 * file mid-compare. Most rows load before saving, since what the load saw decides whether a later
 * save may replace the file. LossyList decoding and DocumentDate parsing are checked last.
 */
#include "Base/VersionedFile.h"
#include "FifoWatchdog.h"
#include "Modules/Tasks/TaskRef.h"
#include "TempDir.h"

#include <CorvelCore/PrivateFiles.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using corvel::Json;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Fixed clock for every VersionedFile made here: 1700000000 s plus 250 ms. Set-aside names use the
// whole second (focus.damaged-1700000000.json), and DocumentDate formats it as
// 2023-11-14T22:13:20Z with the 250 ms dropped.
const DocumentDate::Time now = DocumentDate::Time{1700000000s} + 250ms;

// Defaulted == lets EXPECT_EQ compare loaded payloads field by field, the date included.
struct Note {
    std::string text;
    DocumentDate::Time created;
    bool operator==(const Note&) const = default;
};

// The date is written through DocumentDate so it round-trips as the same text the tests expect.
void to_json(Json& json, const Note& note)
{
    json = {{"text", note.text}, {"created", DocumentDate::toJson(note.created)}};
}

// Both keys go through at(), so a note missing "created" fails to decode; inside a LossyList such
// a note is dropped, as EnvelopePayloadKeepsItsValues shows.
void from_json(const Json& json, Note& note)
{
    json.at("text").get_to(note.text);
    note.created = DocumentDate::fromJson(json.at("created"));
}

// The payload type. Its notes sit in a LossyList, so one bad note is dropped instead of failing
// the whole book.
struct Book {
    std::string source;
    LossyList<Note> notes;
    bool operator==(const Book&) const = default;
};

void to_json(Json& json, const Book& book)
{
    json = {{"source", book.source}, {"notes", book.notes}};
}

// Both keys are required: a payload without "source" fails to decode, and the load reports it as
// damaged (the "payload that does not decode" row).
void from_json(const Json& json, Book& book)
{
    json.at("source").get_to(book.source);
    json.at("notes").get_to(book.notes);
}

// The book each save writes: one note created exactly on the clock's whole second.
const Book sample{"https://example.org/a", {{{"first", DocumentDate::Time{1700000000s}}}}};

// Current version 1 with the fixed clock; envelopes with version 0 or 1 load as ok, and higher
// ones as newer.
VersionedFile<Book> fileAt(const fs::path& path)
{
    return VersionedFile<Book>(path, 1, [] { return now; });
}

// The older form: a bare array of notes.
std::optional<Book> bareArray(const std::string& bytes)
{
    // Legacy reader passed to load(): unparsable text or any non-array is declined with nullopt,
    // while an array becomes a book sourced "legacy" whose undecodable entries are dropped.
    auto json = corvel::JsonText::parse(bytes);
    if (!json || !json->is_array())
        return std::nullopt;
    return Book{"legacy", json->get<LossyList<Note>>()};
}

std::string contents(const fs::path& path)
{
    // Binary read of the whole file, so NUL bytes and anything after them take part in
    // comparisons.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const fs::path& path, const std::string& text)
{
    // Replaces any existing file with exactly these bytes; the temporary stream flushes and closes
    // at the end of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> entries(const fs::path& folder)
{
    // Direct entries only, by name, to check what a load moved aside or a save left behind.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(VersionedFile, LoadStatusForEachKindOfFile)
{
    // loop makes focus.json a symlink to itself, so the path exists but cannot be opened.
    enum class Setup { missing, folder, file, loop };
    // Envelope up to the version key; each row appends its own version and closing brace.
    const std::string envelope =
        R"({"payload":{"source":"s","notes":[{"text":"a","created":"2023-11-14T22:13:20Z"}]},)";
    struct Case {
        const char* name;
        Setup setup;
        std::string bytes;
        bool withLegacy;
        LoadStatus status;
        // payload: whether the load returns a value; withLegacy picks load(bareArray) over load().
        bool payload;
        bool savable; // a later save replaces the file
    };
    // A missing file is fresh but an empty one is damaged; version 0 reads as current, and 2,
    // above the file's 1, is newer and left alone.
    const Case cases[] = {
        {"missing file", Setup::missing, "", true, LoadStatus::fresh, false, true},
        {"folder at the path", Setup::folder, "", true, LoadStatus::unreadable, false, false},
        {"current envelope", Setup::file, envelope + R"("version":1})", false, LoadStatus::ok, true, true},
        {"version 0 is read as current", Setup::file, envelope + R"("version":0})", false, LoadStatus::ok,
         true, true},
        {"newer version", Setup::file, envelope + R"("version":2})", true, LoadStatus::newer, false, false},
        {"empty file", Setup::file, "", false, LoadStatus::damaged, false, true},
        {"not JSON", Setup::file, "{\"version\": 1, ", true, LoadStatus::damaged, false, true},
        {"payload without version", Setup::file, R"({"payload":{"source":"s","notes":[]}})", false,
         LoadStatus::damaged, false, true},
        {"version as a string", Setup::file, R"({"payload":{"source":"s","notes":[]},"version":"1"})", false,
         LoadStatus::damaged, false, true},
        {"payload that does not decode", Setup::file, R"({"payload":{"notes":{}},"version":1})", true,
         LoadStatus::damaged, false, true},
        {"legacy form", Setup::file, R"([{"text":"a","created":"2023-11-14T22:13:20Z"}])", true,
         LoadStatus::migrated, true, true},
        {"legacy form without a legacy reader", Setup::file, "[]", false, LoadStatus::damaged, false, true},
        // Regression: the reader took a NUL for the end of the file, so these loaded as sound and the
        // next save cut off everything after the NUL.
        {"a NUL after the envelope", Setup::file,
         envelope + "\"version\":1}" + '\0' + "{\"more\": \"notes\"}", false, LoadStatus::damaged, false,
         true},
        {"a NUL after the legacy form", Setup::file,
         std::string(R"([{"text":"a","created":"2023-11-14T22:13:20Z"}])") + '\0' + "[]", true,
         LoadStatus::damaged, false, true},
        // A file that exists but cannot be read is not an empty document.
        {"unreadable (link loop)", Setup::loop, "", true, LoadStatus::unreadable, false, false},
    };
    // Each row gets its own temporary folder, so set-aside files from one row cannot show up in
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvel::test::TempDir dir;
        const fs::path path = dir / "focus.json";
        if (c.setup == Setup::folder)
            fs::create_directory(path);
        if (c.setup == Setup::file)
            put(path, c.bytes);
        if (c.setup == Setup::loop)
            fs::create_symlink("focus.json", path);
        // Listed before the load so rows that are not damaged can prove the load created, moved
        // and removed nothing.
        const auto before = entries(dir.path());

        const auto file = fileAt(path);
        const auto [payload, status, error] = c.withLegacy ? file.load(bareArray) : file.load();
        // An error code comes back exactly when the status is unreadable.
        EXPECT_EQ(!error, c.status != LoadStatus::unreadable) << "an unreadable file says why";
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(payload.has_value(), c.payload);

        // A damaged file is moved aside whole under stem + ".damaged-" + clock seconds, leaving
        // nothing at the path.
        if (c.status == LoadStatus::damaged) {
            EXPECT_EQ(entries(dir.path()), std::set<std::string>{"focus.damaged-1700000000.json"});
            EXPECT_EQ(contents(dir / "focus.damaged-1700000000.json"), c.bytes);
        } else {
            EXPECT_EQ(entries(dir.path()), before);
            if (c.setup == Setup::file) {
                EXPECT_EQ(contents(path), c.bytes);
            }
        }

        // A save follows every outcome: after fresh, ok, migrated or damaged it writes a file that
        // loads back equal; after unreadable or newer it is refused.
        const std::error_code saved = file.save(sample);
        EXPECT_EQ(!saved, c.savable) << saved.message();
        if (c.savable) {
            EXPECT_EQ(fileAt(path).load().payload, sample);
        } else {
            // A refused save leaves the original bytes untouched.
            EXPECT_EQ(saved, corvel::FileError::heldReadOnly);
            if (c.setup == Setup::file) {
                EXPECT_EQ(contents(path), c.bytes);
            }
        }
    }
}

TEST(VersionedFile, EnvelopePayloadKeepsItsValues)
{
    corvel::test::TempDir dir;
    const fs::path path = dir / "focus.json";
    // The first date is 23:13:20 at +01:00, the same instant as 1700000000 s UTC; the second note
    // has no "created", so the LossyList keeps only the first.
    put(path, R"({"payload":{"source":"s","notes":[{"text":"a","created":"2023-11-14T23:13:20+01:00"},)"
              R"({"text":"no date"}]},"version":1})");
    const auto [payload, status, error] = fileAt(path).load();
    EXPECT_FALSE(error);
    ASSERT_EQ(status, LoadStatus::ok);
    EXPECT_EQ(*payload, (Book{"s", {{{"a", DocumentDate::Time{1700000000s}}}}}));
}

TEST(VersionedFile, SavedFormIsSortedPrettyAndEscaped)
{
    corvel::test::TempDir dir;
    // Two folder levels that do not exist yet; the save makes them.
    const fs::path path = dir / "a" / "b" / "focus.json";
    ASSERT_FALSE(fileAt(path).save(Book{"https://example.org/a", {{{"x", now}}}}));

    // Keys sorted, two-space indent, " : " between key and value, slashes escaped as \/, no
    // trailing newline, and the clock's 250 ms dropped from the date.
    EXPECT_EQ(contents(path), "{\n"
                              "  \"payload\" : {\n"
                              "    \"notes\" : [\n"
                              "      {\n"
                              "        \"created\" : \"2023-11-14T22:13:20Z\",\n"
                              "        \"text\" : \"x\"\n"
                              "      }\n"
                              "    ],\n"
                              "    \"source\" : \"https:\\/\\/example.org\\/a\"\n"
                              "  },\n"
                              "  \"version\" : 1\n"
                              "}");
    EXPECT_EQ(fileAt(path).load().status, LoadStatus::ok);
}

TEST(VersionedFile, SaveThatCannotEncodeKeepsTheOldFile)
{
    corvel::test::TempDir dir;
    const fs::path path = dir / "focus.json";
    const auto file = fileAt(path);
    ASSERT_FALSE(file.save(sample));
    const std::string before = contents(path);

    // The 0xff byte is not valid UTF-8, so encoding fails with illegal_byte_sequence before the
    // file is touched, and no temporary file remains.
    EXPECT_EQ(file.save(Book{"not UTF-8 \xff", {}}), std::errc::illegal_byte_sequence);
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"focus.json"});
}

TEST(VersionedFile, NewerFileStaysByteIdenticalUntilALoadReadsItAgain)
{
    corvel::test::TempDir dir;
    const fs::path path = dir / "focus.json";
    // Version 7 is above the file's 1. The irregular spacing would not survive a rewrite, so the
    // byte comparison below proves none happened.
    const std::string newer = R"({"payload":{"future":true},  "version":7})";
    put(path, newer);

    const auto file = fileAt(path);
    ASSERT_EQ(file.load().status, LoadStatus::newer);
    // A copy made after the newer load refuses to save as well.
    const auto copy = file;
    EXPECT_EQ(file.save(sample), corvel::FileError::heldReadOnly);
    EXPECT_EQ(copy.save(sample), corvel::FileError::heldReadOnly);
    EXPECT_EQ(contents(path), newer);

    // Once a load reads the document again, saving is the owner's call once more.
    ASSERT_FALSE(fileAt(path).save(sample));
    ASSERT_EQ(file.load().status, LoadStatus::ok);
    ASSERT_FALSE(file.save(Book{"again", {}}));
    EXPECT_EQ(file.load().payload->source, "again");
}

TEST(VersionedFile, MigrationBacksUpTheFirstLegacyFileOnly)
{
    corvel::test::TempDir dir;
    const fs::path path = dir / "notes.json";
    // The 5 is not a note, so migration keeps one entry.
    const std::string first = R"([{"text":"a","created":"2023-11-14T22:13:20Z"}, 5])";
    put(path, first);
    const auto file = fileAt(path);

    auto [payload, status, error] = file.load(bareArray);
    EXPECT_FALSE(error);
    ASSERT_EQ(status, LoadStatus::migrated);
    EXPECT_EQ(payload->notes.items.size(), 1u);
    // Backed up before the save rewrites the path; notes.legacy.json holds the first legacy bytes.
    file.backupLegacy();
    ASSERT_FALSE(file.save(*payload));
    EXPECT_EQ(contents(dir / "notes.legacy.json"), first);
    EXPECT_EQ(file.load(bareArray).status, LoadStatus::ok);

    // A second legacy file migrates too, but backupLegacy keeps the existing backup instead of
    // replacing it.
    put(path, "[]");
    ASSERT_EQ(file.load(bareArray).status, LoadStatus::migrated);
    file.backupLegacy();
    EXPECT_EQ(contents(dir / "notes.legacy.json"), first);
}

TEST(VersionedFile, SetAsideNamesNeverReplaceAnEarlierCopy)
{
    corvel::test::TempDir dir;
    const fs::path path = dir / "focus.json";
    const auto file = fileAt(path);
    const std::string damaged[] = {"one", "two", "three"};
    // All three damaged loads fall in the same clock second, so the second and third set-aside
    // names get -2 and -3 rather than replacing the first.
    for (const std::string& bytes : damaged) {
        put(path, bytes);
        EXPECT_EQ(file.load().status, LoadStatus::damaged);
    }
    EXPECT_EQ(contents(dir / "focus.damaged-1700000000.json"), "one");
    EXPECT_EQ(contents(dir / "focus.damaged-1700000000-2.json"), "two");
    EXPECT_EQ(contents(dir / "focus.damaged-1700000000-3.json"), "three");
    // Each damaged load moves the file away, so nothing stays at the path.
    EXPECT_FALSE(fs::exists(path));
}

TEST(VersionedFile, DocumentThatCannotBeMovedOrReadIsKeptReadOnly)
{
    // Permission bits do not stop root, so neither situation below would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    corvel::test::TempDir dir;
    {
        SCOPED_TRACE("damaged file in a read-only folder");
        const fs::path folder = dir / "locked";
        fs::create_directory(folder);
        put(folder / "focus.json", "junk");
        // Read-only folder: the damaged file cannot be moved aside, so the load reports unreadable
        // and leaves the junk where it is instead of losing it.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(fileAt(folder / "focus.json").load().status, LoadStatus::unreadable);
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(entries(folder), std::set<std::string>{"focus.json"});
        EXPECT_EQ(contents(folder / "focus.json"), "junk");
    }
    {
        SCOPED_TRACE("file without read permission");
        const fs::path path = dir / "plans.json";
        put(path, R"({"payload":{"source":"s","notes":[]},"version":1})");
        // No permission bits: the load cannot read the file, so the save is refused rather than
        // replacing content never seen; once read access is restored, the file is shown unchanged.
        fs::permissions(path, fs::perms::none);
        const auto file = fileAt(path);
        EXPECT_EQ(file.load().status, LoadStatus::unreadable);
        EXPECT_EQ(file.save(sample), corvel::FileError::heldReadOnly);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fileAt(path).load().payload->source, "s");
    }
}

namespace {

// Each entry of a folder and what it holds, to tell that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string what;
        // Links are recorded by their target and not followed, so a link to a missing disk or
        // /dev/zero is listed without being opened.
        if (entry.is_symlink())
            what = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            what = "folder";
        else if (entry.is_fifo())
            what = "fifo";
        else if (entry.is_regular_file())
            what = "file " + contents(entry.path());
        // Keys are relative to the folder, so two snapshots of the same TempDir compare directly.
        found[entry.path().lexically_relative(folder).string()] = what;
    }
    return found;
}

// Replacement read: every call fails with EIO.
ssize_t ioError(int, void*, std::size_t)
{
    errno = EIO;
    return -1;
}

// Replacement write: every call fails as on a full disk.
ssize_t diskFull(int, const void*, std::size_t)
{
    errno = ENOSPC;
    return -1;
}

// Only opens that would create a file fail, as on a read-only file system; plain opens for reading
// still work, so the load can read but cannot write or move.
int readOnlyOpen(const char* path, int flags, mode_t mode)
{
    if ((flags & O_CREAT) != 0) {
        errno = EROFS;
        return -1;
    }
    return ::open(path, flags, mode);
}

// Every rename fails with EROFS, so a damaged file cannot be set aside.
int readOnlyRename(const char*, const char*)
{
    errno = EROFS;
    return -1;
}

// A sound current envelope, for rows that need a readable file at the path.
const std::string savedSample = R"({"payload":{"source":"kept","notes":[]},"version":1})";

} // namespace

TEST(VersionedFile, FileSituationsLoseNothingAndSayWhy)
{
    enum class Kind {
        folder,
        fileAsFolder,
        fifo,
        devZero,
        oversized,
        ioError,
        damagedReadOnly,
        symlink,
        diskFull,
        folderLinkLeadingNowhere,
    };
    struct Case {
        const char* name;
        Kind kind;
        LoadStatus status;
        // loadError is what the load reports; saveError is what a save made after it returns,
        // empty when the save writes.
        std::error_code loadError;
        std::error_code saveError;
    };
    // Every row loading unreadable expects its save refused as heldReadOnly, except the missing
    // disk, which is refused at its folder with folderRefused.
    const Case cases[] = {
        {"a folder at the path", Kind::folder, LoadStatus::unreadable,
         std::make_error_code(std::errc::is_a_directory), corvel::FileError::heldReadOnly},
        // Nobody's choice of folder: moved aside whole (see below), a folder made.
        {"a file where the folder should be", Kind::fileAsFolder, LoadStatus::fresh, {}, {}},
        // A disk mounted after the load: what it holds was never read, so it
        // is not saved over even once it is there (see below).
        {"the folder a link to a disk not there yet", Kind::folderLinkLeadingNowhere, LoadStatus::unreadable,
         std::make_error_code(std::errc::no_such_file_or_directory), corvel::FileError::folderRefused},
        {"a FIFO at the path", Kind::fifo, LoadStatus::unreadable, corvel::FileError::notRegularFile,
         corvel::FileError::heldReadOnly},
        {"a link to /dev/zero", Kind::devZero, LoadStatus::unreadable, corvel::FileError::notRegularFile,
         corvel::FileError::heldReadOnly},
        {"larger than the cap", Kind::oversized, LoadStatus::unreadable,
         std::make_error_code(std::errc::file_too_large), corvel::FileError::heldReadOnly},
        {"an I/O error while reading", Kind::ioError, LoadStatus::unreadable,
         std::make_error_code(std::errc::io_error), corvel::FileError::heldReadOnly},
        {"a damaged file in a read-only folder", Kind::damagedReadOnly, LoadStatus::unreadable,
         std::make_error_code(std::errc::read_only_file_system), corvel::FileError::heldReadOnly},
        {"a link to the user's own file", Kind::symlink, LoadStatus::ok, {}, {}},
        {"a full disk",
         Kind::diskFull,
         LoadStatus::ok,
         {},
         std::make_error_code(std::errc::no_space_on_device)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvel::test::TempDir dir;
        fs::path path = dir / "focus.json";
        // Starts from the real system calls; rows replace single entries to inject faults into
        // both the load and the save.
        corvel::AtomicFile::SystemCalls calls = corvel::AtomicFile::systemCalls();
        std::optional<corvel::test::FifoWatchdog> watchdog;
        switch (c.kind) {
        case Kind::folder:
            fs::create_directory(path);
            break;
        case Kind::fileAsFolder:
            put(dir / "support", "a file");
            path = dir / "support" / "focus.json";
            break;
        case Kind::fifo:
            // The watchdog makes a FIFO at the path; after the load, finish() must report no wait
            // for a writer.
            watchdog.emplace(path);
            ASSERT_TRUE(watchdog->made());
            break;
        case Kind::devZero:
            fs::create_symlink("/dev/zero", path);
            break;
        case Kind::oversized:
            put(path, savedSample);
            // One byte over DocumentFile::maxBytes, so the load refuses it with file_too_large.
            fs::resize_file(path, DocumentFile::maxBytes + 1);
            break;
        case Kind::ioError:
            put(path, savedSample);
            calls.read = ioError;
            break;
        case Kind::damagedReadOnly:
            put(path, "junk");
            // Creating and renaming fail as on a read-only file system, so the junk cannot be set
            // aside; the load reports unreadable with read_only_file_system.
            calls.open = readOnlyOpen;
            calls.rename = readOnlyRename;
            calls.renameNoReplace = readOnlyRename;
            break;
        case Kind::symlink:
            fs::create_directory(dir / "dotfiles");
            put(dir / "dotfiles" / "focus.json", savedSample);
            // Relative link into dotfiles: the save must write through the link and leave the link
            // in place.
            fs::create_symlink("dotfiles/focus.json", path);
            break;
        case Kind::diskFull:
            put(path, savedSample);
            calls.write = diskFull;
            break;
        case Kind::folderLinkLeadingNowhere:
            // support links to disk, which does not exist yet, so the document's folder is absent
            // at load time.
            fs::create_directory_symlink(dir / "disk", dir / "support");
            path = dir / "support" / "focus.json";
            break;
        }
        // Taken after setup, so a failed save can be shown to change nothing at all.
        auto before = snapshot(dir.path());
        const VersionedFile<Book> file(
            path, 1, [] { return now; }, calls);

        // The load comes first because what it saw governs the save below.
        const LoadResult<Book> loaded = file.load();
        if (watchdog) {
            EXPECT_FALSE(watchdog->finish()) << "the load waited for a writer";
        }
        EXPECT_EQ(loaded.status, c.status);
        EXPECT_EQ(loaded.error, c.loadError) << loaded.error.message();
        // A payload comes back only on ok; fresh returns none, just as unreadable does.
        EXPECT_EQ(loaded.payload.has_value(), c.status == LoadStatus::ok);
        // The disk appears after the load, holding a file. The save must still refuse it, since
        // its content was never read, so the snapshot is retaken to include it.
        if (c.kind == Kind::folderLinkLeadingNowhere) {
            fs::create_directory(dir / "disk");
            put(dir / "disk" / "focus.json", savedSample);
            before = snapshot(dir.path());
        }

        const std::error_code saved = file.save(sample);
        EXPECT_EQ(saved, c.saveError) << saved.message();
        // A failed save must give a message and leave the folder exactly as before, with no
        // temporary file.
        if (saved) {
            EXPECT_FALSE(saved.message().empty());
            EXPECT_EQ(snapshot(dir.path()), before) << "nothing was lost or left behind";
        }
        if (c.kind == Kind::symlink) {
            EXPECT_TRUE(fs::is_symlink(path)) << "the link survives the save";
            EXPECT_EQ(fileAt(dir / "dotfiles" / "focus.json").load().payload, sample);
        }
        // The blocking file is renamed to support.old intact and a folder is made in its place.
        if (c.kind == Kind::fileAsFolder) {
            std::ifstream aside(dir / "support.old");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "a file");
            EXPECT_EQ(fileAt(path).load().payload, sample);
        }
    }
}

TEST(VersionedFile, SaveWithoutALoadSaysWhyNothingWasWritten)
{
    struct Case {
        const char* name;
        const char* path;
        std::errc error;
    };
    // No load precedes these saves: a folder at the path fails with is_a_directory, a file two
    // levels up fails with not_a_directory, and neither changes the folder.
    const Case cases[] = {
        {"a folder at the path", "focus.json", std::errc::is_a_directory},
        {"a file at the path of a folder on the way", "blocker/inner/focus.json", std::errc::not_a_directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvel::test::TempDir dir;
        fs::create_directory(dir / "focus.json");
        put(dir / "blocker", "a file");
        const auto before = snapshot(dir.path());
        EXPECT_EQ(fileAt(dir / c.path).save(sample), c.error);
        EXPECT_EQ(snapshot(dir.path()), before);
    }

    // A file where the document's own folder should be is moved aside, kept
    // whole, and a private folder made for the document.
    corvel::test::TempDir dir;
    put(dir / "blocker", "a file");
    // Here the blocking file is the document's own folder, unlike blocker/inner above, so it is
    // moved to blocker.old and the save succeeds.
    EXPECT_FALSE(fileAt(dir / "blocker/focus.json").save(sample));
    EXPECT_TRUE(fs::is_directory(dir / "blocker"));
    EXPECT_TRUE(fs::is_regular_file(dir / "blocker/focus.json"));
    std::ifstream aside(dir / "blocker.old");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "a file");
}

// A store saves after every change: while its disk is away that is one
// line in the log, not one a change; said again when the trouble comes back.
TEST(VersionedFile, AFailedSaveIsLoggedOncePerFileWhileTheTroubleLasts)
{
    // Static so the lambda needs no captures and converts to the QtMessageHandler function
    // pointer.
    static std::vector<std::string> lines;
    lines.clear();
    // Keeps only lines about failed saves; the previous handler is restored before the final count
    // is checked.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains(QStringLiteral("could not be saved")))
                lines.push_back(text.toStdString());
        });
    corvel::test::TempDir dir;
    fs::create_directory(dir / "disk");
    // Both documents sit behind a link to disk, so renaming disk away makes their folder vanish.
    fs::create_directory_symlink(dir / "disk", dir / "support");
    const VersionedFile<Book> first = fileAt(dir / "support" / "focus.json");
    const VersionedFile<Book> second = fileAt(dir / "support" / "garden.json");
    // Loaded while the disk is present, so later saves know which folder they read.
    ASSERT_EQ(first.load().status, LoadStatus::fresh) << "used at the load";
    ASSERT_EQ(second.load().status, LoadStatus::fresh);

    fs::rename(dir / "disk", dir / "away"); // the disk goes while the app runs
    // Three failing rounds for two files yield one log line per file, not six.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first.save(sample), std::errc::no_such_file_or_directory);
        EXPECT_EQ(second.save(sample), std::errc::no_such_file_or_directory);
    }
    EXPECT_EQ(lines.size(), 2u) << "one line for each file";

    fs::rename(dir / "away", dir / "disk"); // back: saved to again, as it was read from
    // A successful save ends first's trouble, so its next failure is logged again; second never
    // succeeded in between, so it stays quiet.
    EXPECT_FALSE(first.save(sample));
    EXPECT_EQ(fileAt(dir / "disk" / "focus.json").load().payload, sample);
    fs::rename(dir / "disk", dir / "away");
    EXPECT_EQ(first.save(sample), std::errc::no_such_file_or_directory);
    EXPECT_EQ(second.save(sample), std::errc::no_such_file_or_directory);
    qInstallMessageHandler(previous);
    ASSERT_EQ(lines.size(), 3u) << "said again once it came back, and only for the file saved meanwhile";
    EXPECT_NE(lines.back().find("focus.json could not be saved: No such file or directory"),
              std::string::npos)
        << lines.back();
}

// A save replaces only the file the document last read or wrote, in the
// folder it read: anything else that took its place is the user's. Each row
// changes what stands at the path after a load and a save, then saves again.
TEST(VersionedFile, ASaveReplacesOnlyTheFileItReadOrLastWrote)
{
    struct Row {
        const char* name;
        std::function<void(const fs::path& dir)> change; // `dir` holds "Corvel/notes.json"
        bool replaced;                                   // the second save writes
    };
    // Same bytes under a new inode or a new time, removal, or the same folder renamed back still
    // count as the store's file. Different content or a different folder at the path does not.
    const Row rows[] = {
        {"nothing changed", [](const fs::path&) {}, true},
        {"another program rewrote the file",
         [](const fs::path& dir) { corvel::AtomicFile::write(dir / "Corvel" / "notes.json", "the user's", 0600); },
         false},
        // Regression: an editor's save without a change, or a backup or sync
        // tool restoring the same copy, made the file another one for good.
        {"another program wrote the very same bytes anew",
         [](const fs::path& dir) {
             const fs::path path = dir / "Corvel" / "notes.json";
             const std::string same = contents(path);
             fs::remove(path);
             put(dir / "Corvel" / "copy", "a file in between, so the inode is a new one");
             corvel::AtomicFile::write(path, same, 0600);
         },
         true},
        {"the same bytes with another time (a file system whose times move on their own)",
         [](const fs::path& dir) {
             const fs::path path = dir / "Corvel" / "notes.json";
             fs::last_write_time(path, fs::last_write_time(path) + std::chrono::hours(1));
         },
         true},
        {"another program added one byte",
         [](const fs::path& dir) { std::ofstream(dir / "Corvel" / "notes.json", std::ios::app) << ' '; }, false},
        {"the file was removed: nothing is replaced",
         [](const fs::path& dir) { fs::remove(dir / "Corvel" / "notes.json"); }, true},
        {"a disk mounted over the folder, with a file of its own",
         [](const fs::path& dir) {
             // A new folder is renamed into the old one's place, the way a mount would cover it.
             fs::rename(dir / "Corvel", dir / "before");
             fs::create_directory(dir / "disk");
             put(dir / "disk" / "notes.json", "the user's");
             fs::rename(dir / "disk", dir / "Corvel");
         },
         false},
        {"a disk mounted over the folder, empty",
         [](const fs::path& dir) {
             fs::rename(dir / "Corvel", dir / "before");
             fs::create_directory(dir / "Corvel");
         },
         false},
        {"the folder away and back with the very file",
         [](const fs::path& dir) {
             fs::rename(dir / "Corvel", dir / "away");
             fs::rename(dir / "away", dir / "Corvel");
         },
         true},
        {"the folder removed: made anew, nothing of anyone's in it",
         [](const fs::path& dir) { fs::remove_all(dir / "Corvel"); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        corvel::test::TempDir dir;
        const fs::path path = dir / "Corvel" / "notes.json";
        std::vector<std::string> told;
        // Records each document reported as held; cleared at the end of the row so no later test
        // sees this reporter.
        StoreFile::setHeldReport([&told](const fs::path& file, std::error_code) { told.push_back(file.string()); });
        const VersionedFile<Book> file = fileAt(path);
        ASSERT_EQ(file.load().status, LoadStatus::fresh);
        // This first save fixes the file the store last wrote; the change below is judged against
        // it.
        ASSERT_FALSE(file.save(sample));
        row.change(dir.path());
        // Read after the change, so a refused save can be shown to leave the path as the change
        // left it.
        const bool existed = fs::exists(path);
        const std::string before = existed ? contents(path) : "";
        Book changed = sample;
        changed.source = "changed";
        const std::error_code error = file.save(changed);
        if (row.replaced) {
            EXPECT_FALSE(error) << error.message();
            EXPECT_EQ(fileAt(path).load().payload, changed);
            EXPECT_TRUE(told.empty());
        } else {
            EXPECT_EQ(error, corvel::FileError::changedSinceRead);
            EXPECT_EQ(fs::exists(path), existed);
            if (existed) {
                EXPECT_EQ(contents(path), before);
            }
            // The folder must hold the user's file alone, or nothing if the change left the path
            // empty.
            EXPECT_EQ(entries(dir / "Corvel").count("notes.json"), existed ? 1u : 0u);
            EXPECT_EQ(entries(dir / "Corvel").size(), existed ? 1u : 0u) << "no temporary file left";
            // Held for the run, said once, even once the path holds its file again.
            EXPECT_EQ(file.save(changed), corvel::FileError::changedSinceRead);
            // Two refused saves, yet the path is reported only once.
            EXPECT_EQ(told, std::vector<std::string>{path.string()});
        }
        StoreFile::setHeldReport({});
    }
}

// The data folder deleted while the app runs (by hand, or a cleaner): the
// first save makes it anew, and it is every store's in it. A file another
// program put there meanwhile is still the user's.
TEST(VersionedFile, AFolderTheAppMadeAnewIsEveryStoresInIt)
{
    struct Row {
        const char* name;
        bool putByAnother;  // garden.json put there before the garden's save
        bool soundsFirst;   // another part of the app makes a folder inside it first
    };
    const Row rows[] = {
        {"nothing else there", false, false},
        {"another program's file there", true, false},
        {"made on the way to the sound cache's folder", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        corvel::test::TempDir dir;
        const fs::path folder = dir / "Corvel";
        std::vector<std::string> told;
        StoreFile::setHeldReport([&told](const fs::path& file, std::error_code) { told.push_back(file.string()); });
        const VersionedFile<Book> notes = fileAt(folder / "notes.json");
        const VersionedFile<Book> garden = fileAt(folder / "garden.json");
        const VersionedFile<Book> usage = fileAt(folder / "usage.json");
        // All three load fresh from a missing folder; only garden then writes a file.
        ASSERT_EQ(notes.load().status, LoadStatus::fresh);
        ASSERT_EQ(garden.load().status, LoadStatus::fresh);
        ASSERT_EQ(usage.load().status, LoadStatus::fresh);
        ASSERT_FALSE(garden.save(sample));

        // The whole folder is deleted, garden's file with it.
        fs::remove_all(folder);
        if (row.soundsFirst) {
            // Another part of the app recreates the folder first; the stores must still take it as
            // theirs.
            ASSERT_FALSE(corvel::PrivateFiles::makeFolder(folder / "sounds-v1"));
        }
        EXPECT_FALSE(notes.save(sample)) << "the first save makes the folder anew";
        if (row.putByAnother)
            put(folder / "garden.json", "the user's");
        const std::error_code gardenSaved = garden.save(sample);
        EXPECT_FALSE(usage.save(sample)) << "a store that never had a file saves there too";
        if (row.putByAnother) {
            EXPECT_EQ(gardenSaved, corvel::FileError::changedSinceRead);
            EXPECT_EQ(contents(folder / "garden.json"), "the user's");
            // Only garden is reported as held, and only once.
            EXPECT_EQ(told, std::vector<std::string>{(folder / "garden.json").string()});
        } else {
            EXPECT_FALSE(gardenSaved) << gardenSaved.message();
            EXPECT_EQ(fileAt(folder / "garden.json").load().payload, sample);
            EXPECT_TRUE(told.empty());
        }
        EXPECT_EQ(fileAt(folder / "notes.json").load().payload, sample);
        EXPECT_EQ(fileAt(folder / "usage.json").load().payload, sample);
        StoreFile::setHeldReport({});
    }
}

namespace {

// The very bytes the file holds, written anew: another file by the kernel's
// account (as a network file system whose inode numbers change on their own shows it).
void rewriteSame(const fs::path& path)
{
    // Afterwards the path holds identical bytes under a different file identity, which makes a
    // save compare contents.
    const std::string same = contents(path);
    fs::remove(path);
    put(path.parent_path() / "copy", "a file in between, so the inode is a new one");
    corvel::AtomicFile::write(path, same, 0600);
}

// What goes wrong while a save compares the file at the path with the bytes it last had.
enum class Fault { none, ioError, noPermission, goneBeforeRead };
// Read by the faulty calls during a save; set only around the second save and reset right after.
std::atomic<Fault> fault{Fault::none};

int faultyOpen(const char* path, int flags, mode_t mode)
{
    // Only opens without O_CREAT are faulted; opens that create a file go through unaffected.
    if ((flags & O_CREAT) == 0) {
        if (fault == Fault::noPermission) {
            errno = EACCES;
            return -1;
        }
        // Unlinks the file just before the real open, so it is gone between the look and the read.
        if (fault == Fault::goneBeforeRead)
            ::unlink(path);
    }
    return ::open(path, flags, mode);
}

ssize_t faultyRead(int fd, void* bytes, std::size_t count)
{
    // Every read fails with EIO while this fault is set.
    if (fault == Fault::ioError) {
        errno = EIO;
        return -1;
    }
    return ::read(fd, bytes, count);
}

} // namespace

// A file of another identity is compared by its bytes before a save. A read
// that fails for a while says nothing of them: that save fails with why, the
// store is not held, and the next save writes. Only bytes read and found to
// differ hold the store for the run.
TEST(VersionedFile, AComparisonThatCouldNotBeMadeHoldsNothing)
{
    struct Row {
        const char* name;
        std::function<void(const fs::path& path)> change; // after the first save
        Fault fault;                                      // while the second save compares
        std::error_code error;                            // of the second save
        bool held;
        std::function<void(const fs::path& path)> undo = {}; // before the third save
        std::size_t sourceSize = 0;                          // of the first save's book, when large
    };
    // Replaces the file with a FIFO, which the compare must refuse as notRegularFile.
    const auto fifo = [](const fs::path& path) {
        fs::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    };
    const auto folder = [](const fs::path& path) {
        fs::remove(path);
        fs::create_directory(path);
    };
    const auto remove = [](const fs::path& path) { fs::remove(path); };
    // error and held describe the second save; undo, when present, clears the path before the
    // third save, which writes unless held.
    const Row rows[] = {
        // Regression: a network home's moment of EIO held notes.json for the
        // run, and what was said meanwhile was gone at quit.
        {"the same bytes anew while reads fail", rewriteSame, Fault::ioError,
         std::make_error_code(std::errc::io_error), false},
        {"the same bytes anew while it may not be read", rewriteSame, Fault::noPermission,
         std::make_error_code(std::errc::permission_denied), false},
        {"the same bytes anew, gone between the look and the read: no file, in the folder it read",
         rewriteSame,
         Fault::goneBeforeRead,
         {},
         false},
        {"a FIFO in its place", fifo, Fault::none, corvel::FileError::notRegularFile, false, remove},
        {"a folder in its place", folder, Fault::none, std::make_error_code(std::errc::is_a_directory), false,
         remove},
        // A file of another size cannot hold the bytes: no read is needed to tell.
        {"another size while reads fail",
         [](const fs::path& path) { std::ofstream(path, std::ios::app) << ' '; }, Fault::ioError,
         corvel::FileError::changedSinceRead, true},
        // Regression: compared under the reader's usual cap, a large document
        // could never be taken as the store's.
        {"a document larger than a read's cap, the same bytes anew",
         rewriteSame,
         Fault::none,
         {},
         false,
         {},
         DocumentFile::maxBytes + 1},
    };
    corvel::AtomicFile::SystemCalls calls = corvel::AtomicFile::systemCalls();
    calls.open = faultyOpen;
    calls.read = faultyRead;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        corvel::test::TempDir dir;
        const fs::path path = dir / "Corvel" / "notes.json";
        std::vector<std::string> told;
        StoreFile::setHeldReport(
            [&told](const fs::path& file, std::error_code) { told.push_back(file.string()); });
        const VersionedFile<Book> file(
            path, 1, [] { return now; }, calls);
        ASSERT_EQ(file.load().status, LoadStatus::fresh);
        Book first = sample;
        // Pads source with 'x' up to sourceSize: with 0, max keeps the sample's length and nothing
        // changes; with maxBytes + 1, the saved document exceeds the read cap.
        first.source.resize(std::max(first.source.size(), row.sourceSize), 'x');
        ASSERT_FALSE(file.save(first));
        row.change(path);
        // Taken after the change, so a failed second save can be shown to write nothing.
        const auto before = snapshot(dir.path());
        Book changed = sample;
        changed.source = "changed";

        // The fault is active only during the second save, so the third save sees the real calls.
        fault = row.fault;
        const std::error_code error = file.save(changed);
        fault = Fault::none;
        EXPECT_EQ(error, row.error) << error.message();
        // Only the row whose size differs is held; a failed or impossible read holds nothing.
        EXPECT_EQ(bool(file.held()), row.held);
        if (error) {
            EXPECT_EQ(snapshot(dir.path()), before) << "nothing written, nothing left behind";
        } else {
            EXPECT_EQ(fileAt(path).load().payload, changed);
        }

        if (row.undo)
            row.undo(path);
        changed.source = "said since";
        const std::error_code next = file.save(changed);
        if (row.held) {
            EXPECT_EQ(next, corvel::FileError::changedSinceRead);
            EXPECT_EQ(snapshot(dir.path()), before);
            EXPECT_EQ(told, std::vector<std::string>{path.string()});
        } else {
            EXPECT_FALSE(next) << next.message();
            EXPECT_EQ(fileAt(path).load().payload, changed) << "the next save lands";
            EXPECT_TRUE(told.empty());
        }
        StoreFile::setHeldReport({});
    }
}

namespace {

// Called as the compare read has read its first bytes (on the saving thread).
std::function<void()> whileRead;

ssize_t readThen(int fd, void* bytes, std::size_t count)
{
    // Reads normally, then after any read that returned bytes calls whileRead, letting a test
    // replace the file mid-compare.
    const ssize_t got = ::read(fd, bytes, count);
    if (got > 0 && whileRead)
        whileRead();
    return got;
}

} // namespace

// The bytes a compare reads are the file's that stood there before and after
// the read: one put in its place meanwhile is looked at anew, a few times.
TEST(VersionedFile, AFileReplacedWhileItIsComparedIsLookedAtAgain)
{
    // sameOnce rewrites identical bytes once during the compare; editOnce writes a same-length
    // edit once; sameEveryTime rewrites on every read, so the file never settles.
    enum class Meanwhile { sameOnce, editOnce, sameEveryTime };
    struct Row {
        const char* name;
        Meanwhile meanwhile;
        bool removing; // the store removes its file rather than save
        std::error_code error;
        bool held;
    };
    const Row rows[] = {
        {"the same bytes anew once more", Meanwhile::sameOnce, false, {}, false},
        // Regression: the bytes read were taken as those of the file that
        // stood there once the read was done, and the user's edit was removed.
        {"another program's edit of the same size", Meanwhile::editOnce, true,
         corvel::FileError::changedSinceRead, true},
        {"the same bytes anew at every look", Meanwhile::sameEveryTime, false,
         std::make_error_code(std::errc::resource_unavailable_try_again), false},
    };
    corvel::AtomicFile::SystemCalls calls = corvel::AtomicFile::systemCalls();
    calls.read = readThen;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        corvel::test::TempDir dir;
        const fs::path path = dir / "Corvel" / "notes.json";
        const VersionedFile<Book> file(
            path, 1, [] { return now; }, calls);
        ASSERT_EQ(file.load().status, LoadStatus::fresh);
        ASSERT_FALSE(file.save(sample));
        rewriteSame(path);
        const std::string saved = contents(path);
        std::string edit = saved;
        // "first" becomes "FIRST", keeping the length, so only reading the bytes can reveal the
        // edit.
        edit.replace(edit.find("first"), 5, "FIRST");
        int reads = 0;
        // Rewrites on the first read only, or on every read for sameEveryTime; reads counts the
        // rewrites.
        whileRead = [&] {
            if (row.meanwhile != Meanwhile::sameEveryTime && reads > 0)
                return;
            ++reads;
            // Each write creates a new file, so the compare must look again at whatever now stands
            // at the path.
            corvel::AtomicFile::write(path, row.meanwhile == Meanwhile::editOnce ? edit : saved, 0600);
        };
        Book changed = sample;
        changed.source = "changed";
        // The edit row goes through the store's remove() instead of a save, and the user's edit
        // must survive that too.
        const std::error_code error = row.removing ? file.store().remove() : file.save(changed);
        whileRead = {};
        EXPECT_EQ(error, row.error) << error.message();
        EXPECT_EQ(bool(file.held()), row.held);
        if (row.meanwhile == Meanwhile::editOnce) {
            EXPECT_EQ(contents(path), edit) << "the user's edit stays";
        } else if (error) {
            EXPECT_EQ(contents(path), saved);
            // Each of three looks finds a new file, so the save gives up with
            // resource_unavailable_try_again; it is not held, so the next save lands.
            EXPECT_EQ(reads, 3) << "looked at a few times, then given up on for this save";
            EXPECT_FALSE(file.save(changed)) << "the next save, once it stands still, lands";
            EXPECT_EQ(fileAt(path).load().payload, changed);
        } else {
            EXPECT_EQ(fileAt(path).load().payload, changed);
        }
    }
}

TEST(VersionedFile, NewDocumentIsPrivate)
{
    corvel::test::TempDir dir;
    const fs::path folder = dir / "support";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    ASSERT_FALSE(fileAt(folder / "focus.json").save(sample));
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((folder / "focus.json").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(LossyList, DropsElementsThatDoNotDecode)
{
    // "a" is not an int and is dropped, leaving [1, 3]; input that is not an array still throws
    // type_error.
    EXPECT_EQ((Json::parse(R"([1, "a", 3])").get<LossyList<int>>().items), (std::vector<int>{1, 3}));
    EXPECT_THROW(Json::parse(R"({"a": 1})").get<LossyList<int>>(), Json::type_error);

    // Only the first ref decodes; the other two entries fail and are dropped.
    const auto refs =
        Json::parse(R"([{"reminder":{"_0":"x"}}, {"planner":{"_0":"nope"}}, {}])").get<LossyList<TaskRef>>();
    EXPECT_EQ(refs.items, std::vector<TaskRef>{TaskRef::reminder(QStringLiteral("x"))});

    // Encoding writes just the items, as a plain array.
    EXPECT_EQ(Json(LossyList<int>{{1, 3}}), Json::parse("[1, 3]"));
}

TEST(DocumentDate, WholeSecondsInUtc)
{
    EXPECT_EQ(DocumentDate::format(now), "2023-11-14T22:13:20Z");
    // -1 ms formats as the last whole second before the epoch, so times are floored, not truncated
    // toward zero.
    EXPECT_EQ(DocumentDate::format(DocumentDate::Time{-1ms}), "1969-12-31T23:59:59Z");

    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    };
    // Offsets are applied to reach UTC: +01:30 and -02:00 both land on 1700000000. 2024-02-29 is a
    // valid leap day, while 2023-02-29, hour 24, fractions, a space, no zone and lowercase z are
    // rejected.
    const Case cases[] = {
        {"2023-11-14T22:13:20Z", 1700000000},      {"2023-11-14T23:43:20+01:30", 1700000000},
        {"2023-11-14T20:13:20-02:00", 1700000000}, {"2024-02-29T00:00:00Z", 1709164800},
        {"2023-02-29T00:00:00Z", std::nullopt},    {"2023-11-14T24:00:00Z", std::nullopt},
        {"2023-11-14T22:13:20.5Z", std::nullopt},  {"2023-11-14 22:13:20Z", std::nullopt},
        {"2023-11-14T22:13:20", std::nullopt},     {"2023-11-14T22:13:20z", std::nullopt},
        {"9999-12-31T23:59:59Z", std::nullopt}, // beyond the clock's range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto time = DocumentDate::parse(c.text);
        ASSERT_EQ(time.has_value(), c.seconds.has_value());
        if (time) {
            EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(time->time_since_epoch()).count(),
                      *c.seconds);
        }
    }
    // A number is a type_error; a string that does not parse is an other_error.
    EXPECT_THROW(DocumentDate::fromJson(Json(1700000000)), Json::type_error);
    EXPECT_THROW(DocumentDate::fromJson(Json("yesterday")), Json::other_error);
}
