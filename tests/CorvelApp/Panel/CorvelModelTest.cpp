/*
 * Exercises CorvelModel, which turns feature states into one presentation and, from it, a layout,
 * an accent, a bubble and a list of live activities. Each of these values is published through its
 * own signal, and only when a refresh actually changes it. The fixture wires the model to
 * in-memory defaults, a fixed clock and a sound kit whose silent player records every cue. The
 * feature objects (media, timer, calendar, account, command and others) come from FeatureFixture;
 * tests set them, call refresh() or a setter, then read signals and properties.
 */
#include "Panel/CorvelModel.h"

#include "Base/Defaults.h"
#include "Base/PanelColors.h"
#include "Base/SoundKit.h"
#include "Platform/SilentSoundPlayer.h"

#include "FeatureFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using Kind = CompactActivityKind;

namespace {

class CorvelModelTest : public ::testing::Test, public corvel::test::FeatureFixture {
protected:
    // Members are initialised before this body runs, so defaults and `now` already exist. Members
    // are destroyed in reverse order, so the model goes before the sound kit and the defaults it
    // holds references to.
    CorvelModelTest()
    {
        auto player = std::make_unique<SilentSoundPlayer>();
        // Keeps a raw pointer to the player so tests can read the cues it has played after the
        // sound kit takes ownership.
        silent = player.get();
        sounds = std::make_unique<SoundKit>(dir / "sounds", std::move(player));
        // The cue files are written off the GUI thread: ready before the first cue, as after a first run.
        sounds->prepare();
        sounds->flush();
        // The clock lambda reads `now` on every call, so a test can move time by assigning `now`.
        model = std::make_unique<CorvelModel>(NotchGeometry{true, QSizeF(198, 32), 756, 982}, features,
                                              CorvelModel::Environment{*defaults, [this] { return now; }, sounds.get()});
    }

    void setCamera(bool on)
    {
        devices.setCameraRunning(on);
        // The spy is created before tick() so that a change emitted right away is not missed.
        // wait() runs the event loop for up to two seconds in case the signal arrives later.
        QSignalSpy spy(&features.privacy(), &PrivacyState::cameraOnChanged);
        features.privacy().tick();
        ASSERT_TRUE(spy.wait(2000));
    }

    std::vector<Kind> live() const
    {
        std::vector<Kind> kinds;
        // Keeps the model's order, which is its ranking of the activities.
        for (const CompactActivity& a : model->liveActivities())
            kinds.push_back(a.kind());
        return kinds;
    }

