// The home page's garden cards drawn offscreen over gardens on a fixed clock
// and calendar, in each state a user meets: the first run, a full year of
// records, the goal editor open and used, a long streak, and a window too
// narrow for the streak card beside today's tree. Texts, sizes and clicks as
// laid out; CORVEL_RENDER_DIR=<folder> writes each state as a PNG.
#include "GardenBooks.h"

#include "QuickRender.h"

#include "UI/Main/Home/AnalyticsModel.h"
#include "UI/Main/Home/GardenCards.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Imports the statically linked QML plugins so that the `import Quelby.Main` line in each view's
// source resolves.
Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ShieldPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)

using namespace corvel::test;

namespace {

std::string str(const QString& text)
{
    return text.toStdString();
}

QString text(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

bool shown(QQuickItem* item)
{
    // A missing item counts as hidden, so EXPECT_FALSE(shown(...)) also passes when the name is
    // absent.
    return item && item->isVisible();
}

// Every item below `item` with this name, through the drawn items.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
{
    // Depth first through childItems, parent before its children, hidden items included. Counts
    // over `all` therefore include items that are not shown.
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            out << child;
        collect(child, name, out);
    }
}

QList<QQuickItem*> all(QuickView& view, const char* name)
{
    QList<QQuickItem*> out;
    collect(view.root(), QString::fromLatin1(name), out);
    return out;
}

std::unique_ptr<QuickView> card(const char* type, GardenState& garden, QSize size)
{
    // The card's width is fixed in the QML source, and the size given is the window's. The garden
    // is handed over as the root's `garden` property.
    auto view = std::make_unique<QuickView>(
        QStringLiteral("import Quelby.Main\n%1 { width: %2 }")
            .arg(QString::fromLatin1(type))
            .arg(size.width()),
        QVariantMap{{QStringLiteral("garden"), QVariant::fromValue(&garden)}}, size);
    // A QML load error fails the test but still returns the view, so later lookups just find
    // nothing.
    EXPECT_EQ(str(view->error()), "");
    view->settle(60);
    return view;
}

void click(QuickView& view, QQuickItem* item)
{
    // ASSERT leaves only this helper on a null item; the calling test goes on.
    ASSERT_NE(item, nullptr);
    // Clicks the item's centre in scene coordinates, so nested items are hit where they are drawn,
    // and then lets the view settle.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, centre.toPoint());
    view.settle(60);
}

// One instant shared by every test, so day keys, today's cell and the 60-day window agree.
const corvel::SysTime now = est(2024, 12, 10, 16);

} // namespace

TEST(GardenViews, HeroOnTheFirstRun)
{
    auto garden = gardenOf({}, now);
    auto view = card("GardenHeroCard", *garden, QSize(1000, 560));
    EXPECT_EQ(str(text(view->find(QStringLiteral("heroTitle")))), "Plant your first seed");
    EXPECT_FALSE(shown(view->find(QStringLiteral("plantedBadge"))));
    EXPECT_EQ(str(text(view->find(QStringLiteral("growthLine")))),
              "0 of 100 growth points, it will grow into an oak");
    EXPECT_TRUE(shown(view->find(QStringLiteral("startFocusButton"))));
    EXPECT_EQ(all(*view, "goalRow").size(), 3);
    QQuickItem* scene = view->find(QStringLiteral("gardenScene"));
    ASSERT_NE(scene, nullptr);
    // At 1000 wide the streak card keeps 330, and today's tree takes the rest less a 16-point gap:
    // 1000 − 16 − 330 = 654.
    EXPECT_EQ(scene->width(), 214);
    QQuickItem* streak = view->find(QStringLiteral("streakCard"));
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->width(), 330);
    EXPECT_EQ(streak->y(), 0) << "side by side at 1000 wide";
    EXPECT_EQ(view->find(QStringLiteral("todayTree"))->width(), 1000 - 16 - 330);
    EXPECT_EQ(str(text(view->find(QStringLiteral("streakCurrent")))), "0");
    EXPECT_EQ(str(text(view->find(QStringLiteral("milestoneUnlocks")))), "Unlocks the pine in your garden.");
    // With 0 of 3 days done, the milestone bar is held at its 8-point minimum.
    EXPECT_EQ(view->find(QStringLiteral("milestoneBar"))->width(), 8) << "the bar's least fill";
    view->save(QStringLiteral("garden-hero-first-run"));

    // The first-run button asks the page to start a focus session.
    QSignalSpy asked(view->root(), SIGNAL(startFocus()));
    click(*view, view->find(QStringLiteral("startFocusButton")));
    EXPECT_EQ(asked.count(), 1);
}

