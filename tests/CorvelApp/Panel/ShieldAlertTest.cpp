// The banner of a block: its texts for a list on its schedule, the block-now
// switch and deep focus, strict lists, sites and apps, and what its actions do.
#include "Panel/ShieldAlert.h"

#include "Base/PanelColors.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// The make result is dereferenced without a check. Every time below is Berlin local time, and the
// subtitles print it in that zone, as in "until 17:00".
const corvel::Calendar berlin = *corvel::Calendar::make("Europe/Berlin", "en_US");

// Builds a ShieldEngine whose clock reads this Harness's now at each call, so a test moves time by
// assigning now.
struct Harness {
    // 10:00 lies inside Work's window, which ends at 1020 minutes, that is 17:00, as the expected
    // subtitles show.
    ShieldEngine::TimePoint now = *berlin.date({2024, 4, 1, 10, 0, 0}); // Monday 10:00
    std::unique_ptr<ShieldEngine> engine;
    // Shared with the engine through drivers, so the test and the engine see the same control.
    std::shared_ptr<DemoAppControl> control = std::make_shared<DemoAppControl>();

    explicit Harness(ShieldBook book)
    {
        ShieldEngine::Drivers drivers;
        drivers.control = control;
        ShieldEngine::Setup setup;
        setup.initial = std::move(book);
        setup.clock = [this] { return now; };
        setup.calendar = berlin;
        engine = std::make_unique<ShieldEngine>(std::move(drivers), std::move(setup));
    }
};

// A rule named Work that blocks Notes in a daily window; strict decides whether an "Open anyway"
// choice is offered.
ShieldRule work(bool strict = false)
{
    ShieldRule rule;
    rule.name = QStringLiteral("Work");
    rule.apps = {QStringLiteral("org.gnome.Notes")};
    rule.schedule = ShieldSchedule{{2, 3, 4, 5, 6}, 540, 1020};
    rule.strict = strict;
    return rule;
}

ShieldBlock appBlock(const ShieldRule& rule, ShieldBlock::Reason reason)
{
    return ShieldBlock{ShieldApp{12, QStringLiteral("org.gnome.Notes"), QStringLiteral("Notes"), true, 0}, rule, reason};
}

// The rule is stored in the SiteBlock as well as in the ShieldBlock.
ShieldBlock siteBlock(const ShieldRule& rule, ShieldBlock::Reason reason)
{
    return ShieldBlock{SiteBlock{QStringLiteral("chromium"), QStringLiteral("Chromium"), QStringLiteral("reddit.com"),
                                 QStringLiteral("https://www.reddit.com/r/cpp"), rule},
                       rule, reason};
}

// Gathers the action titles in order, so that a row can compare its buttons as one list.
QStringList titles(const CorvelAlert& alert)
{
    QStringList out;
    for (const AlertAction& action : alert.actions)
        out.push_back(action.title);
    return out;
}

} // namespace

