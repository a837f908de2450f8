// The stored forms of the focus book and the running session: lenient
// readers, exact writers.
#include "Modules/Focus/FocusBook.h"
#include "Base/PanelColors.h"

#include <gtest/gtest.h>

using corvel::Json;
using namespace std::chrono_literals;

namespace {

// Parses JSON text for the readers under test.
Json parse(const char* text)
{
    return Json::parse(text);
}

const FocusTime noon = FocusTime{1709640000s}; // 2024-03-05T12:00:00Z

} // namespace

TEST(FocusBookJson, ARecordWithOnlyAStartTakesEveryDefault)
{
    // Only start is given: end defaults to the start, the enums to timer and completed, the
    // optionals to empty, and the numbers to zero.
    const FocusRecord a = parse(R"({"start": "2024-03-05T12:00:00Z"})").get<FocusRecord>();
    EXPECT_EQ(a.start, noon);
    EXPECT_EQ(a.end, noon);
    EXPECT_EQ(a.plannedSeconds, 0);
    EXPECT_EQ(a.focusedSeconds, 0);
    EXPECT_EQ(a.mode, FocusMode::timer);
    EXPECT_EQ(a.outcome, FocusOutcome::completed);
    EXPECT_EQ(a.tagID, std::nullopt);
    EXPECT_EQ(a.note, QString());
    EXPECT_EQ(a.species, 0);
    EXPECT_EQ(a.finalStage, 0);
    EXPECT_EQ(a.coins, 0);
    EXPECT_EQ(a.task, std::nullopt);
    EXPECT_FALSE(a.deep);
    // A missing id is generated and is never null.
    EXPECT_FALSE(a.id.isNull());
    // An id that is no UUID text is new at every load.
    const char* badID = R"({"start": "2024-03-05T12:00:00Z", "id": "r-1"})";
    EXPECT_NE(parse(badID).get<FocusRecord>().id, parse(badID).get<FocusRecord>().id);
}