TEST(GardenViews, EditingGoalsRescoresTheTreeAtOnce)
{
    GardenLedger ledger;
    // Today: 0 stored points, 20 active minutes, 50 focus minutes and 3 tasks, with a grown day
    // before it, so this is not a first run.
    ledger.days[dayKey(0, now)] = day(0, 20, 50, 3);
    ledger.days[dayKey(1, now)] = day(120);
    auto garden = gardenOf(ledger, now);
    auto view = card("GardenHeroCard", *garden, QSize(1000, 560));
    EXPECT_FALSE(shown(view->find(QStringLiteral("startFocusButton")))) << "not a first run";
    EXPECT_TRUE(shown(view->find(QStringLiteral("goalList"))));
    EXPECT_FALSE(shown(view->find(QStringLiteral("goalEditor"))));

    click(*view, view->find(QStringLiteral("editGoalsButton")));
    EXPECT_TRUE(shown(view->find(QStringLiteral("goalEditor"))));
    EXPECT_FALSE(shown(view->find(QStringLiteral("goalList"))));
    EXPECT_EQ(str(view->find(QStringLiteral("editGoalsButton"))->property("title").toString()), "Done");
    const QList<QQuickItem*> rows = all(*view, "goalEditRow");
    // One editor row for each goal kind, agents included, even though only three goals are on. Row
    // 0 is focus.
    ASSERT_EQ(rows.size(), 4);
    QList<QQuickItem*> steppers;
    collect(rows[0], QStringLiteral("stepDown"), steppers);
    ASSERT_EQ(steppers.size(), 1);
    // Focus goes from 60 to 45, written straight into the garden's ledger.
    click(*view, steppers[0]);
    EXPECT_EQ(garden->ledger().goals.target(GardenGoalKind::focus), 45);
    QList<QQuickItem*> values;
    collect(rows[0], QStringLiteral("stepValue"), values);
    EXPECT_EQ(str(text(values.value(0))), "45 min");
    view->save(QStringLiteral("garden-hero-editor"));

    // Focus 50 of 45 and tasks 3 of 3: a tree; switching the tasks goal off leaves one met goal of two.
    EXPECT_GE(garden->progress().points, 100);
    QList<QQuickItem*> switches;
    collect(rows[1], QStringLiteral("goalSwitch"), switches);
    // Row 1's switch is the tasks goal.
    click(*view, switches.value(0));
    EXPECT_FALSE(garden->ledger().goals.isOn(GardenGoalKind::tasks));
    // With focus and time left on, two goals must still be met.
    EXPECT_EQ(str(text(view->find(QStringLiteral("goalFootnote")))),
              "A tree grows when any 2 of your goals are met.");
    // Pressing the same button ("Done") closes the editor and shows the list again, now with 2
    // rows.
    click(*view, view->find(QStringLiteral("editGoalsButton")));
    EXPECT_EQ(all(*view, "goalRow").size(), 2);
    EXPECT_EQ(str(text(view->find(QStringLiteral("heroTitle")))),
              str(view->root()->property("cards").value<GardenCards*>()->title()));
    // The bar widths are read only after this longer settle.
    view->settle(400);
    const QList<QQuickItem*> bars = all(*view, "goalBar");
    ASSERT_EQ(bars.size(), 2);
    QQuickItem* track = bars[0]->parentItem();
    EXPECT_GT(track->width(), 100);
    // 50 of 45 is over target, so the bar fills its whole track.
    EXPECT_DOUBLE_EQ(bars[0]->width(), track->width()) << "focus 50 of 45: a full bar";
    // Time is 20 of 30 minutes: two thirds of the track.
    EXPECT_NEAR(bars[1]->width(), track->width() * 20 / 30, 0.5) << "time 20 of 30 minutes";
}

