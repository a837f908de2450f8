// The assistant's files on real files in a scratch folder: the starting
// routines, the legacy list, newer and damaged files, one bad element dropping
// only itself; the activity log's order and bound; the memory selection.
#include "Modules/Pemble/PembleStore.h"
#include "Modules/Pemble/MemorySelector.h"

#include "TempDir.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using corvel::Json;
using corvel::SysTime;
using corvel::test::TempDir;

namespace {

// Parses a timestamp into a SysTime and dereferences the result without a check, so callers must
// pass text that DocumentDate::parse accepts. Every caller here passes a Z-suffixed ISO form.
SysTime storeAt(const char* text)
{
    return *DocumentDate::parse(text);
}

// Creates the parent folders first, so a test can place a file in the store's folder before any
// PembleStore has made it. The stream is a temporary, so it is flushed and closed at the end of
// the statement, before the store reads the file.
void write(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Builds one routine element in the envelope's form, with an empty trigger and a goal made from
// the name. For example, name "Alpha" gives goal "Do Alpha".
Json routineJson(const char* id, const char* name)
{
    return Json{{"id", id}, {"name", name}, {"goal", std::string("Do ") + name}, {"trigger", ""}};
}

// A readable, enabled schedule that runs daily at 09:00 and points at routineID. The store still
// drops it when routineID names no routine that loaded.
Json scheduleJson(const char* id, const char* routineID)
{
    return Json{
        {"id", id},        {"routineID", routineID},           {"kind", "daily"}, {"hour", 9}, {"minute", 0},
        {"enabled", true}, {"created", "2026-03-02T10:00:00Z"}};
}

// An entry that loads cleanly: source hotkey, 3 steps, success, and no credits field, so its
// credits read as empty.
Json entryJson(const char* id, const char* date)
{
    return Json{{"id", id},   {"date", date},    {"goal", "Routine: Wrap up"}, {"summary", "Done."},
                {"steps", 3}, {"success", true}, {"source", "hotkey"}};
}

// Fixed ids, passed as text for the store to parse, so schedules can point at routines by id and
// tests can check which element survived.
const char* const idA = "00000000-0000-4000-8000-00000000000A";
const char* const idB = "00000000-0000-4000-8000-00000000000B";
const char* const idC = "00000000-0000-4000-8000-00000000000C";

// Scans the folder for any file named base followed by ".damaged-", whatever suffix comes after.
// This shows whether the store renamed a file aside, without the test having to know the suffix.
bool setAsideExists(const std::filesystem::path& folder, const std::string& base)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(base + ".damaged-"))
            return true;
    return false;
}

