/*
 * Checks the pure decision functions of ControllerRules and the parser in TriggerScript against
 * tables of inputs and expected outputs, with no window or event loop involved. Most tests loop
 * over a Row array and use SCOPED_TRACE, so a failing row names itself. The cases cover the hot
 * and bubble rectangles, which shown kinds count as panel time, right-click and pointer targeting,
 * resting animations, swipe thresholds, the drop zone, low-battery warnings, folder banners,
 * once-a-day marks, layout switches and trigger entries. All geometry cases share the one notch
 * built by notch().
 */
#include "Panel/ControllerRules.h"
#include "Panel/TriggerScript.h"

#include <gtest/gtest.h>

using namespace ControllerRules;
using ShownKind = Presentation::Kind;

namespace {

// Builds the notch every geometry case uses: 200 by 32, centred at x 756, with its top edge at y
// 982. The expected rectangles below are written as offsets from these numbers.
NotchGeometry notch()
{
    NotchGeometry g;
    g.hasNotch = true;
    g.notchSize = QSizeF(200, 32);
    g.centerX = 756;
    g.topY = 982;
    return g;
}

} // namespace

TEST(ControllerRules, HotRectangleHangsFromTheTopAroundTheBody)
{
    CorvelLayout body;
    body.width = 300;
    body.height = 32;
    body.shoulder = 8;
    // Resting: the 300 body plus two 8-point shoulders is 316, and 20 more gives 336, centred on
    // 756 so x starts at 588. The height runs from topY - 38 to topY + 4, 42 in all.
    const QRectF resting = hotRect(notch(), body, true);
    EXPECT_EQ(resting, QRectF(756 - 168, 982 - 38, 336, 42)) << "316 + 20 wide, 32 + 6 high, 4 above the top";
    // Open adds 4 more on each side, so 344 wide, and starts at topY - 48 instead of topY - 38,
    // still ending at topY + 4.
    const QRectF open = hotRect(notch(), body, false);
    EXPECT_EQ(open, QRectF(756 - 172, 982 - 48, 344, 52));
    // 984 is 2 past topY, inside the 4-point overhang.
    EXPECT_TRUE(open.contains(QPointF(756, 984))) << "reaches above the top edge";

    // The second rectangle is placed from the first's left and bottom edges and grown by 4 on
    // every side: x = 456 + 460 - 4, y = 462 + 520 - (1.5 + 29) - 4, and 29 + 8 = 37 square.
    EXPECT_EQ(bubbleRect(QRectF(456, 462, 600, 520), QRectF(460, 1.5, 29, 29)),
              QRectF(456 + 460 - 4, 462 + 520 - 30.5 - 4, 37, 37));

    // Of these three cases, only a panel that is not resting with the second argument true takes
    // the mouse.
    EXPECT_TRUE(ignoresMouse(true, true)) << "a resting panel never takes the mouse";
    EXPECT_FALSE(ignoresMouse(false, true));
    EXPECT_TRUE(ignoresMouse(false, false));
}

TEST(ControllerRules, PanelTimeIsTheOpenedActivityAlertsAndPages)
{
    struct Row {
        ShownKind kind;
        bool counts;
    };
    // The palette, the voice view and the sign-in view once counted as panel time.
    const Row rows[] = {{ShownKind::compact, false}, {ShownKind::idle, false},  {ShownKind::activity, true},
                        {ShownKind::alert, true},    {ShownKind::hub, true},    {ShownKind::command, false},
                        {ShownKind::voice, false},   {ShownKind::signIn, false}};
    // Of the eight kinds, only activity, alert and hub count.
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.kind));
        EXPECT_EQ(countsAsPanelTime(row.kind), row.counts);
    }
}

