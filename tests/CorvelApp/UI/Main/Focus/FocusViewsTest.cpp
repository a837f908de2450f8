// The Focus section drawn offscreen: the whole page over the app's real states
// on a first run, and its cards over a focus session on a hand-driven clock
// with a year of sessions and long tag names, driven by clicks and drags as a
// user would. CORVEL_RENDER_DIR=<folder> writes each state as a PNG.
#include "FocusBooks.h"
#include "MainFixture.h"

#include "UI/Main/Focus/FocusCoachModel.h"
#include "UI/Main/Focus/FocusSectionModel.h"
#include "UI/Main/Focus/ForestArt.h"

#include "Modules/AI/AIAssistant.h"
#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Planner/PlannerStore.h"

#include "ScriptedServer.h"

#include "Modules/Focus/FocusEconomy.h"
#include "Modules/Focus/FocusStats.h"

#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <numbers>

Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ShieldPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)

using namespace corvel::test;

namespace {

// gtest compares and prints std::string well, so texts read back from QML are turned into it
// before each check.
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
    // A null item counts as not shown, so EXPECT_FALSE(shown(...)) also passes when the item is
    // absent altogether.
    return item && item->isVisible();
}

// Depth-first and preorder over visual children: a matching parent is listed before anything under
// it, and siblings keep their childItems order. The starting item itself is never tested, only
// what lies below it.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
{
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            out << child;
        collect(child, name, out);
    }
}

// The walk begins under the view's root, so the root is never one of the results even when its
// objectName matches.
QList<QQuickItem*> all(QuickView& view, const char* name)
{
    QList<QQuickItem*> out;
    collect(view.root(), QString::fromLatin1(name), out);
    return out;
}

// Returns the first match in the preorder of collect, or null when nothing matches. Passing that
// null to click trips its assertion.
QQuickItem* first(QuickView& view, const char* name)
{
    const QList<QQuickItem*> found = all(view, name);
    return found.isEmpty() ? nullptr : found.first();
}

void click(QuickView& view, QQuickItem* item)
{
    // A failed ASSERT here returns from this helper only; the calling test keeps running with the
    // failure recorded.
    ASSERT_NE(item, nullptr);
    // The press goes to the item's centre mapped into scene coordinates, so it lands on the item
    // wherever the layout has placed it.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, centre.toPoint());
    // The view is settled after the click so the caller reads properties after the click has been
    // processed.
    view.settle(40);
}

// The whole Focus section over the fixture's states, as the main window shows it.
class FocusPage : public ::testing::Test, public MainFixture {
protected:
    // FocusShieldDemo passes "ready" here; every other FocusPage test runs MainFixture without the
    // demonstration.
    explicit FocusPage(std::optional<QString> shieldDemo = std::nullopt) : MainFixture(std::move(shieldDemo)) {}

    QuickView& section()
    {
        // Each call replaces the earlier context and view. The members keep them alive for as long
        // as the returned reference is used.
        sectionContext = std::make_unique<MainContext>(states(), MainPrefs(*defaults), false);
        // The 1100 by 3600 window is tall enough for every card of the page to be laid out in the
        // one view.
        sectionView = std::make_unique<QuickView>(
            *kit.services, QStringLiteral("import Quelby.Main\nFocusSection { width: 1100; height: 3600 }"),
            QVariantMap{{QStringLiteral("context"), QVariant::fromValue(sectionContext.get())}}, QSize(1100, 3600));
        sectionView->settle(120);
        return *sectionView;
    }

    std::unique_ptr<MainContext> sectionContext;
    // Declared after sectionContext, so it is destroyed first and never outlives the context that
    // its QML holds.
    std::unique_ptr<QuickView> sectionView;
};

// The blocking demonstration ("--shield-demo") in this run.
class FocusShieldDemo : public FocusPage {
protected:
    FocusShieldDemo() : FocusPage(QStringLiteral("ready")) {}
};

// A home of the test's own, so no key file of this machine is read, and no key in the environment.
struct NoKeyHere {
    TempDir home;
    // Declared after home, so the temporary folder exists before its path is put into HOME.
    ScopedEnv homeVariable{"HOME", home.path().string()};
    ScopedEnv key{"QB_AI_KEY", std::nullopt};
};