    CorvelConfig configWithTabs(std::vector<CorvelPage> tabs)
    {
        // Starts from the live config so that only the tabs differ.
        CorvelConfig config = model->config();
        config.tabs = std::move(tabs);
        return config;
    }

    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    SilentSoundPlayer* silent = nullptr;
    std::unique_ptr<SoundKit> sounds;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::from_time_t(1'700'000'000);
    std::unique_ptr<CorvelModel> model;
};

} // namespace

TEST_F(CorvelModelTest, RefreshPublishesOnlyRealChanges)
{
    // Until refresh() or a setter runs, the model reports idle without looking at any feature.
    EXPECT_EQ(model->presentation(), Presentation::idle()) << "idle until the first refresh";
    QSignalSpy presented(model.get(), &CorvelModel::presentationChanged);
    // Two refreshes with nothing changed must emit nothing.
    model->refresh();
    model->refresh();
    EXPECT_EQ(presented.count(), 0);

    media.setPlaying(true);
    EXPECT_EQ(presented.count(), 0) << "feature changes wait for the controller's refresh";
    model->refresh();
    EXPECT_EQ(model->presentation(), Presentation::compact(CompactActivity::media()));
    // A refresh that finds the same presentation emits nothing, so the count stays at one.
    model->refresh();
    EXPECT_EQ(presented.count(), 1);

    model->setUserExpanded(true);
    EXPECT_EQ(model->presentation(), Presentation::hub(CorvelPage::dashboard)) << "the setter refreshes";
    // Setting the same value again is a no-op, so two signals in total.
    model->setUserExpanded(true);
    EXPECT_EQ(presented.count(), 2);
}

TEST_F(CorvelModelTest, RefreshPublishesEachDerivedValueOnItsOwn)
{
    model->refresh();
    // Spies start after the first refresh, so only changes made from here on are counted.
    QSignalSpy layout(model.get(), &CorvelModel::layoutChanged);
    QSignalSpy accent(model.get(), &CorvelModel::accentChanged);
    QSignalSpy bubble(model.get(), &CorvelModel::bubbleChanged);
    QSignalSpy live(model.get(), &CorvelModel::liveChanged);

    media.setTitle(QStringLiteral("Song"));
    media.setAccent(QColor(200, 10, 90));
    media.setPlaying(true);
    EXPECT_EQ(live.count(), 0) << "feature changes wait for a refresh";
    model->refresh();
    EXPECT_EQ(live.count(), 1);
    EXPECT_EQ(layout.count(), 1) << "idle became a closed panel with wings";
    EXPECT_EQ(accent.count(), 1);
    EXPECT_EQ(model->accent(), QColor(200, 10, 90));
    // A single activity shows no bubble.
    EXPECT_EQ(bubble.count(), 0);
    EXPECT_EQ(model->property("kind").toInt(), int(PresentationKind::Compact));
    EXPECT_EQ(model->property("activity").toInt(), int(ActivityKind::Media));

    media.setAccent(QColor(1, 2, 3));
    model->refresh();
    EXPECT_EQ(accent.count(), 2) << "only the accent moved";
    EXPECT_EQ(live.count(), 1);
    EXPECT_EQ(layout.count(), 1);

    // A paused timer with time left counts as a live timer activity.
    timer.setPausedRemaining(30.0);
    model->refresh();
    EXPECT_EQ(bubble.count(), 1) << "a second activity brings the bubble";
    EXPECT_EQ(model->property("activity").toInt(), int(ActivityKind::Timer)) << "the timer leads";
    EXPECT_EQ(model->property("secondary").toInt(), int(ActivityKind::Media));
    EXPECT_FALSE(model->bubble().isEmpty());
    EXPECT_EQ(accent.count(), 3);
    EXPECT_EQ(live.count(), 2);

    system.setBatteryPercent(50);
    model->refresh();
    // The battery is not one of the values the panel reads, so no signal fires.
    EXPECT_EQ(accent.count(), 3) << "nothing the panel reads moved";
    EXPECT_EQ(live.count(), 2);
    EXPECT_EQ(bubble.count(), 1);
}

TEST_F(CorvelModelTest, GoSetsDirectionAndPlaysThePageCue)
{
    // Tab order sets the direction: moving to a later tab gives 1 and to an earlier one gives -1.
    model->setConfig(
        configWithTabs({CorvelPage::dashboard, CorvelPage::plan, CorvelPage::timer, CorvelPage::notes}));
    struct Row {
        const char* name;
        CorvelPage from;
        CorvelPage to;
        double direction;
    };
    // Pages outside the tabs are compared by their raw enum values.
    const Row rows[] = {
        {"back along the tabs", CorvelPage::notes, CorvelPage::dashboard, -1},
        {"forward along the tabs", CorvelPage::plan, CorvelPage::notes, 1},
        {"from a page outside the tabs by raw value", CorvelPage::apps, CorvelPage::plan, -1},
        {"to a page outside the tabs by raw value", CorvelPage::plan, CorvelPage::apps, 1},
    };
    // Captures change() from inside pageChanged, since that is the moment a view animating the
    // page reads it.
    std::optional<CorvelModel::Change> duringPageChange;
    QObject::connect(model.get(), &CorvelModel::pageChanged, model.get(),
                     [&] { duringPageChange = model->change(); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        model->setPage(row.from);
        // Resetting the direction and the capture per row keeps one row's result from leaking into
        // the next.
        model->setPageDirection(0);
        duringPageChange.reset();
        model->go(row.to);
        EXPECT_EQ(model->page(), row.to);
        EXPECT_EQ(model->pageDirection(), row.direction);
        EXPECT_EQ(duringPageChange, CorvelModel::Change::snappy);
    }
    const std::size_t plays = silent->played().size();
    // Each of the four go() calls played one page cue.
    EXPECT_EQ(plays, 4u);
    model->setPageDirection(0);
    // The last row left the page on apps, so this go() targets the current page.
    model->go(CorvelPage::apps);
    EXPECT_EQ(model->pageDirection(), 0) << "the current page changes nothing";
    EXPECT_EQ(silent->played().size(), plays);
}

TEST_F(CorvelModelTest, HiddenActivitiesAreForgottenOnceTheyEnd)
{
    media.setPlaying(true);
    timer.setPausedRemaining(30.0);
    model->refresh();
    model->hide(CompactActivity::media());
    // Hiding the same activity twice stores it once.
    model->hide(CompactActivity::media());
    EXPECT_EQ(model->hiddenActivities().size(), 1u);
    EXPECT_EQ(live(), std::vector{Kind::timer});
    EXPECT_EQ(model->presentation(), Presentation::compact(CompactActivity::timer()));

    media.setPlaying(false);
    model->refresh();
    // Once media stops, its hidden entry is dropped, so playing again shows it without unhiding.
    EXPECT_TRUE(model->hiddenActivities().empty());
    media.setPlaying(true);
    model->refresh();
    EXPECT_EQ(live(), (std::vector{Kind::timer, Kind::media})) << "shown again when live again";

    // A forced activity replaces the live list outright.
    model->forcedCompact = CompactActivity::agent();
    model->hide(CompactActivity::media());
    media.setPlaying(false);
    model->refresh();
    EXPECT_EQ(model->hiddenActivities().size(), 1u) << "a forced list leaves the hidden list alone";
    EXPECT_EQ(live(), std::vector{Kind::agent});
}

TEST_F(CorvelModelTest, OpenedActivityThatEndsIsClosed)
{
    timer.setPausedRemaining(30.0);
    // Opening an activity also counts as a user open.
    model->setExpandedActivity(CompactActivity::timer());
    EXPECT_EQ(model->presentation(), Presentation::activity(CompactActivity::timer()));
    EXPECT_TRUE(model->isUserOpen());

    // Ending the timer and starting media in the same refresh shows that the panel falls back to
    // the activity still live.
    timer.setPausedRemaining(std::nullopt);
    media.setPlaying(true);
    model->refresh();
    EXPECT_EQ(model->expandedActivity(), std::nullopt);
    EXPECT_EQ(model->presentation(), Presentation::compact(CompactActivity::media()));
}

TEST_F(CorvelModelTest, MeetingWindowComesFromTheCalendar)
{
    CalendarNext::Event event;
    event.id = QStringLiteral("standup");
    event.color = QColor(10, 20, 30);
    // 599 seconds ahead is inside the meeting window, and 601 seconds ahead is outside it.
    event.start = now + 599s;
    event.end = event.start + 900s;
    features.calendar().setEvents({event});
    // live() is read without a refresh, so the list follows the calendar at once. The accent only
    // follows after a refresh.
    EXPECT_EQ(live(), std::vector{Kind::meeting});
    model->refresh();
    EXPECT_EQ(model->accent(), QColor(10, 20, 30));

    event.start = now + 601s;
    event.end = event.start + 900s;
    features.calendar().setEvents({event});
    EXPECT_TRUE(live().empty());
}

TEST_F(CorvelModelTest, AlertAtTheHeadIsShownAndSounds)
{
    // Sounds are enabled here so the alert's cue is played. The silent player records it under the
    // cue's file name.
    sounds->setEnabled(true);
    CorvelAlert alert;
    alert.kind = CorvelAlert::Kind::timerDone;
    alert.title = QStringLiteral("Timer done");
    alert.sound = SoundKit::Cue::success;
    model->alerts().post(alert);
    model->refresh();
    EXPECT_EQ(model->presentation(), Presentation::alert(alert.id));
    EXPECT_EQ(model->alerts().shownID(), alert.id);
    EXPECT_EQ(model->accent(), PanelColors::orange());
    ASSERT_EQ(silent->played().size(), 1u);
    EXPECT_EQ(silent->played().front().filename(), "success.wav");

    const CorvelLayout shape = model->layout(model->presentation());
    // A new alert shows the small alert height: notch 32 plus 48.
    EXPECT_EQ(shape.height, 32 + 48);
    EXPECT_EQ(model->tier(model->presentation()), CorvelTier::small);

    // Opening the hub takes the alert off screen, so no alert is reported as shown.
    model->setUserExpanded(true);
    EXPECT_EQ(model->alerts().shownID(), std::nullopt) << "the hub covers the alert";
}

TEST_F(CorvelModelTest, ASignInNeedNeverLocksThePanelAway)
{
    model->setUserExpanded(true);
    account.setNeedsSignIn(true);
    // Lets queued account signals reach the model before the presentation is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(model->presentation(), Presentation::hub(CorvelPage::dashboard));
    // The sign-in layout can be asked for directly. An error adds 20 to its height.
    EXPECT_EQ(model->layout(Presentation::signIn()).height, 32 + 112);
    account.setError(QStringLiteral("Wrong password"));
    EXPECT_EQ(model->layout(Presentation::signIn()).height, 32 + 132);
}

TEST_F(CorvelModelTest, ConfigIsSavedUnlessSuspended)
{
    CorvelConfig quiet = model->config();
    quiet.behavior.sounds = false;
    // With saving suspended, setConfig() still applies the config, turning sounds off, but writes
    // nothing to the defaults.
    model->savingSuspended = true;
    model->setConfig(quiet);
    EXPECT_FALSE(defaults->contains(CorvelConfigStore::key));
    EXPECT_FALSE(sounds->enabled());

    model->savingSuspended = false;
    quiet.behavior.sounds = true;
    model->setConfig(quiet);
    EXPECT_TRUE(defaults->contains(CorvelConfigStore::key));
    EXPECT_TRUE(sounds->enabled());
}

TEST_F(CorvelModelTest, WingsBubbleAndAccentInTheModel)
{
    timer.setPausedRemaining(60.0);
    media.setPlaying(true);
    model->refresh();
    EXPECT_EQ(model->presentation(), Presentation::compact(CompactActivity::timer()));
    // The timer's wing is 54, giving 198 + 2 * 54 = 306.
    EXPECT_EQ(model->compactWing(), 54);
    const CorvelLayout shape = model->layout(model->presentation());
    EXPECT_EQ(shape.width, 306);
    // Media is the second activity, so the bubble appears at the frame worked out in
    // CorvelLayoutTest.
    EXPECT_EQ(model->bubbleFrame(600), QRectF(460, 1.5, 29, 29));
    EXPECT_EQ(model->accent(), PanelColors::orange());

    // The camera running makes privacy lead; the timer becomes the secondary activity and the
    // accent turns green.
    setCamera(true);
    model->refresh();
    EXPECT_EQ(model->presentation(), Presentation::compact(CompactActivity::privacy()));
    EXPECT_EQ(model->accent(), PanelColors::green());
    EXPECT_EQ(model->secondaryActivity(), CompactActivity::timer());

    media.setPlaying(false);
    timer.setPausedRemaining(std::nullopt);
    model->refresh();
    // With only privacy left there is no second activity, so the bubble frame is nullopt.
    EXPECT_EQ(model->bubbleFrame(600), std::nullopt);
}

// The open palette once kept the height of the rows it opened with.
TEST_F(CorvelModelTest, ThePaletteTakesTheHeightOfItsRows)
{
    // Builds n result rows whose ids are 0..n-1.
    const auto rows = [](int n) {
        QList<CommandState::Item> items;
        for (int i = 0; i < n; ++i)
            items.push_back(
                CommandState::Item{QString::number(i), QStringLiteral("Row"), {}, {}, {}, 0, false, {}});
        return items;
    };
    const double h = 32;
    command.setResults(rows(4));
    // apply() runs the setter with the change kind `open` in force.
    model->apply(CorvelModel::Change::open, [&] { model->setCommandOpen(true); });
    ASSERT_EQ(model->presentation().kind(), Presentation::Kind::command);
    // With 4 rows: 32 + 6 + 38 + 8 + 38 * 4 + 12 = 248.
    EXPECT_DOUBLE_EQ(model->currentLayout().height, h + 6 + 38 + 8 + 38 * 4 + 12);

    QSignalSpy changed(model.get(), &CorvelModel::layoutChanged);
    for (const int n : {2, 3, 0, 9}) {
        SCOPED_TRACE(n);
        command.setResults(rows(n));
        // The layout follows the results while the palette is open, with no refresh. The clamp
        // means 0 rows still pays for one and 9 rows pay for six.
        EXPECT_DOUBLE_EQ(model->currentLayout().height, h + 6 + 38 + 8 + 38.0 * std::clamp(n, 1, 6) + 12);
    }
    // Heights for 2, 3, 0 and 9 rows are each different from the one before, so all four changes
    // emit.
    EXPECT_EQ(changed.count(), 4);

    // Closed, the rows change nothing.
    model->apply(CorvelModel::Change::collapse, [&] { model->setCommandOpen(false); });
    // After collapsing, the palette rows no longer affect the layout.
    const CorvelLayout closed = model->currentLayout();
    command.setResults(rows(1));
    EXPECT_EQ(model->currentLayout(), closed);
}

TEST_F(CorvelModelTest, ApplyPublishesTheChangeKindForThatChangeOnly)
{
    // What a view animating the layout reads when the layout changes.
    std::vector<CorvelModel::Change> seen;
    // Records change() inside each layoutChanged, as a view would when choosing its animation.
    QObject::connect(model.get(), &CorvelModel::layoutChanged, model.get(),
                     [&] { seen.push_back(model->change()); });
    model->apply(CorvelModel::Change::open, [&] { model->setUserExpanded(true); });
    EXPECT_EQ(seen, std::vector{CorvelModel::Change::open});
    EXPECT_EQ(model->presentation(), Presentation::hub(CorvelPage::dashboard));
    // Regression: the kind stayed set, so a later change nobody animated took the last curve.
    EXPECT_EQ(model->change(), CorvelModel::Change::morph);
    seen.clear();
    // A setter called outside apply() publishes morph.
    model->setUserExpanded(false);
    EXPECT_EQ(seen, std::vector{CorvelModel::Change::morph});
    // With nothing alerting, the preferred page is the first tab. An alerting timer makes the
    // timer page preferred.
    EXPECT_EQ(model->preferredPage(), model->config().tabs.front());
    timer.setAlerting(true);
    EXPECT_EQ(model->preferredPage(), CorvelPage::timer);
}
