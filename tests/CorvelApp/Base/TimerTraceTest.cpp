/*
 * Checks that TimerTrace, when enabled, tallies ticks by name. On each report() it passes the sink
 * one line listing the names alphabetically, or "none" for an empty interval, and then counts
 * afresh. Its reporter starts only at the first count, and a disabled trace counts and reports
 * nothing.
 */
#include "Base/TimerTrace.h"

#include <gtest/gtest.h>

namespace {

TEST(TimerTraceTest, ReportsSortedCountsAndStartsAfresh)
{
    QStringList lines;
    TimerTrace trace(true, [&](const QString& line) { lines << line; });
    EXPECT_FALSE(trace.reporterActive()) << "no reporter before the first tick";

    for (const char* name : {"usage", "dayclock", "controller-15", "usage", "calendar-sync", "usage"})
        trace.count(QString::fromLatin1(name));
    EXPECT_TRUE(trace.reporterActive());

    // Two reports in a row: nothing is counted between them, so the second line reads "none".
    trace.report();
    trace.report();
    trace.count(QStringLiteral("media"));
    trace.report();
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("TIMERS 30s calendar-sync=1 controller-15=1 dayclock=1 usage=3\n"),
                         QStringLiteral("TIMERS 30s none\n"),
                         QStringLiteral("TIMERS 30s media=1\n"),
                     }));
    EXPECT_TRUE(trace.reporterActive()) << "the reporter keeps running once started";
}

TEST(TimerTraceTest, OffCountsNothingAndStartsNoReporter)
{
    QStringList lines;
    TimerTrace trace(false, [&](const QString& line) { lines << line; });
    trace.count(QStringLiteral("usage"));
    EXPECT_TRUE(trace.counts().isEmpty());
    EXPECT_FALSE(trace.reporterActive());
    EXPECT_TRUE(lines.isEmpty());
}

} // namespace
