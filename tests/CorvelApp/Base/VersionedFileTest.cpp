#include "Base/VersionedFile.h"
#include "Modules/Tasks/TaskRef.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using corvel::Json;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

const DocumentDate::Time now = DocumentDate::Time{1700000000s} + 250ms;

struct Note {
    std::string text;
    DocumentDate::Time created;
    bool operator==(const Note&) const = default;
};

void to_json(Json& json, const Note& note)
{
    json = {{"text", note.text}, {"created", DocumentDate::toJson(note.created)}};
}

void from_json(const Json& json, Note& note)
{
    json.at("text").get_to(note.text);
    note.created = DocumentDate::fromJson(json.at("created"));
}

struct Book {
    std::string source;
    LossyList<Note> notes;
    bool operator==(const Book&) const = default;
};

void to_json(Json& json, const Book& book)
{
    json = {{"source", book.source}, {"notes", book.notes}};
}

void from_json(const Json& json, Book& book)
{
    json.at("source").get_to(book.source);
    json.at("notes").get_to(book.notes);
}

const Book sample{"https://example.org/a", {{{"first", DocumentDate::Time{1700000000s}}}}};

VersionedFile<Book> fileAt(const fs::path& path)
{
    return VersionedFile<Book>(path, 1, [] { return now; });
}

// The older form: a bare array of notes.
std::optional<Book> bareArray(const std::string& bytes)
{
    auto json = corvel::JsonText::parse(bytes);
    if (!json || !json->is_array())
        return std::nullopt;
    return Book{"legacy", json->get<LossyList<Note>>()};
}

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(VersionedFile, LoadStatusForEachKindOfFile)
{
    enum class Setup { missing, folder, file, loop };
    const std::string envelope =
        R"({"payload":{"source":"s","notes":[{"text":"a","created":"2023-11-14T22:13:20Z"}]},)";
    struct Case {
        const char* name;
        Setup setup;
        std::string bytes;
        bool withLegacy;
        LoadStatus status;
        bool payload;
        bool savable; // a later save replaces the file
    };
    const Case cases[] = {
        {"missing file", Setup::missing, "", true, LoadStatus::fresh, false, true},
        {"folder at the path", Setup::folder, "", true, LoadStatus::fresh, false, false},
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
        // A file that exists but cannot be read is not an empty document.
        {"unreadable (link loop)", Setup::loop, "", true, LoadStatus::newer, false, false},
    };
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
        const auto before = entries(dir.path());

        const auto file = fileAt(path);
        const auto [payload, status] = c.withLegacy ? file.load(bareArray) : file.load();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(payload.has_value(), c.payload);

        if (c.status == LoadStatus::damaged) {
            EXPECT_EQ(entries(dir.path()), std::set<std::string>{"focus.damaged-1700000000.json"});
            EXPECT_EQ(contents(dir / "focus.damaged-1700000000.json"), c.bytes);
        } else {
            EXPECT_EQ(entries(dir.path()), before);
            if (c.setup == Setup::file) {
                EXPECT_EQ(contents(path), c.bytes);
            }
        }

        file.save(sample);
        if (c.savable) {
            EXPECT_EQ(fileAt(path).load().payload, sample);
        } else if (c.setup == Setup::file) {
            EXPECT_EQ(contents(path), c.bytes);
        }
    }
}

TEST(VersionedFile, EnvelopePayloadKeepsItsValues)
{
    corvel::test::TempDir dir;
    const fs::path path = dir / "focus.json";
    put(path, R"({"payload":{"source":"s","notes":[{"text":"a","created":"2023-11-14T23:13:20+01:00"},)"
              R"({"text":"no date"}]},"version":1})");
    const auto [payload, status] = fileAt(path).load();
    ASSERT_EQ(status, LoadStatus::ok);
    EXPECT_EQ(*payload, (Book{"s", {{{"a", DocumentDate::Time{1700000000s}}}}}));
}

TEST(VersionedFile, SavedFormIsSortedPrettyAndEscaped)
{
    corvel::test::TempDir dir;
    const fs::path path = dir / "a" / "b" / "focus.json";
    fileAt(path).save(Book{"https://example.org/a", {{{"x", now}}}});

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
    file.save(sample);
    const std::string before = contents(path);

    file.save(Book{"not UTF-8 \xff", {}});
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"focus.json"});
}

