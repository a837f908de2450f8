/*
 * Checks the panel configuration types through their public behaviour: page keys, widget kinds and
 * sizes, and compact slots round-trip through their text forms. Widget sizes are fitted to what
 * each kind allows, and compact slots resolve into left and right wings against the live sources.
 * The whole config normalizes its tabs, widgets and priority, and edits its tabs and priority in
 * place. Expected lists are checked against the shared default tables such as allCorvelPages and
 * defaultCompactPriority.
 */
#include "Panel/CorvelConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using P = CorvelPage;
using S = CompactSource;

namespace {

// Wrapping the braced list in a function call keeps its commas from splitting the EXPECT_EQ
// macro's arguments.
std::vector<CorvelPage> pages(std::initializer_list<CorvelPage> list)
{
    return list;
}

} // namespace

TEST(CorvelPageKeys, RoundTripAndRejectOtherTexts)
{
    // Every page must survive key-then-parse; the streamed key names the page that failed.
    for (CorvelPage page : allCorvelPages)
        EXPECT_EQ(corvelPageFromKey(corvelPageKey(page)), page) << corvelPageKey(page);
    EXPECT_EQ(corvelPageKey(CorvelPage::system), "system");
    // Parsing is exact: empty text, different case, a trailing space, a number and an unknown word
    // all give no page.
    for (const char* text : {"", "Dashboard", "dashboard ", "0", "hub"})
        EXPECT_FALSE(corvelPageFromKey(text).has_value()) << text;
}

TEST(WidgetPlacementTest, FitsSizesToTheKind)
{
    struct Row {
        const char* name;
        WidgetKind kind;
        std::optional<WidgetSize> wanted;
        WidgetSize expected;
    };
    // A disallowed size is replaced by a kind-specific fallback rather than stepped down: music
    // large becomes small, but calendar small becomes large; with no wanted size, focus and notes
    // take medium.
    const Row rows[] = {
        {"music large is not allowed", WidgetKind::music, WidgetSize::large, WidgetSize::small},
        {"focus without size", WidgetKind::focus, std::nullopt, WidgetSize::medium},
        {"focus large allowed", WidgetKind::focus, WidgetSize::large, WidgetSize::large},
        {"calendar small is not allowed", WidgetKind::calendar, WidgetSize::small, WidgetSize::large},
        {"calendar medium allowed", WidgetKind::calendar, WidgetSize::medium, WidgetSize::medium},
        {"notes default", WidgetKind::notes, std::nullopt, WidgetSize::medium},
        {"shelf medium allowed", WidgetKind::shelf, WidgetSize::medium, WidgetSize::medium},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WidgetPlacement(row.kind, row.wanted).size, row.expected) << row.name;

    // The default size must be one the kind allows, so a placement built without a wanted size is
    // always accepted as is.
    for (WidgetKind kind : allWidgetKinds) {
        EXPECT_EQ(widgetKindFromRaw(rawValue(kind)), kind);
        EXPECT_TRUE(allowsSize(kind, defaultSize(kind))) << rawValue(kind);
    }
    EXPECT_EQ(widgetSizeFromRaw("medium"), WidgetSize::medium);
    // Size parsing is case-sensitive, like page keys.
    EXPECT_FALSE(widgetSizeFromRaw("Medium").has_value());
    EXPECT_FALSE(widgetKindFromRaw("clock").has_value());
}

TEST(CompactConfigTest, SlotsReadTheirTextForms)
{
    EXPECT_EQ(CompactSlot::fromRaw("auto"), CompactSlot::automatic());
    EXPECT_EQ(CompactSlot::fromRaw("none"), CompactSlot::none());
    EXPECT_EQ(CompactSlot::fromRaw("music"), CompactSlot::of(S::music));
    // Unknown text, a different case and empty text all fall back to automatic, not to none.
    EXPECT_EQ(CompactSlot::fromRaw("Music"), CompactSlot::automatic());
    EXPECT_EQ(CompactSlot::fromRaw(""), CompactSlot::automatic());
    for (S source : defaultCompactPriority)
        EXPECT_EQ(CompactSlot::fromRaw(CompactSlot::of(source).raw()), CompactSlot::of(source));
    EXPECT_EQ(CompactSlot::none().raw(), "none");
    EXPECT_EQ(CompactSlot::automatic().raw(), "auto");
}

