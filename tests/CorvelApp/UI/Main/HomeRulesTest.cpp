// The Home page's rules as tables, the legal texts' shape, and the hold that
// keeps erased folders from being written again.
#include "TempDir.h"

#include "Modules/Integrations/IntegrationsState.h"
#include "Modules/Usage/UsageLedger.h"
#include "UI/Main/Account/AccountModel.h"
#include "UI/Main/Window/MainContext.h"

#include "UI/Main/Account/LegalText.h"
#include "UI/Main/Home/HomeRules.h"
#include <CorvelCore/Calendar.h>

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/PrivateFiles.h>
#include <CorvelCore/WriteHold.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Morning runs from 5 to 11 and afternoon from 12 to 17; evening covers 18 through 4, midnight
// included.
TEST(HomeRules, GreetingByHourAndFirstName)
{
    struct Row {
        int hour;
        std::optional<QString> name;
        const char* expected;
    };
    const Row rows[] = {
        {4, std::nullopt, "Good evening"},
        {5, std::nullopt, "Good morning"},
        {11, std::nullopt, "Good morning"},
        {12, std::nullopt, "Good afternoon"},
        {17, std::nullopt, "Good afternoon"},
        {18, std::nullopt, "Good evening"},
        {0, std::nullopt, "Good evening"},
        {9, QStringLiteral("  Ada   Lovelace"), "Good morning, Ada"},
        {9, QStringLiteral("\tGrace\t"), "Good morning, Grace"},
        {9, QStringLiteral("   "), "Good morning"},
        {9, QString(), "Good morning"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hour);
        // firstName trims the name and keeps its first word. A blank or null name leaves the
        // greeting without one.
        EXPECT_EQ(HomeRules::greeting(row.hour, HomeRules::firstName(row.name)).toStdString(), row.expected);
    }
}

TEST(HomeRules, OverdueDependsOnWhetherTheItemHasATime)
{
    // Any whole-day instant serves as the start of today; the times below are offsets from it.
    const HomeRules::Time startOfToday{std::chrono::hours(24 * 20000)};
    const HomeRules::Time now = startOfToday + 10h;
    // A day without a time is overdue only before today starts. A timed item is overdue once its
    // time has passed. An item with no date is never overdue.
    EXPECT_TRUE(HomeRules::overdue(startOfToday - 24h, false, now, startOfToday)) << "yesterday, no time";
    EXPECT_FALSE(HomeRules::overdue(startOfToday, false, now, startOfToday)) << "today, no time";
    EXPECT_TRUE(HomeRules::overdue(startOfToday + 9h, true, now, startOfToday)) << "09:00 at 10:00";
    EXPECT_FALSE(HomeRules::overdue(startOfToday + 11h, true, now, startOfToday));
    EXPECT_FALSE(HomeRules::overdue(std::nullopt, false, now, startOfToday));
}

TEST(HomeRules, FocusLineAndBar)
{
    // "session" is singular only for 1.
    EXPECT_EQ(HomeRules::focusLine(120, 1).toStdString(), "of 120m goal, 1 session");
    EXPECT_EQ(HomeRules::focusLine(120, 0).toStdString(), "of 120m goal, 0 sessions");
    EXPECT_EQ(HomeRules::focusLine(90, 2).toStdString(), "of 90m goal, 2 sessions");
    EXPECT_DOUBLE_EQ(HomeRules::focusFraction(30, 120), 0.25);
    // The fraction is capped at 1 when focus passes the goal.
    EXPECT_DOUBLE_EQ(HomeRules::focusFraction(150, 120), 1.0);
    EXPECT_DOUBLE_EQ(HomeRules::focusFraction(3, 0), 1.0) << "a goal below 1 counts as 1";
}

TEST(HomeRules, AgentsSentences)
{
    // Waiting agents come before working ones, and idle agents are reported only when none are
    // waiting or working.
    EXPECT_EQ(HomeRules::agentsSummary(0, 0, 2).toStdString(), "2 idle");
    EXPECT_EQ(HomeRules::agentsSummary(3, 0, 5).toStdString(), "3 working");
    EXPECT_EQ(HomeRules::agentsSummary(0, 1, 1).toStdString(), "1 waiting for you");
    EXPECT_EQ(HomeRules::agentsSummary(1, 2, 3).toStdString(), "2 waiting for you, 1 working");
    EXPECT_EQ(HomeRules::toolsLine(1, 4, 6).toStdString(), "1 of 4 hook-ready tools connected, 6 found.");
    // With nothing found, the line reads as a sentence of its own instead of zero counts.
    EXPECT_EQ(HomeRules::toolsLine(0, 0, 0).toStdString(), "No coding agents found on this computer yet.");
}