TEST(FocusBookJson, FieldsOutsideTheirVocabularyFallBack)
{
    struct Case {
        const char* name;
        const char* json;
        std::function<void(const FocusRecord&)> check;
    };
    // Worked cases: without focusedSeconds, end minus start (25 min 30 s) gives 1530, and a start
    // after the end gives 0. A task needs the reminder form with an _0 value, otherwise the task
    // alone is dropped.
    const Case cases[] = {
        {"focused time from the span", R"({"start": "2024-03-05T12:00:00Z", "end": "2024-03-05T12:25:30Z"})",
         [](const FocusRecord& r) { EXPECT_EQ(r.focusedSeconds, 1530); }},
        {"a start after the end focuses nothing",
         R"({"start": "2024-03-05T12:00:00Z", "end": "2024-03-05T11:00:00Z"})",
         [](const FocusRecord& r) { EXPECT_EQ(r.focusedSeconds, 0); }},
        {"an unknown mode is a timer", R"({"start": "2024-03-05T12:00:00Z", "mode": "pomodoro"})",
         [](const FocusRecord& r) { EXPECT_EQ(r.mode, FocusMode::timer); }},
        {"an unknown outcome is completed", R"({"start": "2024-03-05T12:00:00Z", "outcome": "unknown"})",
         [](const FocusRecord& r) { EXPECT_EQ(r.outcome, FocusOutcome::completed); }},
        {"a wrongly typed field takes its default",
         R"({"start": "2024-03-05T12:00:00Z", "coins": "9", "deep": 1})",
         [](const FocusRecord& r) {
             // The string "9" is not a number, so coins falls back to 0. deep must be a JSON
             // boolean, so 1 reads as false.
             EXPECT_EQ(r.coins, 0);
             EXPECT_FALSE(r.deep);
         }},
        {"a whole number written with a point is read", R"({"start": "2024-03-05T12:00:00Z", "coins": 9.0})",
         [](const FocusRecord& r) { EXPECT_EQ(r.coins, 9); }},
        {"an unreadable task is dropped, not the record",
         R"({"start": "2024-03-05T12:00:00Z", "task": {"x": 1}})",
         [](const FocusRecord& r) { EXPECT_EQ(r.task, std::nullopt); }},
        {"a task reference", R"({"start": "2024-03-05T12:00:00Z", "task": {"reminder": {"_0": "r1"}}})",
         [](const FocusRecord& r) { EXPECT_EQ(r.task, TaskRef::reminder(QStringLiteral("r1"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(parse(c.json).get<FocusRecord>());
    }
}

TEST(FocusBookJson, TheBookDropsWhatItCannotReadAndKeepsTheRest)
{
    // Leniency differs by field. In records, each unreadable entry is dropped alone (the one
    // without start and the bare 7), while bought, achievements and reminders lose their whole
    // list when one entry is bad.
    const FocusBook book = parse(R"({
        "records": [{"start": "2024-03-05T12:00:00Z", "coins": 3}, {"end": "2024-03-05T12:00:00Z"}, 7],
        "tags": [],
        "coins": 42,
        "bought": [1, "x"],
        "achievements": {"firstTree": "2024-03-05T12:00:00Z", "trees10": "soon"},
        "prefs": {"minutes": 50, "reminders": [540, "x"], "lastTagID": null, "volume": "loud"}
    })")
                               .get<FocusBook>();
    ASSERT_EQ(book.records.size(), 1u);
    EXPECT_EQ(book.records[0].coins, 3);
    // An empty tags list falls back to the default tags.
    EXPECT_EQ(book.tags, FocusTag::defaults());
    EXPECT_EQ(book.coins, 42);
    EXPECT_TRUE(book.bought.empty());
    EXPECT_TRUE(book.achievements.empty());
    EXPECT_EQ(book.prefs.minutes, 50);
    EXPECT_TRUE(book.prefs.reminders.empty());
    // A null lastTagID reads as the default work tag and the string volume reads as 0.5, while
    // minutes 50 is kept.
    EXPECT_EQ(book.prefs.lastTagID, QStringLiteral("work"));
    EXPECT_EQ(book.prefs.volume, 0.5);

    // The tag without an id is dropped. The tag with only an id uses it as its name and takes the
    // lime tint and archived false.
    const FocusBook oneTag = parse(R"({"tags": [{"id": "gym"}, {"name": "no id"}]})").get<FocusBook>();
    ASSERT_EQ(oneTag.tags.size(), 1u);
    EXPECT_EQ(oneTag.tags[0],
              (FocusTag{QStringLiteral("gym"), QStringLiteral("gym"), QStringLiteral("lime"), false}));
    // A top-level array is not a book at all, so reading it throws instead of falling back.
    EXPECT_THROW(parse("[]").get<FocusBook>(), Json::exception);
}

TEST(FocusBookJson, WritingOmitsOnlyTheAbsentOptionals)
{
    FocusRecord record;
    record.start = record.end = noon;
    // A default record with both times at noon writes 12 keys. Only the absent tagID and task are
    // omitted, and times are written as UTC text ending in Z.
    const Json written = record;
    EXPECT_FALSE(written.contains("tagID"));
    EXPECT_FALSE(written.contains("task"));
    EXPECT_EQ(written.size(), 12u);
    EXPECT_EQ(written.at("start"), "2024-03-05T12:00:00Z");
    EXPECT_EQ(written.at("outcome"), "completed");

    const Json tag = FocusTag{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("sun"), true};
    // A tag writes exactly four keys: id, name, tint and archived.
    EXPECT_EQ(tag, parse(R"({"archived": true, "id": "a", "name": "A", "tint": "sun"})"));

    FocusPrefs prefs;
    prefs.lastTagID.reset();
    // With lastTagID reset, the prefs write 10 keys, and reading them back restores the default
    // work tag, so an absent value does not survive a round trip.
    const Json writtenPrefs = prefs;
    EXPECT_EQ(writtenPrefs.size(), 10u);
    EXPECT_EQ(writtenPrefs.get<FocusPrefs>().lastTagID, QStringLiteral("work"));

    FocusBook book;
    book.records.push_back(record);
    book.achievements[QStringLiteral("firstTree")] = noon;
    book.bought = {1, 3};
    // A book with a record, an achievement date and bought species reads back equal to itself.
    EXPECT_EQ(Json(book).get<FocusBook>(), book);
}

TEST(FocusBookJson, TheRunningSessionNeedsOnlyItsStart)
{
    const RunningFocus r =
        parse(R"({"start": "2024-03-05T12:00:00Z", "phase": "nap", "pausedSeconds": 12.5})")
            .get<RunningFocus>();
    // The unknown phase nap reads as focus, heartbeat defaults to start, and pausedSeconds keeps
    // its fraction.
    EXPECT_EQ(r.phase, RunningFocus::Phase::focus);
    EXPECT_EQ(r.heartbeat, noon);
    EXPECT_EQ(r.pausedSeconds, 12.5);
    // Without start the session cannot be read, so parsing throws.
    EXPECT_THROW(parse(R"({"phase": "focus"})").get<RunningFocus>(), Json::exception);

    RunningFocus full = r;
    full.pausedAt = noon + 60s;
    full.pauseReason = QStringLiteral("user");
    full.task = TaskRef::reminder(QStringLiteral("r"));
    full.tagID = QStringLiteral("work");
    const Json written = full;
    // With every optional set, the session writes 16 keys and reads back equal. When pausedAt is
    // unset, it is omitted from the output.
    EXPECT_EQ(written.size(), 16u);
    EXPECT_EQ(written.get<RunningFocus>(), full);
    EXPECT_FALSE(Json(r).contains("pausedAt"));
}

TEST(FocusBookJson, TagTintsNameThePalette)
{
    // Builds a tag named t with the given tint and returns its color.
    const auto colorOf = [](const char* tint) {
        return FocusTag{QStringLiteral("t"), {}, QString::fromLatin1(tint)}.color();
    };
    EXPECT_EQ(colorOf("plum"), PanelColors::plum());
    // leaf maps to the accent color. Matching is case-sensitive, so Leaf, like the unknown navy,
    // falls back to lime.
    EXPECT_EQ(colorOf("leaf"), PanelColors::accent());
    EXPECT_EQ(colorOf("Leaf"), PanelColors::lime());
    EXPECT_EQ(colorOf("navy"), PanelColors::lime());
}
