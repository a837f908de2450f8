// Routines: the matcher on the starting routines, schedules' next runs in a
// zone with daylight saving, and the JSON forms read one routine at a time.
#include "Modules/Pemble/Routine.h"

#include "Base/VersionedFile.h"

#include <gtest/gtest.h>

using corvel::Calendar;
using corvel::SysTime;

namespace {

// A zone with daylight saving. The result is dereferenced unchecked, so Calendar::make must accept
// this zone and locale.
Calendar newYork()
{
    return *Calendar::make("America/New_York", "en_US");
}

// Reads a local wall-clock time in that zone, so table rows can be written as local times.
SysTime at(const char* text)
{
    return *newYork().parse(text, "yyyy-MM-dd HH:mm:ss");
}

TEST(RoutineMatcher, FindsTheRoutineARequestNames)
{
    // Adds two routines to the four starting ones: one named just Routine, and one whose name and
    // trigger contain only filler words.
    auto routines = Routine::templates();
    Routine named;
    named.id = QUuid::createUuid();
    named.name = QStringLiteral("Routine");
    named.goal = QStringLiteral("Do it.");
    Routine fillerOnly = named;
    fillerOnly.id = QUuid::createUuid();
    fillerOnly.name = QStringLiteral("The routine");
    fillerOnly.trigger = QStringLiteral("my routine");
    routines.push_back(named);
    routines.push_back(fillerOnly);
    struct Row {
        const char* text;
        const char* name; // nullptr: no routine
    };
    // Rows cover an exact name, a verb before the name, a misspelling accepted only after a verb,
    // a bare verb, and text that names no routine.
    const Row rows[] = {
        {"start my day", "Start my day"},
        {"please run wrap up", "Wrap up"},
        {"run focus mod", "Focus mode"},
        {"focus mod", nullptr}, // fuzzy only after a verb
        {"can you", nullptr},
        {"routine", "Routine"},
        {"get focused", "Focus mode"},
        {"focus mode", "Focus mode"},
        {"Could you clean my desktop", "Clean desktop"},
        {"run", nullptr},
        // Only filler words name nothing, even a routine made of them.
        {"the routine", nullptr},
        {"just my routine now", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto found = RoutineMatcher::match(QString::fromUtf8(row.text), routines);
        // found is empty on this path, and gtest streams the message only when the expectation
        // fails, so found->name is evaluated only when a routine was found.
        if (!row.name) {
            EXPECT_FALSE(found) << found->name.toStdString();
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, QString::fromUtf8(row.name));
    }
}

TEST(Schedule, FindsTheNextRunAfterAMoment)
{
    const Calendar calendar = newYork();
    // The other schedules copy daily's fields and change only those set below.
    Schedule daily;
    daily.hour = 9;
    Schedule weekdays = daily;
    weekdays.kind = Schedule::Kind::weekdays;
    weekdays.hour = 17;
    Schedule night = daily;
    night.hour = 2;
    night.minute = 30;
    Schedule once = daily;
    once.kind = Schedule::Kind::once;
    once.onceDate = at("2024-05-01 12:00:00");
    struct Row {
        const char* name;
        const Schedule& schedule;
        const char* after;
        std::optional<const char*> next;
    };
    // A run exactly at the given moment is not the next one, so daily at 09:00 moves to the next
    // day. 2024-05-03 is a Friday, so weekdays moves to Monday the 6th. On 2024-03-10 local clocks
    // jump from 02:00 to 03:00, so the 02:30 run lands at 03:00. A once date at or before the
    // moment gives none.
    const Row rows[] = {
        {"daily, before", daily, "2024-05-01 08:59:00", "2024-05-01 09:00:00"},
        {"daily, exactly at", daily, "2024-05-01 09:00:00", "2024-05-02 09:00:00"},
        {"weekdays, Friday evening", weekdays, "2024-05-03 18:00:00", "2024-05-06 17:00:00"},
        {"daylight-saving gap", night, "2024-03-09 12:00:00", "2024-03-10 03:00:00"},
        {"once, ahead", once, "2024-05-01 11:59:59", "2024-05-01 12:00:00"},
        {"once, passed", once, "2024-05-01 12:00:00", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both the moment and the expected run are read as local times in the same zone, then
        // compared as instants.
        const auto next = row.schedule.nextRun(at(row.after), calendar);
        ASSERT_EQ(next.has_value(), row.next.has_value());
        if (next) {
            EXPECT_EQ(*next, at(*row.next));
        }
    }
}

TEST(Routine, ReadsItsJsonFormToleratingOnlyABadHotkey)
{
    using corvel::Json;
    const Json good =
        Json::parse(R"({"id":"5A1E0001-0000-4000-8000-000000000009","name":"Tidy","goal":"Tidy up.",
        "hotkey":{"mods":"controlOption","key":"A"}})");
    const auto routine = Routine::fromJson(good);
    ASSERT_TRUE(routine);
    // A missing trigger reads as empty text.
    EXPECT_EQ(routine->trigger, QString());
    ASSERT_TRUE(routine->hotkey);
    EXPECT_EQ(routine->hotkey->keyCode(), 0u);
    EXPECT_EQ(routine->hotkey->modifiers(), 0x1800u);
    // Writing the routine out and reading it back yields an equal routine.
    EXPECT_EQ(Routine::fromJson(routine->toJson()), routine);

    Json badKey = good;
    // An unknown modifier name drops only the hotkey; the routine itself still loads.
    badKey["hotkey"] = Json{{"mods", "hyper"}, {"key", "A"}};
    ASSERT_TRUE(Routine::fromJson(badKey));
    EXPECT_FALSE(Routine::fromJson(badKey)->hotkey);

    // This hotkey differs from the good one only in the key's case, and keyCode gives a false
    // value for it.
    EXPECT_FALSE((RoutineHotkey{RoutineHotkey::Mods::controlOption, QStringLiteral("a")}.keyCode()));

    // Each of these makes the whole routine unreadable: no goal, a goal that is not text, an id
    // that is not a UUID, or a trigger that is not text.
    for (const char* broken :
         {R"({"name":"Tidy"})", R"({"name":"Tidy","goal":3})", R"({"id":"nope","name":"Tidy","goal":"x"})",
          R"({"name":"T","goal":"x","trigger":1})"})
        EXPECT_FALSE(Routine::fromJson(Json::parse(broken))) << broken;
    // Without an id a routine gets a new one.
    EXPECT_FALSE(Routine::fromJson(Json::parse(R"({"name":"T","goal":"x"})"))->id.isNull());
}

// The computer agent carries the goals out on this desktop: they name its keys
// and apps, never the other desktop's.
TEST(Routine, TheStartingGoalsNameThisDesktopsKeysAndApps)
{
    for (const Routine& routine : Routine::templates()) {
        SCOPED_TRACE(routine.name.toStdString());
        for (const char* foreign : {"Command S", "Control Center", "Use Stacks", "Clean Up By", "Clock app", "Mac",
                                    "Finder", "Messages,"})
            EXPECT_FALSE(routine.goal.contains(QLatin1String(foreign))) << foreign;
    }
    // The second starting routine's goal names the save shortcut in this desktop's form.
    EXPECT_TRUE(Routine::templates()[1].goal.contains(QLatin1String("Ctrl+S")));
}

TEST(Schedule, ReadsItsJsonForm)
{
    using corvel::Json;
    Schedule schedule;
    schedule.id = QUuid::createUuid();
    schedule.routineID = QUuid::createUuid();
    schedule.kind = Schedule::Kind::weekdays;
    schedule.hour = 7;
    schedule.minute = 45;
    schedule.created = at("2024-05-01 08:00:00");
    schedule.lastFired = at("2024-05-02 07:45:00");
    // A full schedule, both dates included, survives toJson and fromJson unchanged.
    EXPECT_EQ(Schedule::fromJson(schedule.toJson()), schedule);
    Json unknown = schedule.toJson();
    unknown["kind"] = "hourly";
    // An unknown kind or a missing created date makes the whole schedule unreadable, unlike the
    // optional dates below.
    EXPECT_FALSE(Schedule::fromJson(unknown));
    Json missing = schedule.toJson();
    missing.erase("created");
    EXPECT_FALSE(Schedule::fromJson(missing));
    // Optional dates of another kind read as missing; the schedule stays.
    for (const Json& odd : {Json(7), Json("soon"), Json::object(), Json(nullptr)}) {
        SCOPED_TRACE(odd.dump());
        Json oddDates = schedule.toJson();
        oddDates["lastFired"] = odd;
        oddDates["onceDate"] = odd;
        const std::optional<Schedule> read = Schedule::fromJson(oddDates);
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->lastFired);
        EXPECT_FALSE(read->onceDate);
        EXPECT_EQ(read->created, schedule.created);
    }
}

} // namespace
