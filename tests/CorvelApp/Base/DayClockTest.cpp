/*
 * Checks DayClock, which keeps the current local day as a "YYYY-MM-DD" key and reports, through
 * armedInterval(), the wait until one second after the next local midnight. The clock reads the
 * time and the calendar through callbacks. The fixture therefore moves its own now and calendar
 * fields, then drives recheck(), simulate() or the demo clock and session events, and watches
 * dayChanged with a QSignalSpy. The nextMidnight rows cover days of 23 and 25 hours and days whose
 * midnight falls in a gap, each written as epoch seconds.
 */
#include "Base/DayClock.h"
#include "Base/TimerTrace.h"
#include "Platform/ClockEvents.h"
#include "Platform/SessionEvents.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono;
using corvel::Calendar;
using corvel::SysTime;

namespace {

// Epoch seconds to a SysTime, so each row's local-time comment can be checked against one number.
SysTime at(std::int64_t epochSeconds)
{
    return SysTime(seconds(epochSeconds));
}

// A calendar for an IANA zone name. A name the platform lacks records a failure but falls back to
// the current calendar, so the remaining checks still run.
Calendar zone(const char* id)
{
    auto calendar = Calendar::make(id, "en_US");
    EXPECT_TRUE(calendar.has_value()) << id;
    return calendar.value_or(Calendar::current());
}

TEST(DayClockNextMidnight, LandsOneSecondAfterTheNextLocalMidnight)
{
    struct Row {
        const char* name;
        const char* zone;
        std::int64_t after;
        std::int64_t expected;
    };
    // Each expected value is one second past local midnight. In the ordinary row, 1711796400 + 12
    // h + 1 s = 1711839601. The result lies strictly after the given instant, so the row starting
    // at 1711839601 moves a whole 23-hour day on, to 1711922401.
    const Row rows[] = {
        {"ordinary day", "Europe/Berlin", 1711796400 /* 2024-03-30 12:00 +01 */,
         1711839601 /* 03-31 00:00:01 +01 */},
        {"23-hour day (spring forward at 02:00)", "Europe/Berlin", 1711879200 /* 03-31 12:00 +02 */,
         1711922401 /* 04-01 00:00:01 +02 */},
        {"25-hour day (fall back at 03:00)", "Europe/Berlin", 1730026800 /* 10-27 12:00 +01 */,
         1730070001 /* 10-28 00:00:01 +01 */},
        {"exactly on the second after midnight", "Europe/Berlin", 1711839601, 1711922401},
        // Chile moves its clocks at midnight: 2022-09-11 has no 00:00 and begins at 01:00.
        {"next day begins at the end of a gap", "America/Santiago", 1662825600 /* 09-10 12:00 -04 */,
         1662868801 /* 09-11 01:00:01 -03 */},
        // Regression: a day that begins at 01:00 must still end at the next 00:00, not at 01:00.
        {"day that began at the end of a gap", "America/Santiago", 1662908400 /* 09-11 12:00 -03 */,
         1662951601 /* 09-12 00:00:01 -03 */},
        {"hour before midnight repeats", "America/Santiago", 1648911600 /* 04-02 12:00 -03 */,
         1648958401 /* 04-03 00:00:01 -04 */},
    };
    for (const Row& row : rows) {
        const auto next = DayClock::nextMidnight(at(row.after), zone(row.zone));
        ASSERT_TRUE(next.has_value()) << row.name;
        EXPECT_EQ(duration_cast<seconds>(next->time_since_epoch()).count(), row.expected) << row.name;
    }
}

// Both callbacks capture this, so a test may change now or calendar after make() and the clock
// uses the new values at its next check.
struct Fixture : ::testing::Test {
    SysTime now = at(1711839598); // 2024-03-30 23:59:58 in Berlin, before the spring-forward day
    Calendar calendar = zone("Europe/Berlin");
    DemoClockEvents clockEvents;
    DemoSessionEvents session;

    std::unique_ptr<DayClock> make()
    {
        return std::make_unique<DayClock>([this] { return now; }, [this] { return calendar; }, clockEvents,
                                          session);
    }
};

using DayClockTest = Fixture;

TEST_F(DayClockTest, PassingMidnightPublishesOnceAndArmsForTheNextMidnight)
{
    auto clock = make();
    QSignalSpy spy(clock.get(), &DayClock::dayChanged);
    EXPECT_EQ(clock->day(), QStringLiteral("2024-03-30"));
    // From 23:59:58 it is 3 s to 00:00:01 on March 31.
    EXPECT_EQ(clock->armedInterval(), milliseconds(3000));

    // What the midnight timer does when it fires.
    now = at(1711839601);
    clock->recheck();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("2024-03-31"));
    // From 00:00:01 +01 to 00:00:01 +02 on April 1 is 82,800 s, one hour short of a day.
    EXPECT_EQ(clock->armedInterval(), hours(23)) << "the spring-forward day is 23 hours long";