// NoKeyHere is the first base, so HOME and QB_AI_KEY are replaced before MainFixture is
// constructed and before anything reads them.
class FocusCoach : private NoKeyHere, public ::testing::Test, public MainFixture {
protected:
    void SetUp() override
    {
        // The AI base address points at the scripted server, so every coach request in these tests
        // is answered by the replies the test queues.
        features.ai().defaults().setString(QStringLiteral("ai.base"), server.base());
        coach.setFocus(&features.focus());
        coach.setPlan(&features.plan());
    }
    std::unique_ptr<QuickView> card()
    {
        // The Rectangle's alias forwards the "coach" initial property to the card, so the card is
        // bound to this fixture's model.
        auto view = std::make_unique<QuickView>(
            *kit.services,
            QStringLiteral(
                "import Quelby.Main\nimport QtQuick\nRectangle { color: \"#07100a\"; property alias "
                "coach: card.coach\n FocusCoachCard { id: card; x: 18; y: 18; width: 864 } }"),
            QVariantMap{{QStringLiteral("coach"), QVariant::fromValue(&coach)}}, QSize(900, 260));
        EXPECT_EQ(str(view->error()), "");
        view->settle(60);
        return view;
    }
    ScriptedServer server;
    FocusCoachModel coach;
};

class FocusCards : public ::testing::Test {
protected:
    // The model takes the harness's delays before any card is built over it.
    void SetUp() override { model.setDelays(harness.delays); }
    // The card is placed at x 18 and is 36 narrower than the window, which leaves an 18 margin on
    // either side.
    std::unique_ptr<QuickView> card(const char* type, QSize size)
    {
        auto view = std::make_unique<QuickView>(
            QStringLiteral(
                "import Quelby.Main\nimport QtQuick\nRectangle { color: \"#07100a\"; property alias body: "
                "card.body\n %1 { id: card; x: 18; y: 18; width: %2 } }")
                .arg(QString::fromLatin1(type))
                .arg(size.width() - 36),
            QVariantMap{{QStringLiteral("body"), QVariant::fromValue(&model)}}, size);
        EXPECT_EQ(str(view->error()), "");
        view->settle(60);
        return view;
    }
    // The harness clock starts at a fixed moment and only moves when the test moves it.
    FocusHarness harness{est(2024, 12, 10, 15)};
    FocusSectionModel model;
};

} // namespace

TEST_F(FocusPage, TheWholeSectionOnAFirstRun)
{
    QuickView& view = section();
    ASSERT_EQ(str(view.error()), "");
    EXPECT_EQ(str(view.root()->property("subtitle").toString()), "Plant a tree and stay with it.");
    for (const char* name : {"timerCard", "shieldCard", "forestCard", "timeCard", "tagTimeCard",
                             "historyCard", "tagsCard", "shopCard", "badgesCard", "settingsCard"})
        EXPECT_TRUE(shown(view.find(QString::fromLatin1(name)))) << name;
    EXPECT_LT(view.find(QStringLiteral("timerCard"))->y(), view.find(QStringLiteral("shieldCard"))->y())
        << "the blocking card in its place, under the timer";
    EXPECT_EQ(str(text(first(view, "timerTitle"))), "Plant a tree");
    EXPECT_EQ(str(text(first(view, "timerTime"))), "25 min");
    EXPECT_TRUE(shown(first(view, "forestEmpty")));
    EXPECT_TRUE(shown(first(view, "historyEmpty")));
    EXPECT_TRUE(shown(first(view, "timeEmpty")));
    EXPECT_EQ(all(view, "shopTile").size(), 7);
    EXPECT_EQ(all(view, "focusBadge").size(), 12);
    EXPECT_EQ(first(view, "focusDial")->width(), 220);
    view.save(QStringLiteral("focus-section-first-run"));
}

TEST_F(FocusShieldDemo, TheBlockingDemonstrationStartsThePageWithTheBlockingCard)
{
    QuickView& view = section();
    ASSERT_EQ(str(view.error()), "");
    EXPECT_FALSE(shown(view.find(QStringLiteral("timerCard"))));
    EXPECT_FALSE(shown(view.find(QStringLiteral("coachCard"))));
    EXPECT_TRUE(shown(view.find(QStringLiteral("shieldCard"))));
    EXPECT_EQ(view.find(QStringLiteral("shieldCard"))->y(), 0) << "the page starts with the blocking card";
    view.save(QStringLiteral("focus-section-shield-demo"));
}