TEST(CompactConfigTest, NormalizedKeepsFirstOccurrencesAndCompletes)
{
    // Worked example: the second app is dropped, keeping app and music in their first order, then
    // the missing sources are appended in default order: battery, event, agents, focus, timer. An
    // empty list yields the default priority unchanged.
    EXPECT_EQ(CompactConfig::normalized({S::app, S::music, S::app}),
              (std::vector<S>{S::app, S::music, S::battery, S::event, S::agents, S::focus, S::timer}));
    EXPECT_EQ(CompactConfig::normalized({}),
              (std::vector<S>(defaultCompactPriority.begin(), defaultCompactPriority.end())));
}

TEST(CompactConfigTest, ResolvesEachWing)
{
    struct Row {
        const char* name;
        CompactSlot left;
        CompactSlot right;
        std::vector<S> live;
        CompactSides expected;
    };
    // Automatic takes the first live source, so both automatic wings can show the same one; a
    // fixed slot shows its source only while it is live; none stays empty even when its other side
    // resolves.
    const Row rows[] = {
        {"nothing live", CompactSlot::automatic(), CompactSlot::automatic(), {}, {}},
        {"auto on both sides shares the first",
         CompactSlot::automatic(),
         CompactSlot::automatic(),
         {S::music, S::timer},
         {S::music, S::music}},
        {"fixed left, auto right",
         CompactSlot::of(S::timer),
         CompactSlot::automatic(),
         {S::music, S::timer},
         {S::timer, S::music}},
        {"fixed source not live",
         CompactSlot::of(S::focus),
         CompactSlot::automatic(),
         {S::music},
         {std::nullopt, S::music}},
        {"none stays empty",
         CompactSlot::none(),
         CompactSlot::of(S::music),
         {S::music},
         {std::nullopt, S::music}},
    };
    for (const Row& row : rows) {
        // A fresh config per row, so only the two slots differ from the defaults.
        CompactConfig compact;
        compact.left = row.left;
        compact.right = row.right;
        EXPECT_EQ(compact.resolve(row.live), row.expected) << row.name;
    }
}

TEST(CorvelConfigTest, DefaultLayout)
{
    const CorvelConfig config = CorvelConfig::defaultConfig();
    EXPECT_EQ(config.version, 2);
    EXPECT_EQ(config.tabs, pages({P::dashboard, P::plan, P::timer, P::notes, P::shelf, P::media}));
    EXPECT_EQ(config.widgets,
              (std::vector<WidgetPlacement>{WidgetPlacement(WidgetKind::calendar, WidgetSize::large),
                                            WidgetPlacement(WidgetKind::tasks, WidgetSize::large),
                                            WidgetPlacement(WidgetKind::focus, WidgetSize::medium),
                                            WidgetPlacement(WidgetKind::music, WidgetSize::small),
                                            WidgetPlacement(WidgetKind::agents, WidgetSize::small)}));
    EXPECT_EQ(config.compact.left, CompactSlot::automatic());
    EXPECT_EQ(config.compact.right, CompactSlot::automatic());
    // Hidden pages are those absent from the tabs; agents is not among them here.
    EXPECT_EQ(config.hiddenPages(), pages({P::apps, P::system}));
    EXPECT_DOUBLE_EQ(config.behavior.openDelay, 0.22);
    EXPECT_DOUBLE_EQ(config.behavior.closeDelay, 0.3);
}

TEST(CorvelConfigTest, NormalizeCleansTabsWidgetsAndPriority)
{
    CorvelConfig config;
    // Agents is dropped from tabs by normalize, although showTab accepts it as a tab.
    config.tabs = {P::agents, P::notes, P::notes, P::plan};
    WidgetPlacement tooBig(WidgetKind::music);
    tooBig.size = WidgetSize::large;
    // The music placement that comes second is dropped, and the first one, asked for large, is
    // refitted to small.
    config.widgets = {tooBig, WidgetPlacement(WidgetKind::music, WidgetSize::medium),
                      WidgetPlacement(WidgetKind::notes)};
    config.compact.priority = {S::timer, S::timer};
    config.compact.left = CompactSlot::none();
    config.version = 7;

    config.normalize();
    EXPECT_EQ(config.tabs, pages({P::notes, P::plan}));
    EXPECT_EQ(config.widgets,
              (std::vector<WidgetPlacement>{WidgetPlacement(WidgetKind::music, WidgetSize::small),
                                            WidgetPlacement(WidgetKind::notes)}));
    EXPECT_EQ(config.compact.priority,
              (std::vector<S>{S::timer, S::battery, S::event, S::agents, S::focus, S::music, S::app}));
    EXPECT_EQ(config.compact.left, CompactSlot::none());
    // Normalize keeps the compact slots and the version as they were.
    EXPECT_EQ(config.version, 7);

    // When cleaning leaves no tab, dashboard is put in so the tab list is never empty; an empty
    // widget list stays empty.
    config.tabs = {P::agents};
    config.widgets.clear();
    config.normalize();
    EXPECT_EQ(config.tabs, pages({P::dashboard}));
    EXPECT_TRUE(config.widgets.empty());
}