    clock->recheck();
    EXPECT_EQ(spy.count(), 1) << "an unchanged day publishes nothing";
    EXPECT_EQ(clock->armedInterval(), hours(23));
}

TEST_F(DayClockTest, ClockStandingOnMidnightBelongsToTheNewDay)
{
    now = at(1711839600); // 2024-03-31 00:00:00 +01, the first moment of the 23-hour day
    auto clock = make();
    EXPECT_EQ(clock->day(), QStringLiteral("2024-03-31"));
    // Midnight itself counts as the new day, so the target is the following 00:00:01, 82,801 s
    // away.
    EXPECT_EQ(clock->armedInterval(), hours(23) + seconds(1));
}

TEST_F(DayClockTest, TimeZoneChangeRechecksAndRearms)
{
    now = at(1718055000); // 2024-06-10 23:30 in Berlin
    auto clock = make();
    QSignalSpy spy(clock.get(), &DayClock::dayChanged);
    EXPECT_EQ(clock->armedInterval(), minutes(30) + seconds(1));

    // New York: 17:30 on the same date. Nothing to publish, but midnight moved.
    calendar = zone("America/New_York");
    clockEvents.changeTimeZone();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(clock->day(), QStringLiteral("2024-06-10"));
    // 17:30 in New York leaves 6 h 30 min to midnight, plus the usual second.
    EXPECT_EQ(clock->armedInterval(), hours(6) + minutes(30) + seconds(1));

    // Tokyo: 06:30 on the next date, at once.
    calendar = zone("Asia/Tokyo");
    clockEvents.changeTimeZone();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(clock->day(), QStringLiteral("2024-06-11"));
    EXPECT_EQ(clock->armedInterval(), hours(17) + minutes(30) + seconds(1));
}

TEST_F(DayClockTest, ClockChangesAndWakeRecheckButSleepDoesNot)
{
    auto clock = make();
    QSignalSpy spy(clock.get(), &DayClock::dayChanged);

    // Asleep across midnight: the timer's firing is late, the wake catches up.
    now = at(1711839598) + hours(8);
    // Going to sleep triggers no check, even though now is already past midnight.
    session.setAsleep(true);
    EXPECT_EQ(spy.count(), 0);
    session.setAsleep(false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(clock->day(), QStringLiteral("2024-03-31"));

    // The clock is set back by hand.
    now = at(1711796400);
    // A day that moves backwards is published too, and the clock rearms for 12 h + 1 s.
    clockEvents.changeClock();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(clock->day(), QStringLiteral("2024-03-30"));
    EXPECT_EQ(clock->armedInterval(), hours(12) + seconds(1));
}

TEST_F(DayClockTest, SimulatedDaysCompound)
{
    now = at(1711796400); // 2024-03-30 12:00 +01
    auto clock = make();
    QSignalSpy spy(clock.get(), &DayClock::dayChanged);
    clock->simulate(1);
    clock->simulate(1);
    EXPECT_EQ(spy.count(), 2);
    // 2 x 86,400 s across the lost hour: 2024-04-01 13:00 +02, still April 1.
    EXPECT_EQ(clock->day(), QStringLiteral("2024-04-01"));
    // The underlying clock moves on 24 h, to March 31 13:00 +02; the two-day shift is added on
    // top, giving April 2.
    now = at(1711796400) + hours(24);
    clock->recheck();
    EXPECT_EQ(clock->day(), QStringLiteral("2024-04-02")) << "the shift stays on top of the underlying clock";
}

TEST(DayClockKey, PadsMonthAndDay)
{
    EXPECT_EQ(DayClock::dayKey(at(1707091200) /* 2024-02-05 00:00 UTC */, zone("UTC")),
              QStringLiteral("2024-02-05"));
    // The same instant is 16:00 the day before in Los Angeles (UTC-8), so the key follows the
    // calendar's zone.
    EXPECT_EQ(DayClock::dayKey(at(1707091200), zone("America/Los_Angeles")), QStringLiteral("2024-02-04"));
}

} // namespace