TEST(ShieldAlert, TextsOfEachKindOfBlock)
{
    // The same apps under another name and with no schedule, so its subtitle can give no end time.
    ShieldRule deepList = work();
    deepList.name = QStringLiteral("Distractions");
    deepList.schedule.reset();
    struct Row {
        const char* why;
        ShieldBlock block;
        // The time shown for a deep block: 754.2 s is 12 min 34.2 s, printed as 12:35, so part
        // seconds round up. 3601 s prints as 1:00:01, and nullopt gives the growing-tree text with
        // the tag Focus.
        std::optional<double> secondsLeft;
        bool blockNow;
        const char* title;
        const char* subtitle;
        const char* tag;
        QStringList actions;
    } rows[] = {
        {"a list on its schedule says until when", appBlock(work(), ShieldBlock::Reason::schedule), 300, false,
         "Notes is blocked right now", "Work is on until 17:00.", "Blocked",
         {QStringLiteral("OK"), QStringLiteral("Open for 5 min")}},
        {"a list without a schedule, by block-now", appBlock(deepList, ShieldBlock::Reason::schedule), std::nullopt,
         true, "Notes is blocked right now", "Distractions is on.", "Blocked",
         {QStringLiteral("OK"), QStringLiteral("Open for 5 min")}},
        {"a site in a deep session", siteBlock(deepList, ShieldBlock::Reason::deep), 754.2, false,
         "reddit.com is blocked while you focus", "12:35 left on your tree. Opening it ends the session.", "12:35",
         {QStringLiteral("Keep focusing"), QStringLiteral("Open anyway")}},
        {"a stopwatch session", siteBlock(deepList, ShieldBlock::Reason::deep), std::nullopt, false,
         "reddit.com is blocked while you focus", "Your tree is growing. Opening it ends the session.", "Focus",
         {QStringLiteral("Keep focusing"), QStringLiteral("Open anyway")}},
        {"a strict list", appBlock(work(true), ShieldBlock::Reason::deep), 3601, false,
         "Notes is blocked while you focus", "1:00:01 left on your tree. Stay with it.", "1:00:01",
         {QStringLiteral("Keep focusing")}},
    };
    // Each row gets a fresh book holding only its own rule and block-now flag, so no row changes
    // another.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ShieldBook book;
        book.rules = {row.block.rule};
        book.prefs.blockNow = row.blockNow;
        Harness h(book);
        const CorvelAlert alert = ShieldAlert::make(*h.engine, row.block, row.secondsLeft);
        EXPECT_EQ(alert.kind, CorvelAlert::Kind::shield);
        EXPECT_EQ(alert.title, QString::fromUtf8(row.title));
        EXPECT_EQ(alert.subtitle, QString::fromUtf8(row.subtitle));
        EXPECT_EQ(alert.tag, QString::fromUtf8(row.tag));
        EXPECT_EQ(titles(alert), row.actions);
        EXPECT_EQ(alert.tint, PanelColors::plum());
        // Dwell, ttl and both flags are the same for every kind of block.
        EXPECT_EQ(alert.dwell, 8);
        EXPECT_EQ(alert.ttl, 600);
        EXPECT_FALSE(alert.sticky);
        EXPECT_FALSE(alert.ignoresFocusHold);
        // Two alerts for the same block share a key, so a repeated block can be recognised as a
        // duplicate.
        EXPECT_EQ(alert.dedupeKey, QStringLiteral("shield:") + row.block.key());
        // An app block shows the app's icon, and a site block shows a globe.
        EXPECT_EQ(alert.glyph, std::holds_alternative<ShieldApp>(row.block.target)
                                   ? AlertGlyph::app(QStringLiteral("org.gnome.Notes"))
                                   : AlertGlyph::symbol(QStringLiteral("globe")));
    }
}

TEST(ShieldAlert, SaysUntilOnlyWhenTheEndIsKnown)
{
    // The deep list has a schedule of its own, but block-now holds it on: its
    // schedule's end is not when the block ends.
    ShieldRule rule = work();
    ShieldBook book;
    book.rules = {rule};
    // This makes Work the deep list and holds it on through block-now.
    book.prefs.deepRuleID = rule.id;
    book.prefs.blockNow = true;
    Harness h(book);
    const ShieldBlock block = appBlock(rule, ShieldBlock::Reason::schedule);
    EXPECT_EQ(ShieldAlert::make(*h.engine, block, std::nullopt).subtitle, QStringLiteral("Work is on."));

    // Outside its window, a scheduled list applies only through block-now: no end either.
    h.engine->setBlockNow(false);
    // At 20:00 Work is outside its window.
    h.now = *berlin.date({2024, 4, 1, 20, 0, 0});
    EXPECT_EQ(ShieldAlert::make(*h.engine, block, std::nullopt).subtitle, QStringLiteral("Work is on."));
    // At 16:00 the window applies on its own, so its end at 17:00 is the block's end.
    h.now = *berlin.date({2024, 4, 1, 16, 0, 0});
    EXPECT_EQ(ShieldAlert::make(*h.engine, block, std::nullopt).subtitle, QStringLiteral("Work is on until 17:00."));
}

// The alert's actions reach the engine only while it exists.
TEST(ShieldAlert, ActionsOpenAnywayThroughTheEngine)
{
    ShieldRule rule = work();
    ShieldBook book;
    book.rules = {rule};
    Harness h(book);
    CorvelAlert alert = ShieldAlert::make(*h.engine, appBlock(rule, ShieldBlock::Reason::schedule), std::nullopt);
    alert.actions[0].run(); // "OK" does nothing of its own
    EXPECT_FALSE(h.engine->isAllowed(QStringLiteral("org.gnome.Notes")));
    // The second action, "Open for 5 min", lets Notes through for the moment.
    alert.actions[1].run();
    EXPECT_TRUE(h.engine->isAllowed(QStringLiteral("org.gnome.Notes")));
    // Destroying the engine here checks that an alert which outlives it can still run its actions
    // without touching it.
    h.engine.reset();
    alert.actions[1].run(); // the engine is gone: nothing happens
}