TEST(CorvelConfigTest, TabEdits)
{
    struct Row {
        const char* name;
        std::vector<P> tabs;
        // showTab's result is not checked; the comma makes those lambdas return true.
        std::function<bool(CorvelConfig&)> edit;
        bool answer;
        std::vector<P> expected;
    };
    // hideTab refuses the last tab and pages that are not tabs; showTab clamps the index into
    // range and moves an existing tab; nudgeTab refuses a move outside the list. Worked: plan at 1
    // nudged by 2 would land at 3 of 3 and fails; timer at 2 by -2 lands at 0.
    const Row rows[] = {
        {"hide the last tab",
         {P::notes},
         [](CorvelConfig& c) { return c.hideTab(P::notes); },
         false,
         {P::notes}},
        {"hide a page that is no tab",
         {P::notes, P::plan},
         [](CorvelConfig& c) { return c.hideTab(P::apps); },
         false,
         {P::notes, P::plan}},
        {"hide removes every occurrence",
         {P::notes, P::plan, P::notes},
         [](CorvelConfig& c) { return c.hideTab(P::notes); },
         true,
         {P::plan}},
        {"show at 99 appends",
         {P::notes, P::plan},
         [](CorvelConfig& c) { return c.showTab(P::apps, 99), true; },
         true,
         {P::notes, P::plan, P::apps}},
        {"show at -3 inserts at the front",
         {P::notes, P::plan},
         [](CorvelConfig& c) { return c.showTab(P::apps, -3), true; },
         true,
         {P::apps, P::notes, P::plan}},
        {"show without index appends",
         {P::notes, P::plan},
         [](CorvelConfig& c) { return c.showTab(P::apps), true; },
         true,
         {P::notes, P::plan, P::apps}},
        {"show an existing tab moves it",
         {P::notes, P::plan, P::timer},
         [](CorvelConfig& c) { return c.showTab(P::notes, 1), true; },
         true,
         {P::plan, P::notes, P::timer}},
        {"show accepts agents",
         {P::notes},
         [](CorvelConfig& c) { return c.showTab(P::agents, 0), true; },
         true,
         {P::agents, P::notes}},
        {"nudge the first tab back",
         {P::notes, P::plan},
         [](CorvelConfig& c) { return c.nudgeTab(P::notes, -1); },
         false,
         {P::notes, P::plan}},
        {"nudge the first of three by two",
         {P::notes, P::plan, P::timer},
         [](CorvelConfig& c) { return c.nudgeTab(P::notes, 2); },
         true,
         {P::plan, P::timer, P::notes}},
        {"nudge past the end",
         {P::notes, P::plan, P::timer},
         [](CorvelConfig& c) { return c.nudgeTab(P::plan, 2); },
         false,
         {P::notes, P::plan, P::timer}},
        {"nudge the last tab forward",
         {P::notes, P::plan, P::timer},
         [](CorvelConfig& c) { return c.nudgeTab(P::timer, -2); },
         true,
         {P::timer, P::notes, P::plan}},
        {"nudge a page that is no tab",
         {P::notes},
         [](CorvelConfig& c) { return c.nudgeTab(P::plan, 0); },
         false,
         {P::notes}},
    };
    for (const Row& row : rows) {
        CorvelConfig config;
        // Tabs are set directly, without normalize, so rows can hold duplicates.
        config.tabs = row.tabs;
        EXPECT_EQ(row.edit(config), row.answer) << row.name;
        EXPECT_EQ(config.tabs, row.expected) << row.name;
    }
}

TEST(CorvelConfigTest, PriorityNudgesAndHiddenPages)
{
    CorvelConfig config;
    // App is last of the seven default sources, at index 6, so -6 brings it to the front, a
    // further -1 fails, and +1 moves it to index 1.
    EXPECT_TRUE(config.nudgePriority(S::app, -6));
    EXPECT_EQ(config.compact.priority.front(), S::app);
    EXPECT_FALSE(config.nudgePriority(S::app, -1));
    EXPECT_TRUE(config.nudgePriority(S::app, 1));
    EXPECT_EQ(config.compact.priority[1], S::app);

    // Pages are listed in page order; neither system nor agents appears, since system is a tab and
    // agents was not hidden in the default case either.
    config.tabs = {P::system, P::agents};
    EXPECT_EQ(config.hiddenPages(),
              pages({P::dashboard, P::plan, P::timer, P::notes, P::shelf, P::media, P::apps}));
}