TEST(ControllerRules, TheRightClickMenuIsForPressesThePanelLetsThrough)
{
    struct Row {
        const char* name;
        bool pinned, inside, panelTakesPress, opens;
    };
    // Only an unpinned press inside a panel that does not take the press itself opens the menu.
    // Each other row breaks one of those three conditions.
    const Row rows[] = {
        {"on the resting panel", false, true, false, true},
        // Regression: a right click on a clipboard row of the open panel got
        // this menu instead of the row's own.
        {"on the open panel, which receives it", false, true, true, false},
        {"beside the panel", false, false, false, false},
        {"pinned", true, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(opensPanelMenu(row.pinned, row.inside, row.panelTakesPress), row.opens);
    }
}

TEST(ControllerRules, WhatAnActivityOpens)
{
    const WingSides both{CompactActivity::media(), CompactActivity::timer()};
    const WingSides rightOnly{std::nullopt, CompactActivity::timer()};
    // The third argument is the dividing x: a pointer left of 756 picks the left side, and exactly
    // 756 already picks the right.
    EXPECT_EQ(activityUnderPointer(both, 700, 756), CompactActivity::media());
    EXPECT_EQ(activityUnderPointer(both, 756, 756), CompactActivity::timer()) << "the centre counts as right";
    // With the left side empty, a pointer on the left still gets the right side's activity; with
    // both sides empty there is nothing.
    EXPECT_EQ(activityUnderPointer(rightOnly, 10, 756), CompactActivity::timer()) << "the other side's when empty";
    EXPECT_EQ(activityUnderPointer(WingSides{}, 10, 756), std::nullopt);

    struct Row {
        const char* name;
        std::optional<CompactActivity> activity;
        OpenTarget open;
        std::optional<CorvelPage> press;
    };
    const RunningApp app{7, std::nullopt, QStringLiteral("Files"), {}, true};
    // Meeting, agent, focus and media open in place on a long press or dwell, yet a short press
    // takes each to a page. Timer, app, audio, charging and privacy open the same page either way.
    // No activity gives OpenPage with no page and no press page.
    const Row rows[] = {
        {"nothing", std::nullopt, OpenPage{std::nullopt}, std::nullopt},
        {"meeting", CompactActivity::meeting(), OpenInPlace{CompactActivity::meeting()}, CorvelPage::dashboard},
        {"agent", CompactActivity::agent(), OpenInPlace{CompactActivity::agent()}, CorvelPage::agents},
        {"focus", CompactActivity::focus(), OpenInPlace{CompactActivity::focus()}, CorvelPage::timer},
        {"media", CompactActivity::media(), OpenInPlace{CompactActivity::media()}, CorvelPage::media},
        {"timer", CompactActivity::timer(), OpenPage{CorvelPage::timer}, CorvelPage::timer},
        {"app", CompactActivity::app(app), OpenPage{CorvelPage::apps}, CorvelPage::apps},
        {"audio", CompactActivity::audio({QStringLiteral("Buds"), 40}), OpenPage{CorvelPage::dashboard},
         CorvelPage::dashboard},
        {"charging", CompactActivity::charging(), OpenPage{CorvelPage::dashboard}, CorvelPage::dashboard},
        {"privacy", CompactActivity::privacy(), OpenPage{CorvelPage::dashboard}, CorvelPage::dashboard},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(openTarget(row.activity), row.open) << "long press and dwell";
        EXPECT_EQ(pressPage(row.activity), row.press) << "short press";
    }
}

TEST(ControllerRules, RestingChangesAnimateByWhereTheyGo)
{
    struct Row {
        ShownKind before;
        ShownKind after;
        CorvelModel::Change change;
    };
    using C = CorvelModel::Change;
    // Staying compact is snappy and idle to compact morphs. Going from alert to compact, or to
    // idle, collapses. Going from compact or idle to alert or activity opens, and alert to hub is
    // snappy.
    const Row rows[] = {
        {ShownKind::compact, ShownKind::compact, C::snappy}, {ShownKind::idle, ShownKind::compact, C::morph},
        {ShownKind::alert, ShownKind::compact, C::collapse}, {ShownKind::compact, ShownKind::idle, C::collapse},
        {ShownKind::hub, ShownKind::idle, C::collapse},      {ShownKind::compact, ShownKind::alert, C::open},
        {ShownKind::idle, ShownKind::activity, C::open},     {ShownKind::alert, ShownKind::hub, C::snappy},
    };
    for (const Row& row : rows)
        EXPECT_EQ(restingChange(row.before, row.after), row.change)
            << int(row.before) << " to " << int(row.after);
}

TEST(ControllerRules, SwipesAndTheRubberBand)
{
    // The rubber band damps 100 points to about 48 toward a neighbour and about 28 at an edge. It
    // stays below 400 even for a huge drag and keeps the drag's sign.
    EXPECT_NEAR(resisted(100, true), 48.35, 0.01) << "toward a neighbour";
    EXPECT_NEAR(resisted(100, false), 27.91, 0.01) << "at an edge";
    EXPECT_LT(resisted(1e9, true), 400);
    EXPECT_NEAR(resisted(-100, true), -48.35, 0.01);

    // Out of 3 tabs, a positive drag needs a tab before the current index and a negative one needs
    // a tab after it. A page outside the tabs has neither.
    EXPECT_TRUE(hasNeighbour(10, 1, 3));
    EXPECT_FALSE(hasNeighbour(10, 0, 3)) << "no tab before the first";
    EXPECT_TRUE(hasNeighbour(-10, 0, 3));
    EXPECT_FALSE(hasNeighbour(-10, 2, 3));
    EXPECT_FALSE(hasNeighbour(-10, std::nullopt, 3)) << "a page outside the tabs";

    // A drag of 45 points or more commits to the neighbour, with a negative drag going to the next
    // index. At 44, or with no neighbour, the result is nullopt.
    EXPECT_EQ(swipeTarget(-45, 1, 3), 2) << "fingers left: the next tab";
    EXPECT_EQ(swipeTarget(45, 1, 3), 0);
    EXPECT_EQ(swipeTarget(44, 1, 3), std::nullopt) << "44 points springs back";
    EXPECT_EQ(swipeTarget(80, 0, 3), std::nullopt) << "no tab before the first";
    EXPECT_EQ(swipeTarget(-80, std::nullopt, 3), std::nullopt);

    // Hiding needs more than 60 points toward the notch: positive when the second argument is
    // true, negative when it is false.
    EXPECT_FALSE(compactSwipeHides(60, true)) << "exactly 60 hides nothing";
    EXPECT_TRUE(compactSwipeHides(61, true)) << "rightward on the left wing: toward the notch";
    EXPECT_FALSE(compactSwipeHides(61, false)) << "away from the notch";
    EXPECT_TRUE(compactSwipeHides(-61, false));

    // These rows pin single points only: 31 on the first argument or -61 on the second dismisses,
    // while 30 with 60 does not.
    EXPECT_TRUE(swipeDismissesAlert(31, 0));
    EXPECT_TRUE(swipeDismissesAlert(0, -61));
    EXPECT_FALSE(swipeDismissesAlert(30, 60));
    // 40 with 20 closes, while 40 with -40 and 30 with 0 do not.
    EXPECT_TRUE(swipeClosesActivity(40, 20));
    EXPECT_FALSE(swipeClosesActivity(40, -40)) << "more sideways than up";
    EXPECT_FALSE(swipeClosesActivity(30, 0));
}

TEST(ControllerRules, DropZoneNamesAndOutputs)
{
    // The zone is the notch grown by 160 on the left, right and far side and by 4 past topY. That
    // makes 200 + 320 = 520 wide and 32 + 160 + 4 = 196 high, starting at x 496 and y 790.
    const QRectF zone = dropZone(notch());
    EXPECT_EQ(zone, QRectF(756 - 100 - 160, 982 - 32 - 160, 520, 196));
    EXPECT_TRUE(zone.contains(QPointF(756, 985))) << "4 points above the top edge";

    // Only four names map to activities, and break is another name for focus. Matching is
    // case-sensitive, so Focus is unknown, as are the names of the other activities.
    EXPECT_EQ(activityNamed("break"), CompactActivity::focus());
    EXPECT_EQ(activityNamed("music"), CompactActivity::media());
    EXPECT_EQ(activityNamed("meeting"), CompactActivity::meeting());
    EXPECT_EQ(activityNamed("agent"), CompactActivity::agent());
    for (const char* unknown : {"timer", "charging", "privacy", "app", "audio", "Focus"})
        EXPECT_EQ(activityNamed(unknown), std::nullopt) << unknown;

    for (const char* builtIn : {"MacBook Pro Speakers", "Built-in Audio Analog Stereo", "LG UltraFine Display Audio"})
        EXPECT_TRUE(isBuiltInOutput(QString::fromLatin1(builtIn))) << builtIn;
    // An empty name does not count as built in.
    for (const char* device : {"Pixel Buds Pro", "USB Audio Device", ""})
        EXPECT_FALSE(isBuiltInOutput(QString::fromLatin1(device))) << device;
}

TEST(ControllerRules, LowBatteryWarnsOncePerDischarge)
{
    struct Step {
        int percent;
        bool charging;
        bool post;
    };
    // 22 to 20 warns at 20; further down nothing; plugging in and out at 15 warns again.
    const Step steps[] = {{22, false, false}, {20, false, true}, {5, false, false}, {15, true, false},
                          {15, false, true},  {23, false, false}, {21, false, false}};
    // warned carries the state from step to step. checkBattery returns the new flag in BatteryStep
    // rather than keeping it, so the caller must feed it back.
    bool warned = false;
    for (const Step& step : steps) {
        // The first argument says whether there is a battery at all, as the last check shows.
        const BatteryStep next = checkBattery(true, step.percent, step.charging, warned);
        EXPECT_EQ(next.post, step.post) << step.percent << (step.charging ? " charging" : "");
        warned = next.warned;
    }
    // 23 and then 21 post nothing and leave warned set from the warning at 15.
    EXPECT_TRUE(warned) << "21 to 25 percent leaves the state as it is";
    EXPECT_FALSE(checkBattery(true, 0, false, false).post) << "0 percent never warns";
    EXPECT_FALSE(checkBattery(false, 10, false, false).post) << "no battery, no warning";
}

TEST(ControllerRules, TheBannerOfFoldersALaunchCannotUse)
{
    // Paths under home are shown with ~. Each line becomes a sentence, joined by a full stop and a
    // space, with a final full stop.
    const QString home = QStringLiteral("/home/me");
    const QString dataLine = QStringLiteral("/home/me/.local/share/Corvel is a link to "
                                            "/home/me/dotfiles/Corvel, which does not exist: nothing is "
                                            "saved there until it does");
    const QString settingsLine = QStringLiteral(
        "/home/me/.config/Quelby is a link to /tmp/q, a folder that users share: nothing is saved there");
    struct Row {
        const char* name;
        bool data;
        bool settings;
        QStringList lines;
        const char* title;
        const char* subtitle;
    };
    // The title names the data folder, the settings folder or both. Data alone and both share the
    // same opening sentence, while settings alone has its own.
    const Row rows[] = {
        {"the data folder",
         true,
         false,
         {dataLine},
         "Quelby can't use your data folder",
         "Nothing you say or change now is kept after Quelby quits. ~/.local/share/Corvel is a link to "
         "~/dotfiles/Corvel, which does not exist: nothing is saved there until it does."},
        {"both, in the log's words",
         true,
         true,
         {dataLine, settingsLine},
         "Quelby can't use your data and settings folders",
         "Nothing you say or change now is kept after Quelby quits. ~/.local/share/Corvel is a link to "
         "~/dotfiles/Corvel, which does not exist: nothing is saved there until it does. ~/.config/Quelby "
         "is a link to /tmp/q, a folder that users share: nothing is saved there."},
        {"the settings folder",
         false,
         true,
         {settingsLine},
         "Quelby can't use your settings folder",
         // Notes and the rest of the data are kept: only settings are not.
         "Settings you change now are not kept after Quelby quits. ~/.config/Quelby is a link to /tmp/q, a "
         "folder that users share: nothing is saved there."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ControllerRules::FolderBanner banner =
            ControllerRules::unusableFolders(row.data, row.settings, row.lines, home);
        EXPECT_EQ(banner.title, QString::fromUtf8(row.title));
        EXPECT_EQ(banner.subtitle, QString::fromUtf8(row.subtitle));
    }
    // A home of "/" shortens nothing.
    EXPECT_TRUE(ControllerRules::unusableFolders(true, false, {dataLine}, QStringLiteral("/"))
                    .subtitle.endsWith(dataLine + QLatin1Char('.')));
}

TEST(ControllerRules, TheBannerOfFilesReplacedWhileTheAppRanNamesEachFolderOnce)
{
    // When one file is named, why appears after a colon with its first letter lowercased. With
    // both files, the sentence is reworded in the plural and lists the data file first.
    const QString why = QStringLiteral("It was changed or replaced by something else since it was read");
    const QString home = QStringLiteral("/home/me");
    const QString notes = QStringLiteral("/home/me/.local/share/Corvel/notes.json");
    const QString settings = QStringLiteral("/home/me/.config/Quelby/defaults.json");
    const QString tail = QStringLiteral(" are kept only until Quelby quits: it was changed or replaced by something "
                                        "else since it was read.");
    struct Row {
        const char* name;
        std::optional<QString> data;
        std::optional<QString> settings;
        const char* title;
        QString subtitle;
    };
    const Row rows[] = {
        {"the data folder", notes, std::nullopt, "Quelby can't use your data folder",
         QStringLiteral("Changes to ~/.local/share/Corvel/notes.json") + tail},
        {"the settings folder", std::nullopt, settings, "Quelby can't use your settings folder",
         QStringLiteral("Changes to ~/.config/Quelby/defaults.json") + tail},
        // Regression: a banner a folder, and the data folder's waited behind
        // the prompts that came after the settings' had shown.
        {"both, what it means first", notes, settings, "Quelby can't use your data and settings folders",
         QStringLiteral("Changes to files in both are kept only until Quelby quits: ~/.local/share/Corvel/notes.json "
                        "and ~/.config/Quelby/defaults.json were changed or replaced by something else since they "
                        "were read.")},
        {"only the home folder itself is shortened", std::nullopt,
         QStringLiteral("/home/meg/.config/Quelby/defaults.json"), "Quelby can't use your settings folder",
         QStringLiteral("Changes to /home/meg/.config/Quelby/defaults.json") + tail},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ControllerRules::FolderBanner banner = ControllerRules::heldFiles(row.data, row.settings, why, home);
        EXPECT_EQ(banner.title, QString::fromUtf8(row.title));
        EXPECT_EQ(banner.subtitle, row.subtitle);
    }
}

TEST(ControllerRules, OnceADayMarksKeepTheMeetingsStartDay)
{
    // Marks are day|key strings. markFired appends today's mark for the key and keeps only marks
    // whose day is in the list passed, so with today and the day before kept, nothing is dropped
    // yet.
    QStringList marks{QStringLiteral("2026-12-10|meeting:old:1"), QStringLiteral("2026-12-11|x")};
    const QString key = QStringLiteral("meeting:standup:1765497570");
    EXPECT_FALSE(alreadyFired(marks, QStringLiteral("2026-12-11"), key));
    marks = markFired(marks, {QStringLiteral("2026-12-11"), QStringLiteral("2026-12-10")}, QStringLiteral("2026-12-11"), key);
    EXPECT_EQ(marks, (QStringList{QStringLiteral("2026-12-10|meeting:old:1"), QStringLiteral("2026-12-11|x"),
                                  QStringLiteral("2026-12-11|") + key}));
    EXPECT_TRUE(alreadyFired(marks, QStringLiteral("2026-12-11"), key));
    // After midnight the meeting that started at 23:59 still counts under its start day.
    const QStringList later = markFired(marks, {QStringLiteral("2026-12-12"), QStringLiteral("2026-12-11")},
                                        QStringLiteral("2026-12-12"), QStringLiteral("y"));
    EXPECT_TRUE(alreadyFired(later, QStringLiteral("2026-12-11"), key)) << "yesterday's meeting mark survives";
    EXPECT_FALSE(later.contains(QStringLiteral("2026-12-10|meeting:old:1"))) << "older days go";
    // dayKey puts the year first and zero-pads month and day to two digits.
    EXPECT_EQ(dayKey(2026, 3, 7), QStringLiteral("2026-03-07"));
}

TEST(ControllerRules, LayoutSwitches)
{
    // The unknown tab and widget kinds are dropped, and the unknown size falls back to the kind's
    // default. The unrecognised left slot name becomes automatic, and the priority list loses its
    // duplicate and is filled out to seven sources.
    LaunchOptions::Layout layout;
    layout.tabs = "plan,bogus,timer";
    layout.widgets = "music:huge,radio:small,focus:small";
    layout.left = "nothing";
    layout.right = "music";
    layout.priority = "agents,focus,agents";
    // Setting clickOpen turns openOnHover off.
    layout.clickOpen = true;
    const CorvelConfig config = applyLayoutSwitches(CorvelConfig::defaultConfig(), layout);
    EXPECT_EQ(config.tabs, (std::vector{CorvelPage::plan, CorvelPage::timer}));
    ASSERT_EQ(config.widgets.size(), 2u) << "the unknown kind is skipped";
    EXPECT_EQ(config.widgets[0].kind, WidgetKind::music);
    EXPECT_EQ(config.widgets[0].size, defaultSize(WidgetKind::music)) << "an unknown size is the default";
    EXPECT_EQ(config.compact.left, CompactSlot::automatic());
    EXPECT_EQ(config.compact.right, CompactSlot::of(CompactSource::music));
    EXPECT_EQ(config.compact.priority.front(), CompactSource::agents);
    EXPECT_EQ(config.compact.priority.size(), 7u);
    EXPECT_FALSE(config.behavior.openOnHover);
    // A default-constructed Layout leaves the config equal to the default.
    EXPECT_EQ(applyLayoutSwitches(CorvelConfig::defaultConfig(), {}), CorvelConfig::defaultConfig())
        << "no switch changes nothing";
}

TEST(TriggerScript, EntriesAndCommands)
{
    // Entries are name@seconds, and names keep their colons. @collapse@@3 still reads as collapse
    // at 3. Entries with no delay, two delays, a non-numeric, negative or infinite delay, or 1e9
    // are dropped, while a delay of 0 is kept.
    const std::vector<TriggerScript::Entry> entries = TriggerScript::parse(
        {"hub:plan@2.5", "@collapse@@3", "dismiss", "a@1@2", "peek@soon", "x@-1", "y@inf", "z@1e9", "alert:mail@0"});
    EXPECT_EQ(entries, (std::vector<TriggerScript::Entry>{
                           {QStringLiteral("hub:plan"), 2.5}, {QStringLiteral("collapse"), 3}, {QStringLiteral("alert:mail"), 0}}));
    // split breaks only at the first colon; with no colon the argument is an empty QString.
    EXPECT_EQ(TriggerScript::split(QStringLiteral("hub:plan:x")),
              (TriggerScript::Command{QStringLiteral("hub"), QStringLiteral("plan:x")}));
    EXPECT_EQ(TriggerScript::split(QStringLiteral("collapse")),
              (TriggerScript::Command{QStringLiteral("collapse"), QString()}));
}