TEST(GardenViews, AYearOfRecords)
{
    auto garden = gardenOf(yearLedger(now), now);
    auto hero = card("GardenHeroCard", *garden, QSize(1000, 560));
    EXPECT_EQ(str(text(hero->find(QStringLiteral("streakCurrent")))),
              QString::number(garden->currentStreak()).toStdString());
    // Two missed days 20 days back broke the run: the 20 days since, less
    // the two rain days in them (4 and 13 days back), which do not count.
    EXPECT_EQ(garden->currentStreak(), 18);
    // A longest streak of 100 or more earns all six badges checked below.
    EXPECT_GE(garden->longestStreak(), 100);
    // A current streak of 18 has 30 as its next milestone.
    EXPECT_EQ(str(text(hero->find(QStringLiteral("milestoneTitle")))), "Next: Grove keeper");
    EXPECT_FALSE(shown(hero->find(QStringLiteral("milestoneDone"))));
    QList<QQuickItem*> badges = all(*hero, "streakBadge");
    ASSERT_EQ(badges.size(), 6);
    for (QQuickItem* badge : badges)
        EXPECT_TRUE(badge->property("earned").toBool()) << "every badge by the longest streak";
    hero->save(QStringLiteral("garden-hero-year"));

    auto grid = card("GardenGrid", *garden, QSize(900, 820));
    const QList<QQuickItem*> plots = all(*grid, "plot");
    ASSERT_EQ(plots.size(), 60);
    for (QQuickItem* plot : plots) {
        // Each plot is square, between 52 and 72 points on the side, at 900 wide.
        EXPECT_GE(plot->width(), 52);
        EXPECT_LE(plot->width(), 72);
        EXPECT_EQ(plot->height(), plot->width());
    }
    EXPECT_TRUE(plots.last()->property("isToday").toBool());
    // The hint shows only while the garden has no records.
    EXPECT_FALSE(shown(grid->find(QStringLiteral("gardenHint"))));
    EXPECT_EQ(all(*grid, "collectionTile").size(), 7);
    const std::string count = str(text(grid->find(QStringLiteral("gardenCount"))));
    EXPECT_TRUE(count.ends_with("trees in the last 60 days")) << count;
    grid->save(QStringLiteral("garden-grid-year"));
}

TEST(GardenViews, GridOnTheFirstRunAndNarrowWindows)
{
    auto garden = gardenOf({}, now);
    auto grid = card("GardenGrid", *garden, QSize(640, 900));
    EXPECT_EQ(str(text(grid->find(QStringLiteral("gardenCount")))), "Nothing planted yet");
    EXPECT_TRUE(shown(grid->find(QStringLiteral("gardenHint"))));
    const QList<QQuickItem*> captions = all(*grid, "collectionCaption");
    ASSERT_EQ(captions.size(), 7);
    EXPECT_EQ(str(text(captions[0])), "From day 1");
    // On the first run, the last tile waits for a 100-day streak.
    EXPECT_EQ(str(text(captions[6])), "At 100 days");
    grid->save(QStringLiteral("garden-grid-first-run"));

    auto hero = card("GardenHeroCard", *garden, QSize(780, 900));
    QQuickItem* streak = hero->find(QStringLiteral("streakCard"));
    ASSERT_NE(streak, nullptr);
    // At 780 the card stacks, and today's tree takes the full width.
    EXPECT_GT(streak->y(), 0) << "stacked under today's tree below 846 wide";
    EXPECT_EQ(hero->find(QStringLiteral("todayTree"))->width(), 780);
    hero->save(QStringLiteral("garden-hero-narrow"));
}

TEST(GardenViews, StreakChip)
{
    // A new view for each streak. The chip keeps a 28-point height whatever the count.
    for (const int streak : {0, 1, 12}) {
        QuickView view(QStringLiteral("import Quelby.Main\nStreakChip {}"),
                       QVariantMap{{QStringLiteral("streak"), streak}}, QSize(200, 40));
        ASSERT_EQ(str(view.error()), "");
        view.settle(30);
        EXPECT_EQ(view.root()->height(), 28);
        EXPECT_EQ(str(text(view.find(QStringLiteral("streakChipText")))),
                  streak == 0 ? "Start a streak" : std::to_string(streak) + " day streak");
        view.save(QStringLiteral("streak-chip-") + QString::number(streak));
    }
}