TEST(HomeRules, TheTipRotatesDailyAndRestartsEachYear)
{
    EXPECT_EQ(HomeRules::tips().size(), 6);
    // The index is (day of year − 1) mod 6: day 7 gives 0, and day 366 gives 365 mod 6 = 5. No day
    // gives 0.
    const std::pair<std::optional<int>, int> rows[] = {{1, 0}, {6, 5}, {7, 0}, {366, 5}, {std::nullopt, 0}};
    for (const auto& [day, index] : rows)
        EXPECT_EQ(HomeRules::tipIndex(day), index);
}

TEST(AccountRules, ReadOnlyLineAndUsageFigures)
{
    // Empty parts are dropped along with their middle-dot separators.
    EXPECT_EQ(AccountModel::readOnlyLine({}, {}).toStdString(), "Read only");
    EXPECT_EQ(AccountModel::readOnlyLine(QStringLiteral("a@b.c"), QStringLiteral("3 unread")).toStdString(),
              "Read only \u00b7 a@b.c \u00b7 3 unread");
    const corvel::Calendar calendar = corvel::Calendar::current();
    const auto now = std::chrono::system_clock::now();
    UsageLedger empty;
    QVariantMap figures = AccountModel::usageFigures(empty, now, calendar);
    EXPECT_EQ(figures.value(QStringLiteral("today")).toString().toStdString(), "0m");
    EXPECT_EQ(figures.value(QStringLiteral("allTime")).toString().toStdString(), "0m");
    EXPECT_EQ(figures.value(QStringLiteral("caption")).toString().toStdString(),
              "Corvel open: 0m today, 0m this week. Counted on this computer only, while you are at it.");
    UsageLedger some;
    // 59 seconds of use shows as "<1m", not "0m".
    some.record(now - 59s, now, true, false, calendar);
    figures = AccountModel::usageFigures(some, now, calendar);
    EXPECT_EQ(figures.value(QStringLiteral("today")).toString().toStdString(), "<1m");
}

TEST(LegalText, ElevenNoticeAndSixTermsSectionsWithUniqueTitles)
{
    ASSERT_EQ(LegalText::privacy().size(), 11);
    ASSERT_EQ(LegalText::terms().size(), 6);
    EXPECT_EQ(LegalText::privacy().front().title.toStdString(), "Who we are");
    EXPECT_EQ(LegalText::privacy().back().title.toStdString(), "Changes");
    EXPECT_EQ(LegalText::terms().back().title.toStdString(), "Contact");
    for (const auto* list : {&LegalText::privacy(), &LegalText::terms()}) {
        QStringList titles;
        for (const LegalText::Section& section : *list) {
            EXPECT_FALSE(section.body.isEmpty());
            titles << section.title;
        }
        // Removing duplicates leaves the count unchanged only when every title is unique.
        titles.removeDuplicates();
        EXPECT_EQ(titles.size(), list->size());
    }
    // The contact and the date are one value each.
    EXPECT_TRUE(LegalText::privacy()[0].body.contains(LegalText::contactMail));
    EXPECT_TRUE(LegalText::privacy()[8].body.contains(LegalText::contactMail));
    EXPECT_TRUE(LegalText::terms()[5].body.contains(LegalText::contactPhone));
    EXPECT_TRUE(LegalText::privacy()[10].body.endsWith(LegalText::lastUpdated));
    EXPECT_TRUE(LegalText::terms()[5].body.endsWith(LegalText::lastUpdated));
}

TEST(WriteHold, AHeldFolderIsNeitherMadeNorWrittenAgain)
{
    corvel::test::TempDir dir;
    const auto held = dir.path() / "erased";
    const auto other = dir.path() / "kept";
    // The folder named here is held before anything exists on disk.
    corvel::WriteHold::holdUnder({held});
    // Making a folder under the hold fails, and nothing is created, not even the held folder
    // itself.
    EXPECT_EQ(corvel::PrivateFiles::makeFolder(held / "sub"), std::errc::read_only_file_system);
    EXPECT_FALSE(std::filesystem::exists(held));
    EXPECT_EQ(corvel::PrivateFiles::makeFolder(other), std::error_code());
    EXPECT_EQ(corvel::AtomicFile::write(other / "a.json", "{}"), std::error_code());
    // Created directly here, outside the hold's checks. Writing and creating files inside it must
    // still fail.
    std::filesystem::create_directory(held);
    EXPECT_EQ(corvel::AtomicFile::write(held / "a.json", "{}"), std::errc::read_only_file_system);
    EXPECT_EQ(corvel::AtomicFile::create(held / "b.json", "{}", 0600), std::errc::read_only_file_system);
    // Only checks that the error is not EROFS, so any other outcome for the unheld sibling passes.
    EXPECT_EQ(corvel::AtomicFile::write(dir.path() / "erased-not" / "x", "{}").value() == EROFS, false)
        << "a sibling with the same prefix is not held";
    // Neither refused call left anything inside the held folder.
    EXPECT_TRUE(std::filesystem::is_empty(held));
}

} // namespace