TEST(VersionedFile, NewerFileStaysByteIdenticalUntilALoadReadsItAgain)
{
    corvel::test::TempDir dir;
    const fs::path path = dir / "focus.json";
    const std::string newer = R"({"payload":{"future":true},  "version":7})";
    put(path, newer);

    const auto file = fileAt(path);
    ASSERT_EQ(file.load().status, LoadStatus::newer);
    const auto copy = file;
    file.save(sample);
    copy.save(sample);
    EXPECT_EQ(contents(path), newer);

    // Once a load reads the document again, saving is the owner's call once more.
    fileAt(path).save(sample);
    ASSERT_EQ(file.load().status, LoadStatus::ok);
    file.save(Book{"again", {}});
    EXPECT_EQ(file.load().payload->source, "again");
}

TEST(VersionedFile, MigrationBacksUpTheFirstLegacyFileOnly)
{
    corvel::test::TempDir dir;
    const fs::path path = dir / "notes.json";
    const std::string first = R"([{"text":"a","created":"2023-11-14T22:13:20Z"}, 5])";
    put(path, first);
    const auto file = fileAt(path);

    auto [payload, status] = file.load(bareArray);
    ASSERT_EQ(status, LoadStatus::migrated);
    EXPECT_EQ(payload->notes.items.size(), 1u);
    file.backupLegacy();
    file.save(*payload);
    EXPECT_EQ(contents(dir / "notes.legacy.json"), first);
    EXPECT_EQ(file.load(bareArray).status, LoadStatus::ok);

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
    for (const std::string& bytes : damaged) {
        put(path, bytes);
        EXPECT_EQ(file.load().status, LoadStatus::damaged);
    }
    EXPECT_EQ(contents(dir / "focus.damaged-1700000000.json"), "one");
    EXPECT_EQ(contents(dir / "focus.damaged-1700000000-2.json"), "two");
    EXPECT_EQ(contents(dir / "focus.damaged-1700000000-3.json"), "three");
    EXPECT_FALSE(fs::exists(path));
}

TEST(VersionedFile, DocumentThatCannotBeMovedOrReadIsKeptReadOnly)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    corvel::test::TempDir dir;
    {
        SCOPED_TRACE("damaged file in a read-only folder");
        const fs::path folder = dir / "locked";
        fs::create_directory(folder);
        put(folder / "focus.json", "junk");
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(fileAt(folder / "focus.json").load().status, LoadStatus::newer);
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(entries(folder), std::set<std::string>{"focus.json"});
        EXPECT_EQ(contents(folder / "focus.json"), "junk");
    }
    {
        SCOPED_TRACE("file without read permission");
        const fs::path path = dir / "plans.json";
        put(path, R"({"payload":{"source":"s","notes":[]},"version":1})");
        fs::permissions(path, fs::perms::none);
        const auto file = fileAt(path);
        EXPECT_EQ(file.load().status, LoadStatus::newer);
        file.save(sample);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fileAt(path).load().payload->source, "s");
    }
}

TEST(LossyList, DropsElementsThatDoNotDecode)
{
    EXPECT_EQ((Json::parse(R"([1, "a", 3])").get<LossyList<int>>().items), (std::vector<int>{1, 3}));
    EXPECT_THROW(Json::parse(R"({"a": 1})").get<LossyList<int>>(), Json::type_error);

    const auto refs =
        Json::parse(R"([{"reminder":{"_0":"x"}}, {"planner":{"_0":"nope"}}, {}])").get<LossyList<TaskRef>>();
    EXPECT_EQ(refs.items, std::vector<TaskRef>{TaskRef::reminder(QStringLiteral("x"))});

    EXPECT_EQ(Json(LossyList<int>{{1, 3}}), Json::parse("[1, 3]"));
}

TEST(DocumentDate, WholeSecondsInUtc)
{
    EXPECT_EQ(DocumentDate::format(now), "2023-11-14T22:13:20Z");
    EXPECT_EQ(DocumentDate::format(DocumentDate::Time{-1ms}), "1969-12-31T23:59:59Z");

    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    };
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
    EXPECT_THROW(DocumentDate::fromJson(Json(1700000000)), Json::type_error);
    EXPECT_THROW(DocumentDate::fromJson(Json("yesterday")), Json::other_error);
}