TEST_F(FocusCards, TheTimerCardFromDialToGivingUp)
{
    // The session is launched on the harness before the model or a card sees it.
    FocusSession& s = harness.launch();
    model.setFocus(&s);
    auto view = card("TimerCard", QSize(900, 330));
    QQuickItem* dial = first(*view, "focusDial");
    ASSERT_NE(dial, nullptr);
    // Drag from the top of the ring round to 3 o'clock.
    const QPointF top = dial->mapToScene(QPointF(110, 12));
    const QPointF right = dial->mapToScene(QPointF(208, 110));
    QTest::mousePress(&view->window(), Qt::LeftButton, {}, top.toPoint());
    // Eight moves of pi/16 each follow the ring clockwise from 12 o'clock. Step i sits at angle a
    // = pi/2·i/8, and step 8 gives 110 + 98·sin(pi/2), 110 − 98·cos(pi/2), which is 208,110.
    for (int i = 1; i <= 8; ++i) {
        const double a = std::numbers::pi / 2 * i / 8;
        const QPointF p = dial->mapToScene(QPointF(110 + 98 * std::sin(a), 110 - 98 * std::cos(a)));
        QTest::mouseMove(&view->window(), p.toPoint());
    }
    QTest::mouseRelease(&view->window(), Qt::LeftButton, {}, right.toPoint());
    view->settle(60);
    EXPECT_EQ(s.book().prefs.minutes, 30);
    // The stored default is checked as well, so the dragged length is known to be saved and not
    // only shown.
    EXPECT_EQ(harness.defaults->integer(QStringLiteral("focus.focusMinutes")).value_or(0), 30);
    EXPECT_EQ(str(text(first(*view, "timerTime"))), "30 min");
    EXPECT_EQ(first(*view, "timerTree")->property("stage").toInt(), int(PlantStage::youngTree));
    // The keys step the length by 5 once the ring has the keyboard.
    dial->forceActiveFocus();
    QTest::keyClick(&view->window(), Qt::Key_Up);
    EXPECT_EQ(s.book().prefs.minutes, 35);
    QTest::keyClick(&view->window(), Qt::Key_Down);
    EXPECT_EQ(s.book().prefs.minutes, 30);
    view->save(QStringLiteral("focus-timer-ready"));

    click(*view, first(*view, "control:plant"));
    ASSERT_TRUE(s.running());
    EXPECT_EQ(str(text(first(*view, "timerTitle"))), "Stay with it");
    EXPECT_FALSE(shown(first(*view, "modeSwitch")));
    // The hand-driven clock moves 60 and the model is ticked to show it: 30:00 less one minute
    // reads 29:00.
    harness.wait(60);
    model.tick();
    EXPECT_EQ(str(text(first(*view, "timerTime"))), "29:00");
    view->save(QStringLiteral("focus-timer-running"));

    // The same control pauses and resumes, so its second click clears pausedRemaining again.
    click(*view, first(*view, "control:pause"));
    EXPECT_TRUE(s.pausedRemaining().has_value());
    EXPECT_EQ(str(text(first(*view, "timerTitle"))), "Resting");
    EXPECT_DOUBLE_EQ(first(*view, "timerTree")->opacity(), 0.5);
    view->save(QStringLiteral("focus-timer-resting"));
    click(*view, first(*view, "control:pause"));
    EXPECT_FALSE(s.pausedRemaining().has_value());

    // Giving up takes two clicks. The first only arms the control, and its title becomes "Give
    // up?" while the session runs on.
    click(*view, first(*view, "control:giveUp"));
    EXPECT_TRUE(s.running());
    EXPECT_EQ(str(first(*view, "control:giveUp")->property("title").toString()), "Give up?");
    click(*view, first(*view, "control:giveUp"));
    EXPECT_FALSE(s.running());
    EXPECT_EQ(s.book().records.back().outcome, FocusOutcome::gaveUp);
}