TEST(PembleStore, WithoutAFolderOrFileTheStartingRoutinesAreFresh)
{
    // With no folder, every load reports fresh and the book holds the starting routines. saveBook
    // returns true here, while after a successful write below it returns false.
    PembleStore none;
    const auto book = none.loadBook();
    EXPECT_EQ(book.status, LoadStatus::fresh);
    EXPECT_EQ(book.value.routines, Routine::templates());
    EXPECT_EQ(none.loadMemory().status, LoadStatus::fresh);
    EXPECT_TRUE(none.saveBook(book.value)) << "nothing is written without a folder";

    // The store's folder does not exist yet, so the first save has to create it.
    TempDir dir;
    PembleStore store(dir / "pemble");
    EXPECT_EQ(store.loadBook().status, LoadStatus::fresh);
    EXPECT_EQ(store.loadActivity().status, LoadStatus::fresh);
    // The stat checks that follow mask st_mode with 0777 to keep only the permission bits, and
    // expect owner-only access: 0600 on the file and 0700 on the folder.
    ASSERT_FALSE(store.saveBook(book.value));
    // A private file in a private folder, in the envelope.
    struct stat file {
    }, folder{};
    ASSERT_EQ(::stat((dir / "pemble/routines.json").c_str(), &file), 0);
    ASSERT_EQ(::stat((dir / "pemble").c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // The written file is an envelope: version 1, and a payload whose routines list holds the four
    // starting routines.
    const Json written = Json::parse(corvel::test::read(dir / "pemble/routines.json"));
    EXPECT_EQ(written.at("version"), 1);
    EXPECT_EQ(written.at("payload").at("routines").size(), 4u);
    EXPECT_EQ(store.loadBook().value.routines, Routine::templates());
}

// Credits are optional: a value that is no whole number reads as none and the
// entry stays.
TEST(PembleStore, ActivityCreditsOfAnotherKindReadAsNone)
{
    TempDir dir;
    Json entries = Json::array();
    // Five credits values: a string, a fraction, a double far outside any int range, an array, and
    // the whole number 4. Only the last reads as credits. All five entries share idA and are still
    // kept, so a repeated id drops nothing here.
    for (const Json& credits : {Json("lots"), Json(1.5), Json(1e300), Json::array(), Json(4)}) {
        Json entry = entryJson(idA, "2026-03-02T10:00:00Z");
        entry["credits"] = credits;
        entries.push_back(entry);
    }
    write(dir / "pemble/activity.json", Json{{"version", 1}, {"payload", {{"entries", entries}}}}.dump());
    PembleStore store(dir / "pemble");
    const auto activity = store.loadActivity();
    // A credits value of another kind neither marks the file damaged nor drops the entry: the
    // status stays ok and all five entries load.
    EXPECT_EQ(activity.status, LoadStatus::ok);
    ASSERT_EQ(activity.value.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(activity.value[i].credits) << i;
    EXPECT_EQ(activity.value[4].credits, 4);
}

TEST(PembleStore, OneBadElementDropsOnlyItself)
{
    TempDir dir;
    // Without a goal this routine cannot be read, so only it is dropped.
    Json badRoutine = routineJson(idC, "Broken");
    badRoutine.erase("goal");
    Json badSchedule = scheduleJson(idC, idA);
    // An unknown kind makes this schedule unreadable.
    badSchedule["kind"] = "hourly";
    // Schedule A points at routine A and stays. Schedule B points at routine C, which is dropped
    // for its missing goal. Together with the unreadable middle schedule, that leaves one schedule
    // out of three.
    write(dir / "pemble/routines.json",
          Json{{"version", 1},
               {"payload",
                {{"routines", {routineJson(idA, "Alpha"), badRoutine, routineJson(idB, "Beta")}},
                 {"schedules", {scheduleJson(idA, idA), badSchedule, scheduleJson(idB, idC)}}}}}
              .dump());
    // A text field holding a number makes this memory item unreadable.
    Json badItem{{"id", idB}, {"text", 7}, {"created", "2026-03-02T10:00:00Z"}};
    write(dir / "pemble/memory.json",
          Json{{"version", 1},
               {"payload",
                {{"items",
                  {{{"id", idA}, {"text", "Likes tea"}, {"created", "2026-03-02T10:00:00Z"}}, badItem}}}}}
              .dump());
    Json badEntry = entryJson(idB, "2026-03-03T10:00:00Z");
    // An unknown source makes this entry unreadable.
    badEntry["source"] = "telepathy";
    write(dir / "pemble/activity.json",
          Json{{"version", 1}, {"payload", {{"entries", {entryJson(idA, "2026-03-02T10:00:00Z"), badEntry}}}}}
              .dump());

    PembleStore store(dir / "pemble");
    const auto book = store.loadBook();
    // Dropping single elements still counts as ok rather than damaged, and the survivors keep
    // their file order.
    EXPECT_EQ(book.status, LoadStatus::ok);
    ASSERT_EQ(book.value.routines.size(), 2u);
    EXPECT_EQ(book.value.routines[0].name, QStringLiteral("Alpha"));
    EXPECT_EQ(book.value.routines[1].name, QStringLiteral("Beta"));
    // The bad schedule is dropped, and so is the one whose routine is gone.
    ASSERT_EQ(book.value.schedules.size(), 1u);
    EXPECT_EQ(book.value.schedules[0].id, QUuid(QString::fromLatin1(idA)));

    const auto memory = store.loadMemory();
    EXPECT_EQ(memory.status, LoadStatus::ok);
    ASSERT_EQ(memory.value.size(), 1u);
    EXPECT_EQ(memory.value[0].text, QStringLiteral("Likes tea"));

    const auto activity = store.loadActivity();
    EXPECT_EQ(activity.status, LoadStatus::ok);
    ASSERT_EQ(activity.value.size(), 1u);
    EXPECT_EQ(activity.value[0].source, ActivityEntry::Source::hotkey);
    EXPECT_EQ(activity.value[0].steps, 3);
    EXPECT_FALSE(activity.value[0].credits);
    EXPECT_FALSE(setAsideExists(dir / "pemble", "routines")) << "a readable file stays in place";
}

TEST(PembleStore, FilesTheStoreCannotReadWhole)
{
    struct Row {
        const char* name;
        std::string text;
        LoadStatus status;
        bool keptInPlace;
    };
    // Version 2 is above the version 1 the store writes, so the store reports this file as newer
    // instead of reading it.
    const std::string newer = Json{{"version", 2}, {"payload", {{"routines", Json::array()}}}}.dump();
    const Row rows[] = {
        {"a newer build's file is kept as it is", newer, LoadStatus::newer, true},
        {"not JSON is set aside", "{ nope", LoadStatus::damaged, false},
        {"no version and no list is set aside", R"({"payload": {}})", LoadStatus::damaged, false},
        {"a payload without its lists is set aside", R"({"version": 1, "payload": {"routines": []}})",
         LoadStatus::damaged, false},
        {"a list that is no list is set aside",
         R"({"version": 1, "payload": {"routines": 3, "schedules": []}})", LoadStatus::damaged, false},
    };
    // Each row gets a fresh scratch folder and writes the same text into all three files, so one
    // expected status covers book, memory and activity.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        write(dir / "pemble/routines.json", row.text);
        write(dir / "pemble/memory.json", row.text);
        write(dir / "pemble/activity.json", row.text);
        PembleStore store(dir / "pemble");
        const auto book = store.loadBook();
        EXPECT_EQ(book.status, row.status);
        // Whatever the reason no payload was read, the book falls back to the starting routines
        // and has no schedules.
        EXPECT_EQ(book.value.routines, Routine::templates()) << "no payload: the starting routines";
        EXPECT_TRUE(book.value.schedules.empty());
        EXPECT_EQ(store.loadMemory().status, row.status);
        EXPECT_EQ(store.loadActivity().status, row.status);
        EXPECT_EQ(std::filesystem::exists(dir / "pemble/routines.json"), row.keptInPlace);
        // A damaged file is renamed aside, so routines.json no longer exists under its own name. A
        // newer file stays where it was.
        EXPECT_EQ(setAsideExists(dir / "pemble", "routines"), !row.keptInPlace);
        if (row.keptInPlace) {
            // Never written over, whatever the persona asks.
            EXPECT_TRUE(store.saveBook(book.value));
            EXPECT_TRUE(store.saveActivity({}));
            // Both saves return true, the result seen when nothing is written, and the kept files
            // still hold exactly the text written before.
            EXPECT_EQ(corvel::test::read(dir / "pemble/routines.json"), row.text);
            EXPECT_EQ(corvel::test::read(dir / "pemble/activity.json"), row.text);
        }
    }
}

TEST(PembleStore, ABareListOfRoutinesIsTheLegacyForm)
{
    TempDir dir;
    // The legacy form is a bare array rather than an envelope. The middle element has no goal and
    // is dropped, so two routines load and the status is migrated.
    const std::string legacy =
        Json{routineJson(idA, "Alpha"), Json{{"name", "No goal"}}, routineJson(idB, "Beta")}.dump();
    write(dir / "pemble/routines.json", legacy);
    PembleStore store(dir / "pemble");
    const auto book = store.loadBook();
    EXPECT_EQ(book.status, LoadStatus::migrated);
    ASSERT_EQ(book.value.routines.size(), 2u);
    EXPECT_TRUE(book.value.schedules.empty());

    // A list holding no routine at all is no such list.
    write(dir / "pemble/routines.json", "[1, 2, 3]");
    // Every element is a number and no routine can be read, so the array counts as damaged rather
    // than as the legacy form.
    EXPECT_EQ(store.loadBook().status, LoadStatus::damaged);
}

TEST(PembleStore, AnEnvelopeWithNoRoutinesKeepsNone)
{
    TempDir dir;
    // The routines list is empty while both schedules point at idA. With routine A absent, both
    // schedules are dropped.
    write(
        dir / "pemble/routines.json",
        Json{{"version", 1},
             {"payload",
              {{"routines", Json::array()}, {"schedules", {scheduleJson(idA, idA), scheduleJson(idB, idA)}}}}}
            .dump());
    PembleStore store(dir / "pemble");
    const auto book = store.loadBook();
    EXPECT_EQ(book.status, LoadStatus::ok);
    EXPECT_TRUE(book.value.routines.empty()) << "a payload was read: no starting routines";
    EXPECT_TRUE(book.value.schedules.empty());
}

TEST(PembleStore, LongFilesAreCutOnLoad)
{
    TempDir dir;
    Json items = Json::array();
    // Writes 45 memory items, five more than the 40 the store keeps.
    for (int i = 0; i < 45; ++i)
        items.push_back({{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                         {"text", "fact " + std::to_string(i)},
                         {"created", "2026-03-02T10:00:00Z"}});
    write(dir / "pemble/memory.json", Json{{"version", 1}, {"payload", {{"items", items}}}}.dump());
    Json entries = Json::array();
    // Writes 250 entries one minute apart in rising time. Each entry carries its index in steps,
    // so the survivors can be identified after sorting.
    for (int i = 0; i < 250; ++i) {
        Json entry =
            entryJson(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString().c_str(),
                      DocumentDate::format(storeAt("2026-01-01T00:00:00Z") + std::chrono::minutes(i)).c_str());
        entry["steps"] = i;
        entries.push_back(entry);
    }
    write(dir / "pemble/activity.json", Json{{"version", 1}, {"payload", {{"entries", entries}}}}.dump());

    PembleStore store(dir / "pemble");
    const auto memory = store.loadMemory().value;
    // Memory keeps the first 40 in file order, items 0 to 39, and cuts the last five.
    ASSERT_EQ(memory.size(), 40u);
    EXPECT_EQ(memory.front().text, QStringLiteral("fact 0"));
    EXPECT_EQ(memory.back().text, QStringLiteral("fact 39"));
    const auto activity = store.loadActivity().value;
    // Activity is sorted newest first and cut to 200. That keeps steps 249 down to 50 and drops
    // the 50 oldest, steps 0 to 49.
    ASSERT_EQ(activity.size(), 200u);
    EXPECT_EQ(activity.front().steps, 249) << "newest first";
    EXPECT_EQ(activity.back().steps, 50);
}

TEST(PembleStore, ActivityEntriesRoundTrip)
{
    TempDir dir;
    PembleStore store(dir / "pemble");
    // One entry has failure and no credits, the other has credits 2. They are listed newest first,
    // the order loadActivity returns, so the loaded list can equal the saved one.
    const std::vector<ActivityEntry> entries{
        {QUuid::createUuid(), storeAt("2026-03-02T10:00:00Z"), QStringLiteral("Routine: Wrap up"),
         QStringLiteral("Skipped: the computer was locked."), 0, std::nullopt, false,
         ActivityEntry::Source::schedule},
        {QUuid::createUuid(), storeAt("2026-03-01T10:00:00Z"), QStringLiteral("open mail"),
         QStringLiteral("Done."), 4, 2, true, ActivityEntry::Source::typed},
    };
    // As with saveBook, false here means the write succeeded.
    ASSERT_FALSE(store.saveActivity(entries));
    EXPECT_EQ(store.loadActivity().value, entries);
    const Json written = Json::parse(corvel::test::read(dir / "pemble/activity.json"));
    EXPECT_FALSE(written["payload"]["entries"][0].contains("credits")) << "absent credits are left out";
    EXPECT_EQ(written["payload"]["entries"][1]["credits"], 2);
}

TEST(ActivityLog, PrunesNewestFirstKeepingTheOrderOfEqualDates)
{
    auto entry = [](const char* date, int steps) {
        ActivityEntry e;
        e.id = QUuid::createUuid();
        e.date = storeAt(date);
        e.steps = steps;
        return e;
    };
    // Dates 03-01, 03-02, 03-01 and 02-01 carry steps 1 to 4, with a limit of 3. Sorted newest
    // first, step 2 leads. The two equal dates keep their input order, 1 before 3. The oldest,
    // step 4, is cut.
    const auto pruned =
        ActivityLog::pruned({entry("2026-03-01T10:00:00Z", 1), entry("2026-03-02T10:00:00Z", 2),
                             entry("2026-03-01T10:00:00Z", 3), entry("2026-02-01T10:00:00Z", 4)},
                            3);
    ASSERT_EQ(pruned.size(), 3u);
    EXPECT_EQ(pruned[0].steps, 2);
    EXPECT_EQ(pruned[1].steps, 1);
    EXPECT_EQ(pruned[2].steps, 3);
}

TEST(PembleText, CutsToWholeCharacters)
{
    struct Row {
        QString text;
        qsizetype limit;
        QString cut;
    };
    const QString family = QStringLiteral("ab\U0001F468\u200D\U0001F469\u200D\U0001F467cd"); // a family emoji
    // Limits count UTF-16 units. The family emoji is one character spanning 8 units after "ab", so
    // a limit of 4 stops at "ab" while 10 holds it whole. "e" with a combining accent is one
    // character of 2 units, so a limit of 1 yields nothing.
    const Row rows[] = {
        {QStringLiteral("hello"), 5, QStringLiteral("hello")},
        {QStringLiteral("hello"), 3, QStringLiteral("hel")},
        {family, 4, QStringLiteral("ab")}, // never half a character
        {family, 10, QStringLiteral("ab\U0001F468\u200D\U0001F469\u200D\U0001F467")},
        {QStringLiteral("e\u0301x"), 1, QString()},
        {QStringLiteral("abc"), 0, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString() + " " + std::to_string(row.limit));
        EXPECT_EQ(PembleText::cut(row.text, row.limit), row.cut);
    }
}

// A memory item with a fresh id. The creation date defaults to one fixed moment, so only rows
// where recency matters pass their own.
MemoryItem fact(const char* text, const char* created = "2026-03-01T10:00:00Z")
{
    return {QUuid::createUuid(), QString::fromUtf8(text), storeAt(created)};
}

TEST(MemorySelector, PicksTheRelevantFactsWithinTheBudget)
{
    // Relevant and newest, so tried first, but 16 + 590 units pass the budget.
    const QString longFact = QStringLiteral("tea ") + QString(586, QLatin1Char('x'));
    // Each row gives the facts, the goal, a budget in UTF-16 units, and the exact expected
    // context.
    struct Row {
        const char* name;
        std::vector<MemoryItem> items;
        const char* goal;
        int budget;
        QString context;
    };
    // The prefix "About the user: " is 16 units and facts are joined by " | ". At budget 50 the
    // bakery fact gives 16+30=46; adding the other would reach 68. The dog fact gives 25 of 30;
    // both would be 37. The cello fact gives exactly 31, so the blog fact cannot follow. The
    // meeting fact gives 43 of 44; the newer jazz fact would add 13 more. With budget 16, even a
    // one-letter fact needs 17.
    const Row rows[] = {
        {"both fit, listed in file order",
         {fact("Likes short answers"), fact("Works at the bakery on Fridays")},
         "plan my friday at the bakery",
         600,
         QStringLiteral("About the user: Likes short answers | Works at the bakery on Fridays")},
        {"the relevant one first when only one fits",
         {fact("Likes short answers"), fact("Works at the bakery on Fridays")},
         "plan my friday at the bakery",
         50,
         QStringLiteral("About the user: Works at the bakery on Fridays")},
        {"without relevance the newest first",
         {fact("Has a cat", "2026-03-01T10:00:00Z"), fact("Has a dog", "2026-03-02T10:00:00Z")},
         "water the plants",
         30,
         QStringLiteral("About the user: Has a dog")},
        {"blank facts are never picked", {fact("   "), fact("\n")}, "anything", 600, QString()},
        {"a fact too long is skipped and a shorter one still fits",
         {{QUuid::createUuid(), longFact, storeAt("2026-03-05T10:00:00Z")}, fact("Likes tea")},
         "tea",
         600,
         QStringLiteral("About the user: Likes tea")},
        {"line breaks become spaces",
         {fact(" Lives in\nLeeds ")},
         "",
         600,
         QStringLiteral("About the user: Lives in Leeds")},
        {"a budget of 16 or less gives nothing", {fact("a")}, "a", 16, QString()},
        {"three-letter words match only exactly",
         {fact("Plays the cello"), fact("Writes a blog")},
         "blo cell",
         31,
         QStringLiteral("About the user: Plays the cello")},
        {"meet and meeting match by prefix",
         {fact("Prefers short meeting notes"), fact("Likes jazz", "2026-03-09T10:00:00Z")},
         "meet Sam",
         44,
         QStringLiteral("About the user: Prefers short meeting notes")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString context = MemorySelector::context(row.items, QString::fromUtf8(row.goal), row.budget);
        EXPECT_EQ(context, row.context);
        // Whatever is picked, the context never exceeds the budget in UTF-16 units.
        EXPECT_LE(context.size(), row.budget);
    }
}

TEST(MemorySelector, WordsDropStopWordsAndShortTokens)
{
    // Text is lowercased and the apostrophe splits off "s". Then "s" and "go" fall as short
    // tokens, and "please", "open", "the" and "then" fall to the stop-word list, leaving "bakery"
    // and "files".
    EXPECT_EQ(MemorySelector::words(QStringLiteral("Please open the Bakery's files, then go")),
              (QSet<QString>{QStringLiteral("bakery"), QStringLiteral("files")}));
}

} // namespace