TEST(AnalyticsViews, EmptyThenAYearAndTheRangeSwitch)
{
    // An empty ledger: the empty card shows and the stat tiles stay hidden.
    auto empty = gardenOf({}, now);
    auto view = card("AnalyticsView", *empty, QSize(1000, 400));
    EXPECT_EQ(str(text(view->find(QStringLiteral("analyticsSubtitle")))), "Nothing to count yet");
    EXPECT_TRUE(shown(view->find(QStringLiteral("analyticsEmpty"))));
    EXPECT_FALSE(shown(view->find(QStringLiteral("statTiles"))));
    view->save(QStringLiteral("analytics-empty"));

    auto garden = gardenOf(yearLedger(now), now);
    auto year = card("AnalyticsView", *garden, QSize(1000, 1500));
    EXPECT_FALSE(shown(year->find(QStringLiteral("analyticsEmpty"))));
    const QList<QQuickItem*> tiles = all(*year, "statCard");
    ASSERT_EQ(tiles.size(), 6);
    for (QQuickItem* tile : tiles)
        EXPECT_GE(tile->width(), 160);
    // Tiles 0 and 4 share a row, so at least five 160-point tiles fit across 1000.
    EXPECT_EQ(tiles[0]->y(), tiles[4]->y()) << "five or more 160-point tiles in a row at 1000 wide";
    // The day bars beside 24 hours, 7 weekdays and the empty card's 10 (hidden).
    EXPECT_EQ(all(*year, "bar").size() - 24 - 7 - 10, 30);
    QQuickItem* heatmap = year->find(QStringLiteral("heatmap"));
    ASSERT_NE(heatmap, nullptr);
    const QList<QQuickItem*> cells = all(*year, "heatCell");
    EXPECT_EQ(cells.size() % 7, 0);
    EXPECT_GE(cells.size(), 4 * 7);
    // Whole weeks only, at least four. The last cell's right edge stays within the heatmap's width
    // less 28, with half a point of slack.
    EXPECT_LE(cells.back()->x() + cells.back()->width(), heatmap->width() - 28 + 0.5)
        << "the weeks fit the card";
    QQuickItem* cardsFlow = year->find(QStringLiteral("analyticsCards"));
    QQuickItem* heatCard = year->find(QStringLiteral("heatmapCard"));
    EXPECT_GE(heatCard->width(), 360);
    EXPECT_LE(heatCard->width(), cardsFlow->width());
    EXPECT_EQ(all(*year, "shareRow").size(), 6) << "three agents and three apps";
    EXPECT_GE(all(*year, "historyRow").size(), 1);
    year->save(QStringLiteral("analytics-year-30"));

    // The range button sets the model's range, and the day bars follow it: 90 of them.
    click(*year, year->find(QStringLiteral("range90")));
    EXPECT_EQ(year->root()->property("model").value<AnalyticsModel*>()->range(), 90);
    EXPECT_EQ(all(*year, "bar").size() - 24 - 7 - 10, 90);
    QList<QQuickItem*> bars;
    collect(year->find(QStringLiteral("dayBars")), QStringLiteral("bar"), bars);
    ASSERT_EQ(bars.size(), 90);
    // At 90 bars the gap between neighbours is 1.5 points.
    EXPECT_NEAR(bars[1]->x() - bars[0]->x() - bars[0]->width(), 1.5, 0.01) << "90 bars 1.5 apart";
    year->save(QStringLiteral("analytics-year-90"));
    click(*year, year->find(QStringLiteral("range7")));
    EXPECT_TRUE(str(text(year->find(QStringLiteral("analyticsSubtitle")))).ends_with("planted in 7 days"));

    // Narrow: the cards take the whole width one under the other.
    auto narrow = card("AnalyticsView", *garden, QSize(600, 2600));
    EXPECT_EQ(narrow->find(QStringLiteral("heatmapCard"))->width(), 600);
    narrow->save(QStringLiteral("analytics-narrow"));
}