TEST_F(FocusCards, AYearOfSessionsWithLongTagNames)
{
    // The book is kept before launch, so the session opens over the whole year of records.
    keep(harness, bookOf(harness.now(), 600, 365, 160));
    FocusSession& s = harness.launch();
    model.setFocus(&s);
    model.setPeriod(3);

    auto forest = card("ForestCard", QSize(1000, 900));
    EXPECT_FALSE(shown(first(*forest, "forestEmpty")));
    auto* trees = qobject_cast<ForestArt*>(first(*forest, "forestTrees"));
    ASSERT_NE(trees, nullptr);
    EXPECT_GT(trees->count(), 400);
    EXPECT_EQ(trees->count(), model.forest()->count());
    // The tile width stays between 48 and 56 for this card width. The second tile starts one tile
    // width plus an 8 gap from the left edge.
    EXPECT_GE(trees->tileWidth(), 48);
    EXPECT_LE(trees->tileWidth(), 56);
    // The drawn height must match heightFor for the same count and width; otherwise trees would be
    // cut off or leave empty space.
    EXPECT_EQ(trees->height(), ForestArt::heightFor(trees->count(), trees->width()));
    const QRectF second = trees->tileRect(1);
    EXPECT_EQ(second.height(), 50);
    EXPECT_NEAR(second.left(), trees->tileWidth() + 8, 1e-9);
    EXPECT_EQ(trees->tileAt(second.center().x(), second.center().y()), 1);
    // x = tileWidth + 4 falls in the middle of the 8 gap between tiles 0 and 1, so no tile is hit.
    EXPECT_EQ(trees->tileAt(trees->tileWidth() + 4, 10), -1) << "between tiles";
    // The hover tip of a tile is the model's tip for the same row.
    EXPECT_EQ(str(trees->tipAt(second.center().x(), second.center().y())),
              str(model.forest()->at(1, QStringLiteral("tip")).toString()));
    forest->save(QStringLiteral("focus-forest-year"));

    auto time = card("TimeCard", QSize(520, 260));
    EXPECT_TRUE(shown(first(*time, "timeBars")));
    time->save(QStringLiteral("focus-time-year"));
    auto tags = card("TagTimeCard", QSize(520, 300));
    EXPECT_EQ(all(*tags, "tagTotal").size(), 3);
    tags->save(QStringLiteral("focus-tag-time-year"));

    auto history = card("HistoryCard", QSize(1000, 700));
    // Eight rows are shown. The rest sit behind showMore, whose text is empty while its label is
    // carried in title.
    EXPECT_EQ(all(*history, "historyRow").size(), 8);
    EXPECT_TRUE(str(text(first(*history, "showMore"))).empty());
    // The year is the current month and the eleven before it: not all 365 days.
    const auto inYear =
        FocusStats::records(s.book().records, StatsPeriod::year, s.now(), s.calendar()).size();
    EXPECT_LT(inYear, 600u);
    // The count left over is the year's records minus the eight shown. For example, 400 records in
    // the year read "Show 392 more".
    EXPECT_EQ(str(first(*history, "showMore")->property("title").toString()),
              "Show " + std::to_string(inYear - 8) + " more");
    history->save(QStringLiteral("focus-history-year"));

    // Deleting the newest row takes two taps.
    const std::size_t before = s.book().records.size();
    const QString id = model.history()->at(0, QStringLiteral("id")).toString();
    // deleteRecord on the newest row only arms the confirmation. The record goes when
    // confirmDelete is clicked.
    model.deleteRecord(id);
    history->settle(40);
    QQuickItem* confirm = first(*history, "confirmDelete");
    ASSERT_TRUE(shown(confirm));
    click(*history, confirm);
    EXPECT_EQ(s.book().records.size(), before - 1);

    auto shop = card("TreeShopCard", QSize(520, 520));
    QList<QQuickItem*> buy = all(*shop, "buy");
    QQuickItem* pine = nullptr;
    // Later matches overwrite earlier ones, so pine ends up as the last visible buy button; hidden
    // ones are skipped.
    for (QQuickItem* b : buy)
        if (b->isVisible())
            pine = b;
    ASSERT_NE(pine, nullptr);
    EXPECT_EQ(str(pine->property("title").toString()), "Buy 150");
    shop->save(QStringLiteral("focus-shop"));
    click(*shop, pine);
    EXPECT_TRUE(FocusEconomy::owns(TreeSpecies::pine, 0, s.book().bought));
    shop->save(QStringLiteral("focus-shop-bought"));

    auto tagsCard = card("TagsCard", QSize(520, 420));
    EXPECT_EQ(all(*tagsCard, "tagRow").size(), 7);
    tagsCard->save(QStringLiteral("focus-tags"));
    auto badges = card("BadgesCard", QSize(1000, 400));
    badges->save(QStringLiteral("focus-badges"));
    auto settings = card("FocusSettingsCard", QSize(1000, 600));
    // findChild searches the QObject children of remindersRow for its switch. Turning reminders on
    // adds one reminder and shows addReminder.
    click(*settings, first(*settings, "remindersRow")->findChild<QQuickItem*>(QStringLiteral("rowSwitch")));
    EXPECT_EQ(model.reminders().size(), 1);
    EXPECT_TRUE(shown(first(*settings, "addReminder")));
    settings->save(QStringLiteral("focus-settings"));
}

