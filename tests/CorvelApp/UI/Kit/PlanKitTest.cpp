// The planner kit's rules: the time field's minutes and text on calendars
// with daylight saving, the duration text as views call it, and the two-way
// text access onto another object's value.
#include "UI/Kit/Plan/PlanKit.h"
#include "UI/Kit/Plan/Draft.h"
#include "UI/Kit/Plan/MinuteClock.h"
#include "UI/Kit/Plan/TextBinding.h"

#include "TestCalendars.h"

#include <QSignalSpy>
#include <QVariant>

#include "ValueBox.h"

#include <gtest/gtest.h>

namespace {

using corvel::SysTime;
using corvel::test::newYork;
using corvel::test::ValueBox;

// Builds a New York wall-clock moment at zero seconds. The result of date() is dereferenced, so
// every call here must name a time that the calendar resolves.
SysTime ny(int y, int m, int d, int hour = 0, int minute = 0)
{
    return *newYork().date({y, m, d, hour, minute, 0});
}

TEST(MinuteClock, DateOfMinutesIsTodayAtThatTime)
{
    struct Row {
        const char* name;
        SysTime now;
        int minutes;
        SysTime expected;
    };
    const SysTime friday = ny(2025, 3, 7, 15, 20);
    // The minutes count from local midnight, so 1110 is 18×60+30 and 425 is 7×60+5. For the
    // repeated hour, adding 90 real minutes to midnight reaches 1:30 before clocks fall back at
    // 2:00, which is the first 1:30. Values outside 0–1439 return `now` itself.
    const Row rows[] = {
        {"midnight", friday, 0, ny(2025, 3, 7, 0, 0)},
        {"last minute of the day", friday, 1439, ny(2025, 3, 7, 23, 59)},
        {"evening", friday, 1110, ny(2025, 3, 7, 18, 30)},
        {"before now is still today", friday, 425, ny(2025, 3, 7, 7, 5)},
        // 2:30 does not exist on 2025-03-09 in New York: the next existing time.
        {"daylight-saving gap", ny(2025, 3, 9, 12), 150, ny(2025, 3, 9, 3, 0)},
        // 1:30 happens twice on 2025-11-02: the first one (still daylight time).
        {"repeated hour", ny(2025, 11, 2, 12), 90, ny(2025, 11, 2) + std::chrono::minutes(90)},
        {"24:00 names no time", friday, 1440, friday},
        {"negative names no time", friday, -5, friday},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // date() takes the minutes, a moment whose local day it uses, and the zone to read that
        // day in.
        EXPECT_EQ(MinuteClock::date(row.minutes, row.now, newYork()), row.expected);
    }
}

TEST(MinuteClock, MinutesOfDate)
{
    // minutes() is the inverse: the wall-clock minutes since local midnight in the given zone. On
    // 7 March both zones are still on standard time, so 18:30 in New York is 23:30 UTC, which is
    // 00:30 the next day in Berlin, giving 30.
    EXPECT_EQ(MinuteClock::minutes(ny(2025, 3, 7, 18, 30), newYork()), 1110);
    EXPECT_EQ(MinuteClock::minutes(ny(2025, 3, 7), newYork()), 0);
    EXPECT_EQ(MinuteClock::minutes(ny(2025, 3, 7, 23, 59), newYork()), 1439);
    // The same moment is another wall-clock time in another zone.
    EXPECT_EQ(MinuteClock::minutes(ny(2025, 3, 7, 18, 30), corvel::test::berlin()), 30);
    // 1 June has no daylight-saving transition, so every minute of the day exists and the round
    // trip must return the input unchanged.
    for (int m : {0, 1, 59, 60, 425, 719, 720, 1110, 1439}) {
        SCOPED_TRACE(m);
        EXPECT_EQ(MinuteClock::minutes(MinuteClock::date(m, ny(2025, 6, 1, 9), newYork()), newYork()), m)
            << "a round trip on an ordinary day keeps the minutes";
    }
}

TEST(MinuteClock, TextFollowsTheLocale)
{
    const SysTime now = ny(2025, 3, 7, 9);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    struct Row {
        int minutes;
        const char* us;
        const char* uk;
    };
    const Row rows[] = {
        {0, "12:00\u202fAM", "00:00"}, {1439, "11:59\u202fPM", "23:59"}, {425, "7:05\u202fAM", "07:05"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.minutes);
        // Qt writes the US form with a narrow or a plain space, by its CLDR data.
        QString usText = MinuteClock::text(row.minutes, now, newYork(), us);
        usText.replace(QChar(0x202F), QLatin1Char(' '));
        EXPECT_EQ(usText, QString::fromUtf8(row.us).replace(QChar(0x202F), QLatin1Char(' ')));
        // The UK form is a zero-padded 24-hour clock, so 425 becomes "07:05" where the US form
        // gives "7:05 AM".
        EXPECT_EQ(MinuteClock::text(row.minutes, now, newYork(), uk), QString::fromUtf8(row.uk));
    }
    // In the gap the field shows the time that exists.
    EXPECT_EQ(MinuteClock::text(150, ny(2025, 3, 9, 12), newYork(), uk), QStringLiteral("03:00"));
}

TEST(MinuteClock, ParseTypedTimes)
{
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    struct Row {
        const char* typed;
        const QLocale* locale;
        std::optional<int> minutes;
    };
    // parse() trims spaces, takes 24-hour text in either locale and an AM/PM suffix even in the UK
    // locale ("7:05 PM" is 19×60+5 = 1145), and also takes a compact "0705" or a dot separator. It
    // gives nullopt for 24:00, minute 60, words, and empty or blank text.
    const Row rows[] = {
        {"07:05", &uk, 425},         {"7:05", &uk, 425},
        {" 18:30 ", &uk, 1110},      {"0:00", &uk, 0},
        {"23:59", &uk, 1439},        {"7:05 PM", &uk, 1145},
        {"12:00 AM", &us, 0},        {"7:05 AM", &us, 425},
        {"19:05", &us, 1145},        {"0705", &uk, 425},
        {"7.05", &uk, 425},          {"24:00", &uk, std::nullopt},
        {"7:60", &uk, std::nullopt}, {"seven", &uk, std::nullopt},
        {"", &uk, std::nullopt},     {"   ", &uk, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(MinuteClock::parse(QString::fromUtf8(row.typed), *row.locale), row.minutes);
    }
}

TEST(PlanFormatter, DurationsAsViewsSeeThem)
{
    struct Row {
        int minutes;
        const char* text;
    };
    // Hours and minutes with any zero part dropped, except that 0 gives "0m". There is no day
    // unit, so 1500 gives "25h", and a negative value under an hour keeps its sign on the minutes.
    const Row rows[] = {{0, "0m"},   {59, "59m"},    {60, "1h"},  {61, "1h 1m"}, {90, "1h 30m"},
                        {120, "2h"}, {125, "2h 5m"}, {-5, "-5m"}, {1500, "25h"}, {45, "45m"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.minutes);
        EXPECT_EQ(PlanFormatter::duration(row.minutes), QString::fromLatin1(row.text));
    }
}

TEST(TextBinding, ReadsAndWritesTheOwnersValue)
{
    auto box = std::make_unique<ValueBox>();
    box->setValue(QStringLiteral("draft"));
    // bind() hands back a QObject, which is cast to reach the TextBinding API. A second bind() on
    // the same owner must return the same pointer.
    auto* binding = qobject_cast<TextBinding*>(PlanKit::bind(box.get()));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(PlanKit::bind(box.get()), binding) << "one binding per owner";
    EXPECT_EQ(binding->text(), QStringLiteral("draft"));

    QSignalSpy told(binding, &TextBinding::textChanged);
    QSignalSpy valueTold(box.get(), &ValueBox::valueChanged);
    // One setText writes the owner once and emits textChanged once. Repeating the same text writes
    // nothing.
    binding->setText(QStringLiteral("draft 2"));
    EXPECT_EQ(box->value().toString(), QStringLiteral("draft 2"));
    EXPECT_EQ(valueTold.count(), 1);
    EXPECT_EQ(told.count(), 1);
    binding->setText(QStringLiteral("draft 2"));
    EXPECT_EQ(valueTold.count(), 1) << "the same text is no change";

    // A write made directly on the owner reaches the binding, which emits textChanged and reads
    // the new value.
    box->setValue(QStringLiteral("elsewhere"));
    EXPECT_EQ(told.count(), 2);
    EXPECT_EQ(binding->text(), QStringLiteral("elsewhere"));

    EXPECT_EQ(PlanKit::bind(nullptr), nullptr);
}

TEST(Draft, TellsOnlyChanges)
{
    // A default Draft holds a null QString. Clearing the text back to null after "Buy milk" still
    // counts as a change.
    Draft draft;
    QSignalSpy told(&draft, &Draft::textChanged);
    EXPECT_EQ(draft.text(), QString());
    draft.setText(QStringLiteral("Buy milk"));
    draft.setText(QStringLiteral("Buy milk"));
    EXPECT_EQ(told.count(), 1);
    draft.setText(QString());
    EXPECT_EQ(told.count(), 2);
}

TEST(TextBinding, OwnerGoneOrWithoutValue)
{
    TextBinding binding;
    {
        ValueBox box;
        box.setValue(QStringLiteral("x"));
        binding.setField(&box);
        EXPECT_EQ(binding.text(), QStringLiteral("x"));
        QSignalSpy told(&binding, &TextBinding::textChanged);
        // box ends here
        box.setValue(QStringLiteral("y"));
        EXPECT_EQ(told.count(), 1);
    }
    // Once the box is destroyed at the end of the block, the binding's field reads null and its
    // text reads empty, so the binding follows the owner's lifetime.
    EXPECT_EQ(binding.field(), nullptr);
    EXPECT_EQ(binding.text(), QString());
    binding.setText(QStringLiteral("lost"));
    QObject plain;
    // A plain QObject has no value to read or write, so setText on it leaves the text empty.
    binding.setField(&plain);
    binding.setText(QStringLiteral("nowhere"));
    EXPECT_EQ(binding.text(), QString()) << "an owner without a value holds no text";
}

} // namespace
