// The focus page: its rules as tables, and the page offscreen over a real
// focus session on a driven clock, in every state, with its controls acting
// on the session. Also every plant at every stage in one contact sheet.
// CORVEL_RENDER_DIR=<folder> writes the PNGs.
#include "QuickRender.h"

#include "ManualDelays.h"

#include "Modules/Focus/FocusSession.h"
#include "Modules/Shield/ShieldEngine.h"
#include "Modules/Timer/TimerState.h"
#include "UI/PanelParts/Focus/FocusPageModel.h"
#include "UI/PanelParts/Focus/FocusPageRules.h"

#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Imports these statically linked QML plugins so the scenes built below can resolve their modules.
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

using namespace std::chrono;
using corvel::test::QuickView;
using Phase = FocusSession::Phase;

namespace {

TEST(FocusPageRules, TextsAndGoal)
{
    EXPECT_EQ(FocusPageRules::treesText(0), QStringLiteral("0 trees today"));
    EXPECT_EQ(FocusPageRules::treesText(1), QStringLiteral("1 tree today"));
    EXPECT_EQ(FocusPageRules::treesText(2), QStringLiteral("2 trees today"));
    // minutesText writes hours and minutes for both values and drops zero minutes after whole
    // hours. goalFraction is clamped at 1, and a zero goal counts as one minute.
    EXPECT_EQ(FocusPageRules::minutesText(0, 120), QStringLiteral("0m of 2h"));
    EXPECT_EQ(FocusPageRules::minutesText(65, 90), QStringLiteral("1h 5m of 1h 30m"));
    EXPECT_DOUBLE_EQ(FocusPageRules::goalFraction(60, 120), 0.5);
    EXPECT_DOUBLE_EQ(FocusPageRules::goalFraction(120, 120), 1);
    EXPECT_DOUBLE_EQ(FocusPageRules::goalFraction(200, 120), 1);
    EXPECT_DOUBLE_EQ(FocusPageRules::goalFraction(1, 0), 1) << "a goal of 0 counts as 1 minute";
    // The title shows the minutes as given, while plantMinutes raises 5 to 10. In stopwatch mode
    // the title names the stopwatch and no preset reads as selected.
    EXPECT_EQ(FocusPageRules::plantTitle(false, 5), QStringLiteral("Plant 5 min"));
    EXPECT_EQ(FocusPageRules::plantMinutes(5), 10);
    EXPECT_EQ(FocusPageRules::plantTitle(true, 25), QStringLiteral("Plant, stopwatch"));
    EXPECT_TRUE(FocusPageRules::presetSelected(25, 25, false));
    EXPECT_FALSE(FocusPageRules::presetSelected(25, 25, true));
    EXPECT_EQ(FocusPageRules::plantSpecies(9, {TreeSpecies::oak, TreeSpecies::pine}), TreeSpecies::oak);
    EXPECT_EQ(FocusPageRules::plantSpecies(3, {TreeSpecies::oak, TreeSpecies::pine}), TreeSpecies::oak);
    EXPECT_EQ(FocusPageRules::plantSpecies(1, {TreeSpecies::oak, TreeSpecies::pine}), TreeSpecies::pine);
}

TEST(FocusPageRules, RingDragTable)
{
    // Maps a minute count to a point on a 40-point circle around (48, 48), clockwise from 12
    // o'clock, with one turn being 120 minutes. So 30 minutes lands at 3 o'clock, (88, 48).
    const auto at = [](double minutes) {
        const double a = minutes / 120 * 2 * M_PI;
        return FocusPageRules::minutesAt(48 + 40 * std::sin(a), 48 - 40 * std::cos(a));
    };
    struct Row {
        double minutes;
        int expected;
    } rows[] = {{0, 10}, {30, 30}, {60, 60}, {90, 90}, {119.9, 120}, {7.4, 10}, {12.5, 15}, {117.6, 120}};
    for (const Row& row : rows)
        EXPECT_EQ(at(row.minutes), row.expected) << row.minutes;
    // The centre has no direction. It reads as 12 o'clock, 0 minutes, which is then raised to 10.
    EXPECT_EQ(FocusPageRules::minutesAt(48, 48), 10) << "the centre is 12 o'clock";
}

TEST(FocusPageRules, RingAndStages)
{
    using FocusPageRules::ring;
    EXPECT_EQ(ring({true, true, 25}), (FocusPageRules::Ring{0, 1}));
    // 150 minutes become 9000 seconds, 150 × 60, with a fraction of 150 / 120 = 1.25, so the
    // fraction can pass one full turn.
    EXPECT_EQ(ring({true, false, 150}), (FocusPageRules::Ring{9000, 1.25}));
    EXPECT_EQ(ring({false, false, 25, false, 30, 570, 1}).fraction, 0.001);
    EXPECT_EQ(ring({false, false, 25, true, 4000, 0, 1}), (FocusPageRules::Ring{4000, 0.001}));
    // Without the flag, under 25 minutes is a sapling, 25 a young tree, 60 a full tree and 90 a
    // blossom. With the flag set, any length shows a full tree.
    const std::pair<int, PlantStage> stages[] = {{24, PlantStage::sapling},   {25, PlantStage::youngTree},
                                                 {59, PlantStage::youngTree}, {60, PlantStage::fullTree},
                                                 {89, PlantStage::fullTree},  {90, PlantStage::blossom}};
    for (const auto& [m, stage] : stages)
        EXPECT_EQ(FocusPageRules::idleStage(m, false), stage) << m;
    EXPECT_EQ(FocusPageRules::idleStage(10, true), PlantStage::fullTree);
    // nextSpecies gives nothing when there is only one species, and wraps from the last species to
    // the first.
    EXPECT_EQ(FocusPageRules::nextSpecies({TreeSpecies::oak}, TreeSpecies::oak), std::nullopt);
    EXPECT_EQ(FocusPageRules::nextSpecies({TreeSpecies::oak, TreeSpecies::pine}, TreeSpecies::pine),
              TreeSpecies::oak);
    // The dots follow the count modulo 4, so 4 gives 0 and 5 gives 1. With the flag set, 5 gives
    // 4.
    EXPECT_EQ(FocusPageRules::cycleDots(4, false), 0);
    EXPECT_EQ(FocusPageRules::cycleDots(5, false), 1);
    EXPECT_EQ(FocusPageRules::cycleDots(5, true), 4);
}

TEST(FocusPageRules, PhaseNamesControlsSoundsTags)
{
    using FocusPageRules::phaseName;
    // Break phases name themselves. Paused wins over running and takes ", asleep" when that field
    // is set. Otherwise a focus phase reads Growing or Stopwatch, and idle reads Focus unless its
    // stopwatch field is set.
    EXPECT_EQ(phaseName({Phase::longBreak}), QStringLiteral("Long break"));
    EXPECT_EQ(phaseName({Phase::focus, true, true}), QStringLiteral("Paused, asleep"));
    EXPECT_EQ(phaseName({Phase::focus, false, true}), QStringLiteral("Paused"));
    EXPECT_EQ(phaseName({Phase::focus, false, false, true}), QStringLiteral("Stopwatch"));
    EXPECT_EQ(phaseName({Phase::focus}), QStringLiteral("Growing"));
    EXPECT_EQ(phaseName({Phase::idle, false, false, false, true}), QStringLiteral("Stopwatch"));
    EXPECT_EQ(phaseName({Phase::idle}), QStringLiteral("Focus"));

    using C = FocusPageRules::Controls;
    // The first field forces skipBreak whatever follows. With every field false the controls are
    // pause and give up, and the fourth field alone leaves only cancel.
    EXPECT_EQ(FocusPageRules::controls({true, true, true}), C::skipBreak);
    EXPECT_EQ(FocusPageRules::controls({false, true, true}), C::resumeOrEnd);
    EXPECT_EQ(FocusPageRules::controls({false, false, true, false, true}), C::resumeOrGiveUp)
        << "a paused stopwatch resumes, it does not finish";
    EXPECT_EQ(FocusPageRules::controls({false, false, false, false, true}), C::finishOrGiveUp);
    EXPECT_EQ(FocusPageRules::controls({false, false, false, false, false}), C::pauseOrGiveUp);
    EXPECT_EQ(FocusPageRules::controls({false, false, false, true, false}), C::cancel);

    // An unknown sound id falls back to off. nextSound then cycles rain, brown, pink and wind,
    // then back to off, whose title is "Sound".
    AmbientSound s = FocusPageRules::soundOf(QStringLiteral("thunder"));
    EXPECT_EQ(s, AmbientSound::off);
    QStringList titles;
    for (int i = 0; i < 6; ++i) {
        titles << FocusPageRules::soundTitle(s);
        s = FocusPageRules::nextSound(s);
    }
    EXPECT_EQ(titles.join(u','), QStringLiteral("Sound,Rain,Brown,Pink,Wind,Sound"));

    const std::vector<QString> ids{QStringLiteral("a"), QStringLiteral("b")};
    // No tags give nothing. The last tag wraps to the first, and an id not in the list, or no id,
    // starts at the first.
    EXPECT_EQ(FocusPageRules::nextTag({}, QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(FocusPageRules::nextTag(ids, QStringLiteral("b")), QStringLiteral("a"));
    EXPECT_EQ(FocusPageRules::nextTag(ids, QStringLiteral("archived")), QStringLiteral("a"));
    EXPECT_EQ(FocusPageRules::nextTag(ids, std::nullopt), QStringLiteral("a"));
}

// A real session on a driven clock and hand-advanced timers.
class FocusPageViews : public ::testing::Test {
protected:
    FocusPageViews()
    {
        FocusSession::Environment env;
        // The session reads time only through this clock, so t alone decides what it sees as now.
        env.clock = [this] { return t; };
        // Timed callbacks go through the manual delays, so nothing fires until advance runs them.
        env.delays = &delays;
        focus = std::make_unique<FocusSession>(std::move(env));
    }
    void advance(double seconds)
    {
        // Moves the clock first, then runs the delays now due, then gives the model the new time,
        // so callbacks and the page see the same instant.
        t += duration_cast<system_clock::duration>(duration<double>(seconds));
        delays.advance(seconds);
        sync();
    }
    void sync()
    {
        // The model exists only once open has run; before that there is no page to tell.
        if (model)
            model->setNow(duration<double>(t.time_since_epoch()).count());
    }
    std::unique_ptr<QuickView> open()
    {
        auto view = std::make_unique<QuickView>(
            *kit.services, QStringLiteral("import Quelby.PanelParts\nFocusPage { width: 376; live: false }"),
            QVariantMap{{QStringLiteral("session"), QVariant::fromValue(focus.get())},
                        {QStringLiteral("timer"), QVariant::fromValue(&timer)}},
            QSize(376, 204));
        EXPECT_EQ(view->error().toStdString(), "");
        // The page's model is reached through its parts property. It belongs to the view, so this
        // pointer dies with it.
        model = view->root()->property("parts").value<FocusPageModel*>();
        // Hands the model the same manual delays, so its own timers, such as the give-up disarm,
        // move only with advance.
        model->setDelays(&delays);
        sync();
        // Syncing before settling lets the first frame render at t with its transitions run.
        view->settle(80);
        return view;
    }
    bool shows(QuickView& view, const char* name)
    {
        const QQuickItem* item = view.find(QString::fromLatin1(name));
        // A missing item counts as not shown, so tests can check for absence directly.
        return item && item->isVisible();
    }
    QString text(QuickView& view, const char* name)
    {
        const QQuickItem* item = view.find(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }

    corvel::test::TestKit kit;
    // The fixed start instant. The clock lambda reads it through this, so each advance is seen at
    // once.
    system_clock::time_point t = system_clock::from_time_t(1'800'000'000);
    corvel::test::ManualDelays delays;
    std::unique_ptr<FocusSession> focus;
    TimerState timer;
    // Raw pointer into the open view's QML, valid only while that view lives.
    FocusPageModel* model = nullptr;
};

TEST_F(FocusPageViews, IdleSetUpPlantsATimedSession)
{
    auto view = open();
    EXPECT_TRUE(shows(*view, "idleSetup"));
    EXPECT_FALSE(shows(*view, "sessionControls"));
    EXPECT_EQ(text(*view, "treesToday"), QStringLiteral("0 trees today"));
    // The idle page starts from the session's default 25 minutes, which the clock echoes as 25:00.
    EXPECT_EQ(text(*view, "plantTitle"), QStringLiteral("Plant 25 min"));
    EXPECT_EQ(view->find(QStringLiteral("focusClock"))->property("text").toString(), QStringLiteral("25:00"));
    view->settle(500);
    view->save(QStringLiteral("focus-page-idle"));

    model->choosePreset(45);
    EXPECT_EQ(focus->focusMinutes(), 45);
    // (96, 48) is straight right of the ring's centre at (48, 48), a quarter of the 120-minute
    // turn, so 30 minutes.
    model->dragTo(96, 48); // 3 o'clock
    EXPECT_EQ(focus->focusMinutes(), 30);
    model->primary();
    ASSERT_TRUE(focus->running());
    // Planting uses the minutes last chosen, so 30 × 60 seconds in timer mode.
    EXPECT_EQ(focus->running()->plannedSeconds, 30 * 60);
    EXPECT_EQ(focus->running()->mode, FocusMode::timer);
    view->settle(40);
    EXPECT_TRUE(shows(*view, "sessionControls"));
    // Just after planting, the session is inside its free-cancel window and Cancel is the only way
    // out. By 300 seconds later, pause and give up have replaced it.
    EXPECT_TRUE(shows(*view, "cancel")) << "inside the free-cancel window only Cancel";
    EXPECT_FALSE(shows(*view, "giveUp"));

    advance(300);
    view->settle(40);
    EXPECT_TRUE(shows(*view, "pause"));
    EXPECT_TRUE(shows(*view, "giveUp"));
    EXPECT_EQ(text(*view, "sessionSubtitle"), QStringLiteral("Growing"));
    view->settle(500);
    view->save(QStringLiteral("focus-page-running-timed"));

    // Pausing keeps the remaining time on the session and dims the plant to half opacity. The
    // second toggle resumes, so the give-up checks start from a running session.
    model->togglePause();
    view->settle(500);
    EXPECT_TRUE(focus->pausedRemaining().has_value());
    EXPECT_TRUE(shows(*view, "resume"));
    EXPECT_EQ(text(*view, "sessionSubtitle"), QStringLiteral("Paused"));
    EXPECT_DOUBLE_EQ(view->find(QStringLiteral("focusPlant"))->opacity(), 0.5);
    view->settle(500);
    view->save(QStringLiteral("focus-page-paused"));
    model->togglePause();

    // Two taps give up; one tap disarms after 3 seconds.
    model->giveUp();
    view->settle(20);
    EXPECT_EQ(view->find(QStringLiteral("giveUp"))->property("title").toString(),
              QStringLiteral("Tap again to give up"));
    // The 3-second disarm is a manual delay, so advance(3) fires it. After that, two quick taps
    // end the session as given up.
    advance(3);
    EXPECT_FALSE(model->confirming());
    model->giveUp();
    model->giveUp();
    EXPECT_FALSE(focus->running());
    ASSERT_TRUE(focus->lastRecord());
    EXPECT_EQ(focus->lastRecord()->outcome, FocusOutcome::gaveUp);
}

// The ring's 7-point stroke is centred on the frame's circle; it was once cut
// flat where it passes outside the 96-point frame.
TEST_F(FocusPageViews, TheRingIsDrawnWholeAroundItsFrame)
{
    auto view = open();
    view->settle(300);
    const QImage image = view->grab();
    const QQuickItem* ring = view->find(QStringLiteral("focusRing"));
    ASSERT_TRUE(ring);
    // Converts view points to image pixels, since the grab can be larger than the window on a
    // high-density screen.
    const double scale = image.width() / view->window().width();
    const QRectF frame = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    // A corner pixel away from the ring stands for the background.
    const QColor background = image.pixelColor(image.width() - 2, image.height() - 2);
    const auto painted = [&](double x, double y) {
        return image.pixelColor(int(x * scale), int(y * scale)) != background;
    };
    const double cx = frame.center().x();
    const double cy = frame.center().y();
    // A 7-point stroke centred on the frame's edge reaches 3.5 points outside it. So points 1.5 to
    // 2 out must be painted, and a point 6 out must not be.
    EXPECT_TRUE(painted(cx, frame.top() - 2)) << "top";
    EXPECT_TRUE(painted(frame.left() - 2, cy)) << "left";
    EXPECT_TRUE(painted(frame.right() + 1.5, cy)) << "right";
    EXPECT_TRUE(painted(cx, frame.bottom() + 1.5)) << "bottom";
    EXPECT_FALSE(painted(cx, frame.top() - 6)) << "nothing beyond the stroke";
}

TEST_F(FocusPageViews, StopwatchFinishesAndCompletedSessionsCount)
{
    auto view = open();
    // Stopwatch mode plants with no planned length, and the clock starts from 0:00.
    model->toggleStopwatch();
    view->settle(20);
    EXPECT_EQ(text(*view, "plantTitle"), QStringLiteral("Plant, stopwatch"));
    EXPECT_EQ(view->find(QStringLiteral("focusClock"))->property("text").toString(), QStringLiteral("0:00"));
    model->primary();
    ASSERT_TRUE(focus->isStopwatch());
    EXPECT_EQ(focus->running()->plannedSeconds, 0);
    advance(25 * 60);
    view->settle(40);
    // After 25 minutes the stopwatch offers Finish, and finishing records a completed session.
    EXPECT_TRUE(shows(*view, "finish"));
    EXPECT_TRUE(shows(*view, "soundIcon"));
    EXPECT_EQ(text(*view, "sessionSubtitle"), QStringLiteral("Stopwatch"));
    view->settle(500);
    view->save(QStringLiteral("focus-page-running-open-ended"));
    model->finish();
    EXPECT_FALSE(focus->running());
    EXPECT_EQ(focus->lastRecord()->outcome, FocusOutcome::completed);

    // A timed session that runs out counts a tree.
    model->choosePreset(15);
    model->primary();
    // One second past the 15 minutes lets the session end on its own. Together with the stopwatch
    // run, that makes two sessions today.
    advance(15 * 60 + 1);
    view->settle(40);
    EXPECT_EQ(focus->sessionsToday(), 2);
    // The idle checks run only when the session went straight back to idle after ending.
    if (focus->phase() == Phase::idle) {
        EXPECT_EQ(text(*view, "treesToday"), QStringLiteral("2 trees today"));
        EXPECT_EQ(view->find(QStringLiteral("preset15"))->property("selected").toBool(), true);
        EXPECT_EQ(view->find(QStringLiteral("preset25"))->property("selected").toBool(), false);
        view->settle(500);
        view->save(QStringLiteral("focus-page-done"));
    }
}

TEST_F(FocusPageViews, StrictSessionGivesUpOnlyByHolding)
{
    // deepByDefault, plus a deepStrict that always answers true, makes the next planted session
    // strict.
    focus->updatePrefs([](FocusPrefs& p) { p.deepByDefault = true; });
    focus->deepStrict = [] { return true; };
    auto view = open();
    model->primary();
    ASSERT_TRUE(focus->running());
    EXPECT_TRUE(focus->running()->strict);
    advance(120);
    view->settle(40);
    EXPECT_TRUE(shows(*view, "holdGiveUp"));
    EXPECT_FALSE(shows(*view, "giveUp"));
    EXPECT_EQ(text(*view, "sessionSubtitle"), QStringLiteral("Growing, Deep focus"));
    view->settle(500);
    view->save(QStringLiteral("focus-page-strict-hold"));
    // A strict session offers only the hold control. Its activated signal is invoked directly
    // instead of acting out the hold.
    QMetaObject::invokeMethod(view->find(QStringLiteral("holdGiveUp")), "activated");
    EXPECT_FALSE(focus->running());
    EXPECT_EQ(focus->lastRecord()->outcome, FocusOutcome::gaveUp);
}

TEST_F(FocusPageViews, BreakShowsCupAndSkips)
{
    // The break starts before the page opens, so the page must show it on its first render.
    focus->startBreak(5);
    auto view = open();
    EXPECT_TRUE(shows(*view, "focusCup"));
    EXPECT_FALSE(shows(*view, "focusPlant"));
    EXPECT_FALSE(shows(*view, "sessionDot"));
    EXPECT_FALSE(shows(*view, "noteRow"));
    EXPECT_EQ(text(*view, "sessionTitle"), QStringLiteral("Break"));
    EXPECT_EQ(text(*view, "sessionSubtitle"), QStringLiteral("Stretch, breathe, water"));
    EXPECT_TRUE(shows(*view, "skipBreak"));
    view->settle(500);
    view->save(QStringLiteral("focus-page-break"));
    // skip ends the break and returns the session to idle.
    model->skip();
    EXPECT_EQ(focus->phase(), Phase::idle);
}

// Reopening the page over a running session keeps the note typed before.
TEST_F(FocusPageViews, NoteDraftSurvivesReopening)
{
    {
        // The view lives only inside this block; leaving the block destroys the page and its
        // model.
        auto view = open();
        model->primary();
        // The session stores at most 200 characters, while the model keeps all 250 as typed.
        model->setNote(QString(250, QLatin1Char('n')));
        EXPECT_EQ(focus->running()->note.size(), 200);
        EXPECT_EQ(model->note().size(), 250) << "the field keeps showing all of it";
    }
    // model pointed into the destroyed view. Clearing it keeps sync from touching it before open
    // sets the new one.
    model = nullptr;
    auto again = open();
    // The reopened page loads the note from the running session, so it shows the stored 200
    // characters, not the 250-character draft.
    EXPECT_EQ(model->note(), QString(200, QLatin1Char('n')));
    EXPECT_EQ(again->find(QStringLiteral("noteField"))->property("text").toString(),
              QString(200, QLatin1Char('n')));
    EXPECT_EQ(focus->running()->note, QString(200, QLatin1Char('n')));

    // A session planted elsewhere brings its own (empty) note, not the last one's draft.
    ASSERT_TRUE(focus->cancel());
    // A session planted directly on the session, not through the page, resets the model's note to
    // empty.
    focus->plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    EXPECT_EQ(model->note(), QString());
}

TEST(GardenContactSheet, EverySpeciesAtEveryStage)
{
    corvel::test::TestKit kit;
    // A 7 by 7 grid of 64-point PlantArt tiles. The row is the species, index / 7, and the column
    // is the stage, index % 7, so every pairing appears once.
    QuickView view(*kit.services, QStringLiteral(R"(
import Quelby.Kit
import QtQuick
Rectangle {
    color: "#111"
    Grid {
        columns: 7
        Repeater {
            model: 49
            PlantArt {
                required property int index
                width: 64; height: 64
                species: Math.floor(index / 7)
                stage: index % 7
                ground: true
            }
        }
    }
})"),
                   {}, QSize(448, 448));
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle(80);
    const QImage sheet = view.grab();
    // The golden blossom (bottom right) is drawn: not only the background.
    EXPECT_NE(sheet.pixelColor(6 * 64 + 32, 6 * 64 + 26), QColor(0x11, 0x11, 0x11));
    view.save(QStringLiteral("garden-contact-sheet"));
}

} // namespace

TEST_F(FocusPageViews, TheDeepPillWaitsForTheBlockingListsToBeLookedOver)
{
    // A shield engine whose book starts from empty lists, not yet marked reviewed, is set as the
    // page's shield.
    ShieldBook book = ShieldBook::starting({});
    ShieldEngine::Setup setup;
    setup.initial = book;
    ShieldEngine shield({}, std::move(setup));
    auto view = open();
    view->root()->setProperty("shield", QVariant::fromValue(&shield));
    view->settle(40);
    EXPECT_FALSE(model->reviewed());
    int asked = 0;
    QObject::connect(model, &FocusPageModel::focusSectionWanted, model, [&] { ++asked; });
    // Before review, a click only emits focusSectionWanted, once, and leaves deep focus off.
    QMetaObject::invokeMethod(view->find(QStringLiteral("deepPill")), "clicked");
    EXPECT_EQ(asked, 1) << "the lists are looked over in the main window first";
    EXPECT_FALSE(focus->book().prefs.deepByDefault);

    // After markReviewed, the model sees the lists as reviewed, and the same click turns deep
    // focus on in the session's prefs.
    shield.markReviewed();
    view->settle(40);
    EXPECT_TRUE(model->reviewed());
    QMetaObject::invokeMethod(view->find(QStringLiteral("deepPill")), "clicked");
    EXPECT_TRUE(focus->book().prefs.deepByDefault);
    EXPECT_TRUE(model->deepOn());
}