TEST_F(FocusCoach, PresetsAndASuggestionStartedWithOneClick)
{
    FocusSession& focus = features.focus();
    auto view = card();
    // Lists every preset marked selected, so both no match and more than one match can be seen.
    const auto selected = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < coach.presets()->count(); ++i)
            if (coach.presets()->at(i, QStringLiteral("selected")).toBool())
                names.push_back(coach.presets()->at(i, QStringLiteral("name")).toString().toStdString());
        return names;
    };
    EXPECT_EQ(selected(), (std::vector<std::string>{"Pomodoro"})) << "25 and 5";
    // Selection follows the current lengths. Changing the break alone from 5 to 6 leaves no preset
    // selected.
    focus.setShortBreakMinutes(6);
    EXPECT_TRUE(selected().empty()) << "25 and 6 is no preset";
    // A preset sets both lengths, here 90 and 20, without starting a session.
    click(*view, first(*view, "preset:Flow"));
    EXPECT_EQ(focus.focusMinutes(), 90);
    EXPECT_EQ(focus.shortBreakMinutes(), 20);
    EXPECT_FALSE(focus.running()) << "a preset starts nothing";
    EXPECT_EQ(str(text(first(*view, "coachUnavailable"))),
              "The AI coach needs the AI helper key on this computer.");
    EXPECT_FALSE(shown(first(*view, "coachArea")));
    view->save(QStringLiteral("focus-coach-no-key"));

    // The key goes into the defaults of the test's own home, and recheck makes the AI side read it
    // again before the coach area can show.
    features.ai().defaults().setString(QStringLiteral("ai.key"), QStringLiteral("sk-test"));
    features.ai().recheck();
    view->settle(20);
    ASSERT_TRUE(shown(first(*view, "coachArea")));
    PlannerStore::Task task;
    task.title = QStringLiteral("Write the quarterly report");
    // The task is due now, so it belongs to today's plan that the coach reads.
    task.due = std::chrono::system_clock::now();
    features.planner().add(task);
    // The reply is a chat-completions body. Its message content is itself JSON text, escaped
    // inside the string, carrying the pick: 45 minutes, a 9 minute break and the reason.
    server.queue(
        200, QByteArray(
                 R"({"choices":[{"message":{"role":"assistant","content":)"
                 R"("{\"task\":\"0\",\"minutes\":45,\"break\":9,\"why\":\"Start with the report.\"}"}}]})"));
    click(*view, first(*view, "coachMe"));
    // The request travels to the scripted server, so the test waits up to 10 s for the pick. On a
    // timeout, the coach's tip is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return coach.hasPick(); }, 10000)) << str(coach.tip());
    view->settle(40);
    EXPECT_EQ(str(text(first(*view, "pickTitle"))), "Write the quarterly report");
    EXPECT_EQ(str(text(first(*view, "pickDetail"))),
              "45 minutes, then a 9 minute break. Start with the report.");
    view->save(QStringLiteral("focus-coach-suggestion"));

    click(*view, first(*view, "startPick"));
    ASSERT_TRUE(focus.running());
    // Starting the pick plans 45·60 = 2700 seconds on the picked task and takes its 9 minute break
    // as the short break.
    EXPECT_EQ(focus.running()->plannedSeconds, 45 * 60);
    ASSERT_TRUE(focus.running()->task.has_value()) << "on the picked task";
    EXPECT_EQ(focus.shortBreakMinutes(), 9);
    EXPECT_FALSE(features.plan().ai().coach().has_value()) << "the suggestion goes";
    EXPECT_FALSE(coach.canCoach()) << "no coaching while a session runs";
    EXPECT_FALSE(first(*view, "preset:Sprint")->isEnabled());
    // The session is cancelled so the test ends with nothing running.
    focus.cancel();
}

TEST(FocusCoachText, TheSuggestionsLine)
{
    // The reason is appended after ". " only when there is one; an empty reason leaves the
    // sentence without a trailing full stop.
    EXPECT_EQ(FocusCoachModel::pickDetailOf(25, 5, QString()).toStdString(),
              "25 minutes, then a 5 minute break");
    EXPECT_EQ(FocusCoachModel::pickDetailOf(25, 5, QStringLiteral("Go")).toStdString(),
              "25 minutes, then a 5 minute break. Go");
}
