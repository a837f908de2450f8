// The plan book's document: lenient reading, a day that cannot be read going
// alone, the 120 days kept, a newer file and a bare payload.
#include "Modules/Planner/PlanBook.h"

#include "PlannerHarness.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using corvel::Json;
using namespace corvel::test;

namespace {

// Parses a JSON text straight into a PlanBook.
PlanBook bookOf(const char* payload)
{
    return Json::parse(payload).get<PlanBook>();
}

// A planner task reference in its stored form, with the UUID under "_0".
const char* const planner = R"({"planner": {"_0": "6F9619FF-8B86-D011-B42D-00C04FC964FF"}})";

} // namespace

TEST(PlanBook, DefaultsAndClamps)
{
    const PlanBook empty = bookOf(R"({"plans": {}})");
    EXPECT_EQ(empty, PlanBook{});
    // The fields in order are promptOn, reviewOn, reviewAt and maxPlanned, as the rows below show.
    EXPECT_EQ(empty.prefs, (PlanPrefs{true, false, 1080, 5}));

    const std::pair<const char*, PlanPrefs> rows[] = {
        {R"({"reviewAt": 2000, "maxPlanned": 0})", {true, false, 1439, 1}},
        {R"({"reviewAt": -5, "maxPlanned": 40, "promptOn": false})", {false, false, 0, 12}},
        {R"({"reviewAt": "six", "reviewOn": 1})", {true, false, 1080, 5}},
    };
    for (const auto& [prefs, expected] : rows) {
        SCOPED_TRACE(prefs);
        const PlanBook book = Json{{"prefs", Json::parse(prefs)}}.get<PlanBook>();
        EXPECT_EQ(book.prefs, expected);
        // The clamped value, not the raw one, is what gets written back.
        EXPECT_EQ(Json(book)["prefs"]["reviewAt"], expected.reviewAt) << "written as read";
    }
}

TEST(PlanBook, DaysReadOneByOne)
{
    // One day is complete but holds broken parts, one day lacks its "day" key, and one uses the
    // older list form with an unreadable first item.
    const std::string payload = std::string(R"({"snoozes": 1, "lastPromptDay": "2025-03-07", "plans": {
        "2025-03-06": {"day": "2025-03-06", "createdAt": "2025-03-06T08:00:00Z", "tasks": [{"reminder": {"_0": "r1"}}, {"planner": {"_0": "not a uuid"}}, )") +
                                planner + R"(],
                       "review": {"at": "2025-03-06T23:00:00Z", "doneCount": "two", "plannedCount": 3, "focusMinutes": 40, "carried": []},
                       "reminderTitles": {"r1": "Milk"}, "doneReminders": ["r1"]},
        "2025-03-05": {"tasks": []},
        "2025-03-04": [{"nope": 1}, {"day": "2025-03-04", "createdAt": "2025-03-04T08:00:00Z", "tasks": []}]
    }})";
    const PlanBook book = Json::parse(payload).get<PlanBook>();
    EXPECT_EQ(book.snoozes, 1);
    EXPECT_EQ(book.lastPromptDay, "2025-03-07");
    // Of the three days, only 5 March is lost, for lacking its "day" key.
    ASSERT_EQ(book.plans.size(), 2u) << "only the day without its \"day\" is dropped";
    const DayPlan& day = book.plans.at("2025-03-06");
    ASSERT_EQ(day.tasks.size(), 2u) << "the malformed reference is skipped, the others keep their order";
    EXPECT_EQ(day.tasks[0], TaskRef::reminder(QStringLiteral("r1")));
    EXPECT_EQ(day.tasks[1], TaskRef::planner(QUuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"))));
    ASSERT_TRUE(day.review);
    // A count that is not a number reads as 0, and the rest of the review is kept.
    EXPECT_EQ(day.review->doneCount, 0);
    EXPECT_EQ(day.review->plannedCount, 3);
    EXPECT_EQ(day.reminderTitles.at(QStringLiteral("r1")), QStringLiteral("Milk"));
    EXPECT_TRUE(book.plans.count("2025-03-04")) << "the older list form: its first readable plan";

    // Written and read again, the book is the same.
    EXPECT_EQ(Json(book).get<PlanBook>(), book);
}

class PlanFile : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file = dir.path() / "plans.json";
    SysTime now = ny(2025, 6, 30, 12);
    // The store is given the fixture's clock, which it uses to name a damaged copy of the file.
    PlanStore store{file, [this] { return now; }};
};

TEST_F(PlanFile, SavingKeeps120Days)
{
    // With no file there, loading gives nothing and the status is fresh.
    EXPECT_FALSE(store.load());
    EXPECT_EQ(store.status(), LoadStatus::fresh);
    PlanBook book;
    for (const char* day : {"2025-03-01", "2025-03-02", "2025-06-30"})
        book.plans[day] = DayPlan{day, {}, now, std::nullopt, {}, {}};
    store.save(book, now, newYork());
    // Nothing is on disk until `flush` is called.
    store.flush();
    EXPECT_EQ(store.status(), LoadStatus::ok);
    EXPECT_EQ(book.plans.size(), 3u) << "the book in memory is not pruned";
    PlanStore again(file);
    const std::optional<PlanBook> read = again.load();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->plans.size(), 2u);
    EXPECT_FALSE(read->plans.count("2025-03-01"));
    // 2 March is exactly 120 days before 30 June (29 + 30 + 31 + 30), so it is kept and 1 March is
    // pruned.
    EXPECT_TRUE(read->plans.count("2025-03-02")) << "exactly 120 days back";
}

TEST_F(PlanFile, NewerStaysUntouchedAndABarePayloadIsSetAside)
{
    const std::string newer = R"({"version": 2, "payload": {"plans": {}}})";
    put(file, newer);
    EXPECT_FALSE(store.load());
    // A file of a higher version is not read, and the store reports it as newer.
    EXPECT_EQ(store.status(), LoadStatus::newer);
    store.save(PlanBook{}, now, newYork());
    store.flush();
    // Saving leaves the newer file exactly as it was.
    EXPECT_EQ(slurp(file), newer);

    // A payload without the version wrapper counts as damaged.
    put(file, R"({"plans": {}, "snoozes": 0})");
    PlanStore bare(file, [this] { return now; });
    EXPECT_FALSE(bare.load());
    EXPECT_EQ(bare.status(), LoadStatus::damaged);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // The damaged file is set aside under a name ending in the clock's seconds since the epoch.
    EXPECT_TRUE(fs::exists(dir.path() / ("plans.damaged-" + std::to_string(seconds) + ".json")));
    bare.save(PlanBook{}, now, newYork());
    // Once the damaged file is set aside, saving writes the file again and the status returns to
    // ok.
    EXPECT_EQ(bare.status(), LoadStatus::ok);
}
