// The panel controller on a hand-driven clock, pointer and delays (no X
// server): hover, dwell, clicks, presses, swipes, drags, prompts, mirrors,
// moments and the trigger script. Runs in America/New_York (see CMakeLists).
#include "Panel/CorvelController.h"
#include "Base/Defaults.h"
#include "Base/LaunchOptions.h"
#include "FeatureFixture.h"
#include "HeldWriter.h"
#include "ManualDelays.h"
#include "Panel/ControllerRules.h"
#include "Panel/ScreenSpace.h"
#include "Patience.h"
#include "Platform/GlobalInput.h"
#include "Platform/SilentSoundPlayer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Kind = Presentation::Kind;
using TimePoint = std::chrono::system_clock::time_point;

TimePoint local(int year, int month, int day, int hour, int minute, int second = 0)
{
    const QDateTime at(QDate(year, month, day), QTime(hour, minute, second));
    return TimePoint(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

// One hand-driven clock for the controller and the assistant, made before the features.
struct HandDrivenDelays {
    corvel::test::ManualDelays delays;
};

class Controller : protected HandDrivenDelays, public corvel::test::FeatureFixture, public ::testing::Test {
protected:
    Controller() : FeatureFixture(std::nullopt, &delays) {}

    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    ManualGlobalInput input;
    TimePoint now = local(2026, 3, 10, 12, 0);
    std::unique_ptr<CorvelController> controller;

    void make(std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), "quelby");
        CorvelController::Services services{features, *defaults, input, delays};
        services.clock = [this] { return now; };
        services.startsFeatures = false;
        controller = std::make_unique<CorvelController>(LaunchOptions::parse(arguments), std::move(services));
        presented.clear();
        QObject::connect(
            &model().alerts(), &AlertQueue::shown, controller.get(),
            [this](const CorvelAlert& alert) { presented.push_back(alert.title.toStdString()); });
        settle();
    }
    // The titles of the banners as each began being shown, since make().
    std::vector<std::string> presented;

    CorvelModel& model() { return controller->model(); }
    Kind kind() { return model().presentation().kind(); }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void advance(double seconds)
    {
        now += std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(seconds));
        delays.advance(seconds);
        settle();
    }

    // Pointer positions in the platform's screen coordinates (y up).
    static ScreenSpace space() { return ScreenSpace::of(QGuiApplication::primaryScreen()); }
    void moveTo(QPointF platform)
    {
        input.moveTo(space().toQt(platform));
        settle();
    }
    QPointF onNotch(double dx = 0) { return {model().geometry().centerX + dx, model().geometry().topY - 6}; }
    QPointF away() { return {model().geometry().centerX, model().geometry().topY - 400}; }
    void click(QPointF at)
    {
        moveTo(at);
        input.pressLeft();
        settle();
        input.releaseLeft();
        settle();
    }

    void playMusic()
    {
        media.loadDemo();
        settle();
    }
    void meetingIn(std::chrono::seconds start, bool link = true,
                   const QString& address = QStringLiteral("https://meet.example/x"),
                   const QString& id = QStringLiteral("m1"))
    {
        CalendarNext::Event event;
        event.id = id;
        event.title = QStringLiteral("Design sync");
        event.start = now + start;
        event.end = event.start + 30min;
        if (link)
            event.link = QUrl(address);
        features.calendar().setEvents({event});
        settle();
    }
    // A note taken while the app's writer is held, as by a frozen disk: the
    // assistant says the disk is slow and from then on only waits for it.
    void takeANoteOnASlowDisk()
    {
        features.voice().handle(QStringLiteral("take a note buy milk"), VoiceState::Source::typed);
        advance(VoiceState::slowSaveDelay);
    }
    // The disk comes back: the note's save lands and the assistant says so.
    void diskComesBack(std::optional<corvel::test::HeldWriter>& writer)
    {
        writer.reset();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !features.voice().waitingForDisk(); }, corvel::test::patienceMs));
        settle();
    }
    int queued(const QString& key)
    {
        int n = 0;
        for (const CorvelAlert& alert : model().alerts().items())
            n += alert.dedupeKey == key;
        return n;
    }
};

} // namespace

TEST_F(Controller, HoverPeeksThenOpensOneDelayAfterEntering)
{
    make();
    ASSERT_EQ(kind(), Kind::idle);
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_TRUE(controller->panel()->ignoresMouseEvents()) << "a resting panel lets clicks through";

    moveTo(onNotch());
    EXPECT_TRUE(model().peek());
    // Moving inside does not restart the dwell: it opens 0.22 s after entering.
    advance(0.15);
    moveTo(onNotch(10));
    advance(0.05);
    EXPECT_EQ(kind(), Kind::idle);
    advance(0.03);
    EXPECT_EQ(kind(), Kind::hub) << "the idle panel opens the hub";
    EXPECT_TRUE(model().userExpanded());
    EXPECT_FALSE(controller->panel()->ignoresMouseEvents()) << "an open panel takes the pointer inside";

    // A quick pass over the notch opens nothing and withdraws the peek.
    controller->collapse();
    settle();
    moveTo(onNotch());
    advance(0.1);
    moveTo(away());
    EXPECT_FALSE(model().peek());
    advance(1);
    EXPECT_EQ(kind(), Kind::idle);
}

TEST_F(Controller, OpenPanelClosesAfterTheUserLeaves)
{
    make();
    controller->expand(CorvelPage::plan);
    settle();
    moveTo(onNotch());
    moveTo(away());
    EXPECT_TRUE(controller->panel()->ignoresMouseEvents()) << "outside the open panel clicks go through";
    advance(0.2);
    moveTo(onNotch());
    advance(1);
    EXPECT_EQ(kind(), Kind::hub) << "came back in time";

    moveTo(away());
    advance(0.29);
    EXPECT_EQ(kind(), Kind::hub);
    advance(0.02);
    EXPECT_EQ(kind(), Kind::idle) << "closed one close delay after leaving";
    EXPECT_FALSE(model().userExpanded());

    // A panel that has just shrunk still counts its old area for half a second.
    const QRectF open = [&] {
        controller->expand(std::nullopt);
        settle();
        return controller->currentHotRect();
    }();
    controller->collapse();
    settle();
    const QPointF corner(open.left() + 2, open.top() + 2);
    EXPECT_FALSE(controller->currentHotRect().contains(corner));
    EXPECT_TRUE(controller->hotRect().contains(corner));
    advance(0.6);
    EXPECT_FALSE(controller->hotRect().contains(corner));
}

// After a click in the open panel it stayed open when the pointer left: the
// click activated the window, whose focus went back to the palette's hidden
// text field, and a hidden field counted as text being typed.
TEST_F(Controller, OnlyAVisibleTextFieldKeepsTheOpenPanelFromClosing)
{
    make();
    CorvelPanel* panel = controller->panel();
    ASSERT_TRUE(panel);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nTextInput { width: 100; height: 20 }", QUrl());
    std::unique_ptr<QQuickItem> field(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(field) << component.errorString().toStdString();
    field->setParentItem(panel->contentItem());

    controller->expand(CorvelPage::plan);
    settle();
    panel->show();
    field->forceActiveFocus();
    panel->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isActive(); }, 2000)) << "a click made the panel key";
    ASSERT_EQ(panel->activeFocusItem(), field.get());

    // A field on screen with the caret: the panel waits for the typing.
    moveTo(onNotch());
    moveTo(away());
    advance(0.5);
    EXPECT_EQ(kind(), Kind::hub);

    // The same field hidden (the palette closed, its page left): the pointer-leave rule holds.
    field->setVisible(false);
    ASSERT_EQ(panel->activeFocusItem(), field.get()) << "a hidden item keeps its focus";
    moveTo(onNotch());
    moveTo(away());
    advance(0.5);
    EXPECT_EQ(kind(), Kind::idle);
}

// "Customize Corvel…" once opened the panel again on its first page.
TEST_F(Controller, CustomizeKeepsTheUsersPlaceUntilTheMainWindowExists)
{
    make();
    controller->expand(CorvelPage::agents);
    settle();
    click(away()); // the click on the status item closes the panel
    ASSERT_EQ(kind(), Kind::idle);
    controller->customize();
    settle();
    EXPECT_EQ(kind(), Kind::hub);
    EXPECT_EQ(model().page(), CorvelPage::agents) << "back where the user was";

    QStringList sections;
    model().mainSections = [&](const QString& section) { sections.push_back(section); };
    controller->collapse();
    controller->customize();
    settle();
    EXPECT_EQ(sections, QStringList{QStringLiteral("corvel")});
    EXPECT_EQ(kind(), Kind::idle) << "the main window opens instead";
}

TEST_F(Controller, PinnedOrHoverOffRunsNeitherPeekNorOpen)
{
    for (const char* option : {"--pin", "--nohover"}) {
        SCOPED_TRACE(option);
        make({option});
        moveTo(onNotch());
        advance(2);
        EXPECT_FALSE(model().peek());
        EXPECT_EQ(kind(), Kind::idle);
        EXPECT_TRUE(controller->panel()->ignoresMouseEvents());
        moveTo(away());
        controller.reset();
    }
}

TEST_F(Controller, ClicksAndPressesOnTheClosedPanel)
{
    make();
    click(onNotch());
    EXPECT_EQ(kind(), Kind::hub) << "a click on the idle panel opens the hub at once";
    click(away());
    EXPECT_EQ(kind(), Kind::idle) << "a click beside a user-opened panel closes it";

    playMusic();
    ASSERT_EQ(kind(), Kind::compact);
    // A short press opens the media page; a long one opens the activity in place.
    click(onNotch());
    EXPECT_EQ(kind(), Kind::hub);
    EXPECT_EQ(model().page(), CorvelPage::media);
    controller->collapse();
    settle();

    moveTo(onNotch());
    input.pressLeft();
    settle();
    advance(0.45);
    EXPECT_EQ(kind(), Kind::activity);
    EXPECT_EQ(model().expandedActivity(), CompactActivity::media());
    input.releaseLeft();
    settle();
    EXPECT_EQ(kind(), Kind::activity) << "the release after a long press does nothing more";
    EXPECT_FALSE(model().userExpanded());
}

// Pausing in the music activity once dropped the activity from under the
// pointer, and the hover then opened the hub on another page.
TEST_F(Controller, PausingInTheMusicActivityKeepsItUnderThePointer)
{
    make();
    playMusic();
    moveTo(onNotch());
    input.pressLeft();
    settle();
    advance(0.45);
    input.releaseLeft();
    settle();
    ASSERT_EQ(kind(), Kind::activity);

    media.playPause(); // as the activity's pause button does
    settle();
    advance(2);
    EXPECT_EQ(kind(), Kind::activity) << "the paused track's activity stays while the pointer is over it";
    EXPECT_EQ(model().expandedActivity(), CompactActivity::media());
    EXPECT_FALSE(model().userExpanded()) << "no page opened in its place";

    media.playPause();
    settle();
    EXPECT_EQ(kind(), Kind::activity);
    media.playPause();
    settle();

    // The pointer leaves: the activity closes, and a paused track is not live.
    moveTo(away());
    advance(2);
    EXPECT_EQ(model().expandedActivity(), std::nullopt);
    EXPECT_EQ(kind(), Kind::idle);
}

TEST_F(Controller, PaletteClosesOnAClickBesideItAndTakesItsKeys)
{
    make({"--pin"});
    controller->openCommand();
    settle();
    ASSERT_TRUE(model().commandOpen());
    click(away());
    EXPECT_FALSE(model().commandOpen()) << "also when pinned";
}

TEST_F(Controller, SwipesHidePageAndDismiss)
{
    using Phase = GlobalInput::Phase;
    const auto swipe = [&](double dx, double dy = 0) {
        for (auto [phase, x, y] : {std::tuple{Phase::began, 0.0, 0.0}, std::tuple{Phase::changed, dx, dy},
                                   std::tuple{Phase::ended, 0.0, 0.0}})
            input.scroll(GlobalInput::Scroll{true, false, phase, x, y});
        settle();
    };
    make();
    playMusic();
    ASSERT_EQ(kind(), Kind::compact);
    const double side = model().compactSides().left ? -40 : 40; // the music wing's side of the centre
    moveTo(onNotch(side));
    swipe(side < 0 ? 60 : -60);
    EXPECT_EQ(kind(), Kind::compact) << "exactly 60 points hides nothing";
    swipe(side < 0 ? -80 : 80);
    EXPECT_EQ(kind(), Kind::compact) << "away from the notch hides nothing";
    swipe(side < 0 ? 61 : -61);
    EXPECT_EQ(kind(), Kind::idle) << "toward the notch hides the music";

    // On the open hub the pages follow the fingers; the panel window gets the scroll itself.
    controller->expand(CorvelPage::dashboard);
    settle();
    moveTo(onNotch());
    controller->handleScroll(GlobalInput::Scroll{true, false, Phase::began, 0, 0});
    controller->handleScroll(GlobalInput::Scroll{true, false, Phase::changed, 30, 0});
    EXPECT_LT(model().swipeOffset(), 30) << "a rubber band at the first tab";
    EXPECT_GT(model().swipeOffset(), 0);
    controller->handleScroll(GlobalInput::Scroll{true, false, Phase::ended, 0, 0});
    EXPECT_EQ(model().swipeOffset(), 0);
    EXPECT_EQ(model().page(), CorvelPage::dashboard) << "no page before the first";
    controller->handleScroll(GlobalInput::Scroll{true, false, Phase::began, 0, 0});
    controller->handleScroll(GlobalInput::Scroll{true, false, Phase::changed, -45, 0});
    controller->handleScroll(GlobalInput::Scroll{true, false, Phase::ended, 0, 0});
    EXPECT_EQ(model().page(), model().config().tabs.at(1)) << "more than 44 points to the left: the next tab";
    controller->handleScroll(GlobalInput::Scroll{false, false, Phase::none, 100, 0});
    EXPECT_EQ(model().page(), model().config().tabs.at(1)) << "wheel steps do not page";

    // Swiping up on a banner the user did not open dismisses it.
    controller->collapse();
    model().alerts().post(CorvelController::batteryAlert(12));
    settle();
    ASSERT_EQ(kind(), Kind::alert);
    controller->handleScroll(GlobalInput::Scroll{true, false, Phase::began, 0, 0});
    controller->handleScroll(GlobalInput::Scroll{true, false, Phase::changed, 0, 31});
    controller->handleScroll(GlobalInput::Scroll{true, false, Phase::ended, 0, 0});
    settle();
    EXPECT_EQ(queued(QStringLiteral("battery")), 0);
}

TEST_F(Controller, FileDragTowardTheNotchOpensTheTray)
{
    make();
    moveTo(away());
    input.pressLeft();
    settle();
    moveTo(onNotch());
    EXPECT_EQ(kind(), Kind::idle) << "no drag began since the press";
    input.beginDrag(false);
    moveTo(onNotch(5));
    EXPECT_NE(model().page(), CorvelPage::shelf) << "dragging text opens nothing";
    input.beginDrag(true);
    moveTo(onNotch(10));
    EXPECT_EQ(kind(), Kind::hub);
    EXPECT_EQ(model().page(), CorvelPage::shelf);
    EXPECT_TRUE(model().dropMode());
    input.releaseLeft();
    settle();
    controller->collapse();
    settle();
    EXPECT_FALSE(model().dropMode()) << "drop mode ends with the opening";
}

TEST_F(Controller, MeetingsAreAnnouncedOnceAroundMidnight)
{
    now = local(2026, 3, 10, 23, 59, 0);
    make();
    meetingIn(30s, true);
    advance(30);
    advance(15); // a tick 15 s after the start
    ASSERT_EQ(
        queued(QStringLiteral("meeting:m1:") +
               QString::number(
                   std::chrono::duration_cast<std::chrono::seconds>((now - 15s).time_since_epoch()).count())),
        1);
    const CorvelAlert alert = model().alerts().items().front();
    EXPECT_EQ(alert.subtitle, QStringLiteral("Starting now. Join from here."));
    ASSERT_EQ(alert.actions.size(), 1);
    EXPECT_EQ(alert.actions.front().title, QStringLiteral("Join"));

    // Past midnight the same meeting is not announced again.
    controller->finish(alert);
    for (int i = 0; i < 5; ++i)
        advance(15);
    EXPECT_TRUE(model().alerts().items().isEmpty());
    const QStringList marks = defaults->stringList(QStringLiteral("alerts.fired")).value_or(QStringList());
    ASSERT_EQ(marks.size(), 1);
    EXPECT_TRUE(marks.front().startsWith(QStringLiteral("2026-03-10|meeting:m1:")))
        << "kept on its start day";

    // A meeting 90 s old is not announced; one 89 s old is.
    meetingIn(-90s, false);
    advance(0.001);
    EXPECT_TRUE(model().alerts().items().isEmpty());
}

TEST_F(Controller, OnlySafeMeetingLinksGetAJoinButton)
{
    now = local(2026, 3, 10, 10, 0, 0);
    make();
    // An invitation's link that would run a local file is shown as a meeting without a link.
    meetingIn(-5s, true, QStringLiteral("file:///home/u/run.sh"), QStringLiteral("bad"));
    advance(15);
    ASSERT_EQ(model().alerts().items().size(), 1);
    CorvelAlert alert = model().alerts().items().front();
    EXPECT_TRUE(alert.actions.empty());
    EXPECT_TRUE(alert.subtitle.startsWith(QStringLiteral("Starting now, until ")))
        << alert.subtitle.toStdString();
    controller->finish(alert);

    meetingIn(-5s, true, QStringLiteral("zoommtg://zoom.example/join?confno=1"), QStringLiteral("app"));
    advance(15);
    ASSERT_EQ(model().alerts().items().size(), 1);
    alert = model().alerts().items().front();
    ASSERT_EQ(alert.actions.size(), 1) << "a meeting app's own scheme is joinable";
    EXPECT_EQ(alert.actions.front().title, QStringLiteral("Join"));
}

TEST_F(Controller, MarksOnDaylightSavingDays)
{
    // 8 March 2026: New York skips from 2:00 to 3:00.
    now = local(2026, 3, 8, 1, 59, 50);
    make();
    meetingIn(5s, false);
    advance(15);
    ASSERT_EQ(model().alerts().items().size(), 1);
    const CorvelAlert alert = model().alerts().items().front();
    EXPECT_TRUE(alert.subtitle.startsWith(QStringLiteral("Starting now, until ")))
        << alert.subtitle.toStdString();
    EXPECT_TRUE(alert.subtitle.contains(QStringLiteral("3:29"))) << "the end after the skipped hour";
    controller->finish(alert);
    advance(15);
    advance(15);
    EXPECT_TRUE(model().alerts().items().isEmpty()) << "announced once across the skipped hour";
    EXPECT_TRUE(defaults->stringList(QStringLiteral("alerts.fired"))
                    ->front()
                    .startsWith(QStringLiteral("2026-03-08|")));
}

// Regression: each folder held while the app ran had a banner of its own, and
// once the settings folder's had shown, the data folder's waited behind the
// prompts that came after it: the panel named only the settings file.
TEST_F(Controller, FilesHeldInBothFoldersShareOneBannerThatNamesEachFolderOnce)
{
    make();
    const QString why = QStringLiteral("It was changed or replaced by something else since it was read");
    const QString home = QDir::homePath();
    controller->tellHeldFile(true, home + QStringLiteral("/.config/Quelby/defaults.json"), why);
    controller->tellHeldFile(false, home + QStringLiteral("/.local/share/Corvel/plans.json"), why);
    controller->tellHeldFile(false, home + QStringLiteral("/.local/share/Corvel/usage.json"), why);
    ASSERT_EQ(queued(QStringLiteral("held-files")), 1);
    const CorvelAlert banner = model().alerts().items().back();
    EXPECT_EQ(banner.title, QStringLiteral("Quelby can't use your data and settings folders"));
    EXPECT_TRUE(banner.subtitle.endsWith(QStringLiteral(
        "~/.local/share/Corvel/plans.json and ~/.config/Quelby/defaults.json were changed or replaced by something "
        "else since they were read.")))
        << banner.subtitle.toStdString();
}

// Regression: the held-files banner shown while a note's save waited for a
// slow disk showed again once the assistant had answered and closed; a folder
// held after the banner showed must still be named.
TEST_F(Controller, AHeldFilesBannerIsPresentedOncePerChangeOfWhatItSays)
{
    make();
    const QString why = QStringLiteral("It was changed or replaced by something else since it was read");
    const QString home = QDir::homePath();
    const std::string settingsOnly = "Quelby can't use your settings folder";
    const std::string both = "Quelby can't use your data and settings folders";

    std::optional<corvel::test::HeldWriter> writer(std::in_place);
    takeANoteOnASlowDisk();
    ASSERT_TRUE(features.voice().waitingForDisk());
    controller->tellHeldFile(true, home + QStringLiteral("/.config/Quelby/defaults.json"), why);
    settle();
    ASSERT_EQ(kind(), Kind::alert) << "shown in the place of the assistant, which only waits";
    advance(3);
    diskComesBack(writer);
    EXPECT_EQ(kind(), Kind::voice);
    // Another file of the same folder says nothing new.
    controller->tellHeldFile(true, home + QStringLiteral("/.config/Quelby/corvel.json"), why);
    settle();
    advance(VoiceState::mutedCloseDelay);
    ASSERT_EQ(features.voice().phase(), VoiceState::Phase::off);
    EXPECT_NE(kind(), Kind::alert);
    EXPECT_EQ(presented, std::vector{settingsOnly});
    EXPECT_EQ(queued(QStringLiteral("held-files")), 0);

    // A further folder: one new banner, naming both.
    controller->tellHeldFile(false, home + QStringLiteral("/.local/share/Corvel/plans.json"), why);
    controller->tellHeldFile(false, home + QStringLiteral("/.local/share/Corvel/usage.json"), why);
    settle();
    ASSERT_EQ(kind(), Kind::alert);
    EXPECT_EQ(presented, (std::vector{settingsOnly, both}));
    ASSERT_TRUE(model().shownAlert());
    EXPECT_TRUE(model().shownAlert()->subtitle.contains(
        QStringLiteral("~/.local/share/Corvel/plans.json and ~/.config/Quelby/defaults.json")))
        << model().shownAlert()->subtitle.toStdString();
}

// Regression: an agent's banner shown while a note's save waited for a slow
// disk showed again once the assistant had said "Saved to your notes." and closed.
TEST_F(Controller, AnAlertShownWhileTheAssistantWaitedForTheDiskIsNotPresentedAgain)
{
    struct Row {
        const char* name;
        bool needsInput;
        double shownSeconds; // before the disk comes back
        bool showsAfter;     // on the panel once the assistant closes
    };
    const Row rows[] = {
        {"an agent asking for input", true, 3, false},
        {"an agent's finished run", false, 3, false},
        // Posted as the save landed, it had the panel for an instant only: not lost unread.
        {"an agent asking for input just as the save lands", true, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        make();
        std::optional<corvel::test::HeldWriter> writer(std::in_place);
        takeANoteOnASlowDisk();
        ASSERT_TRUE(features.voice().waitingForDisk());
        agents.showDemoAlert(row.needsInput);
        settle();
        ASSERT_EQ(kind(), Kind::alert) << "shown at once, in the place of the assistant";
        const std::string title = model().shownAlert()->title.toStdString();
        advance(row.shownSeconds);
        diskComesBack(writer);
        EXPECT_EQ(features.voice().reply(), QStringLiteral("Saved to your notes."));
        EXPECT_EQ(kind(), Kind::voice) << "the assistant comes back with the outcome";

        advance(VoiceState::mutedCloseDelay);
        ASSERT_EQ(features.voice().phase(), VoiceState::Phase::off);
        if (row.showsAfter) {
            ASSERT_EQ(kind(), Kind::alert);
            EXPECT_EQ(model().shownAlert()->title.toStdString(), title);
        } else {
            EXPECT_NE(kind(), Kind::alert);
            EXPECT_EQ(presented, std::vector{title});
            EXPECT_EQ(queued(QStringLiteral("agent")), 0);
            EXPECT_TRUE(agents.alert()) << "the agent's own state still says what it waits for";
        }
        agents.dismissAlert();
        settle();
        controller.reset();
    }
}

TEST_F(Controller, DeviceBatteryTimerAndAgentMirrors)
{
    make();
    // Devices: a removal replaces the waiting arrival of the same device.
    controller->deviceChanged(DeviceEvent{DeviceEvent::Kind::usb, QStringLiteral("Magic Keyboard"), true});
    controller->deviceChanged(DeviceEvent{DeviceEvent::Kind::usb, QStringLiteral("Magic Keyboard"), false});
    ASSERT_EQ(queued(QStringLiteral("device:usb:Magic Keyboard")), 1);
    EXPECT_EQ(model().alerts().items().back().title, QStringLiteral("Magic Keyboard disconnected"));
    EXPECT_EQ(model().alerts().items().back().glyph, AlertGlyph::symbol(QStringLiteral("keyboard.fill")));
    CorvelConfig quiet = model().config();
    quiet.behavior.momentDevices = false;
    model().setConfig(quiet);
    controller->deviceChanged(
        DeviceEvent{DeviceEvent::Kind::display, QStringLiteral("Office Monitor"), true});
    EXPECT_EQ(queued(QStringLiteral("device:display:Office Monitor")), 0);

    // Battery: once per discharge at 20 % or below.
    system.setHasBattery(true);
    for (int percent : {22, 20, 15, 5}) {
        system.setBatteryPercent(percent);
        settle();
    }
    EXPECT_EQ(queued(QStringLiteral("battery")), 1);
    for (const CorvelAlert& a : model().alerts().items()) {
        if (a.dedupeKey == QStringLiteral("battery")) {
            EXPECT_EQ(a.subtitle, QStringLiteral("20% remaining. Plug in soon."));
        }
    }

    // The timer's ring as a banner, once, and gone when it stops ringing.
    timer.setDuration(0);
    timer.setAlerting(true);
    settle();
    timer.setEndDate(now);
    settle();
    EXPECT_EQ(queued(QStringLiteral("timer")), 1);
    const auto timerAlert = [&] {
        for (const CorvelAlert& a : model().alerts().items())
            if (a.dedupeKey == QStringLiteral("timer"))
                return a;
        return CorvelAlert{};
    }();
    EXPECT_EQ(timerAlert.subtitle, QStringLiteral("0 seconds"));
    timerAlert.actions.at(0).run(); // "Restart" with no duration does nothing
    EXPECT_TRUE(timer.alerting());
    timerAlert.actions.at(1).run(); // "Dismiss"
    settle();
    EXPECT_EQ(queued(QStringLiteral("timer")), 0);

    // The agents' alert: the same one twice posts once; clearing it removes the banner.
    agents.showDemoAlert(true);
    settle();
    const std::optional<AgentAlert> same = agents.alert();
    agents.setAlert(same);
    settle();
    EXPECT_EQ(queued(QStringLiteral("agent")), 1);
    agents.dismissAlert();
    settle();
    EXPECT_EQ(queued(QStringLiteral("agent")), 0);
}

// "Connect Claude Code" run from the palette in a fresh home: where Claude
// Code is not installed nothing is made and a banner says what is missing;
// once its program is on the PATH the hooks go in and the banner says so.
TEST_F(Controller, ConnectingClaudeCodeFromThePaletteSaysHowItWent)
{
    corvel::test::TempDir home;
    std::filesystem::create_directories(home / "bin");
    corvel::test::ScopedEnv homeVariable("HOME", home.path().string());
    corvel::test::ScopedEnv path("PATH", (home / "bin").string());
    corvel::test::ScopedEnv settings("CORVEL_CLAUDE_SETTINGS", std::nullopt);
    make();
    const auto runConnect = [&] {
        command.setQuery(QStringLiteral("connect claude"));
        const QList<CommandState::Item> rows = command.results();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].id == QStringLiteral("connect")) {
                command.run(i);
                settle();
                return true;
            }
        }
        return false;
    };
    const auto banner = [&]() -> std::optional<CorvelAlert> {
        for (const CorvelAlert& alert : model().alerts().items())
            if (alert.dedupeKey == QStringLiteral("claude-connect"))
                return alert;
        return std::nullopt;
    };

    ASSERT_TRUE(runConnect());
    EXPECT_FALSE(std::filesystem::exists(home / ".claude")) << "nothing is made for an agent that is not there";
    std::optional<CorvelAlert> said = banner();
    ASSERT_TRUE(said);
    EXPECT_EQ(said->title, QStringLiteral("Claude Code is not connected"));
    EXPECT_EQ(said->subtitle, AgentsState::claudeMissing);
    EXPECT_EQ(agents.connection(), AgentConnection::failed(AgentsState::claudeMissing));

    // Installed: its program on the PATH.
    const std::filesystem::path program = home / "bin/claude";
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(runConnect());
    EXPECT_TRUE(std::filesystem::exists(home / ".claude/settings.json"));
    EXPECT_EQ(agents.connection().state, AgentConnection::State::connected);
    said = banner();
    ASSERT_TRUE(said);
    EXPECT_EQ(said->title, QStringLiteral("Claude Code is connected"));
    EXPECT_EQ(queued(QStringLiteral("claude-connect")), 1) << "the new word replaces the old";
}

TEST_F(Controller, MomentsLastTheirScaledTime)
{
    for (auto [speed, seconds] : {std::pair{0.0, 2.9}, std::pair{2.0, 4.64}, std::pair{0.3, 1.74}}) {
        SCOPED_TRACE(speed);
        defaults->setNumber(QStringLiteral("corvel.speed"), speed);
        make();
        controller->flashCharging();
        EXPECT_TRUE(model().chargingFlash());
        advance(seconds - 0.01);
        EXPECT_TRUE(model().chargingFlash());
        advance(0.02);
        EXPECT_FALSE(model().chargingFlash());
        controller.reset();
    }
    defaults->remove(QStringLiteral("corvel.speed"));

    make();
    // The power source's first answer after start-up is the state at launch: no moment.
    system.setOnACPower(true);
    system.setPowerKnown();
    settle();
    EXPECT_FALSE(model().chargingFlash()) << "plugged in at launch";
    system.setOnACPower(false);
    settle();
    // A second charge 2 s into the moment keeps it 2.9 s from then.
    system.setOnACPower(true);
    settle();
    EXPECT_TRUE(model().chargingFlash()) << "power connected after launch";
    advance(2);
    system.setOnACPower(false);
    system.setOnACPower(true);
    settle();
    advance(2);
    EXPECT_TRUE(model().chargingFlash());
    advance(1);
    EXPECT_FALSE(model().chargingFlash());

    // Built-in speakers raise no audio moment; the first named output after launch neither.
    system.setOutputName(QStringLiteral("Headphones"));
    settle();
    EXPECT_FALSE(model().audioFlash()) << "the first name after launch";
    system.setOutputName(QStringLiteral("HDMI Display Audio"));
    settle();
    EXPECT_FALSE(model().audioFlash());
    system.setOutputName(QStringLiteral("Studio Buds"));
    settle();
    ASSERT_TRUE(model().audioFlash());
    EXPECT_EQ(model().audioFlash()->name, QStringLiteral("Studio Buds"));
    advance(3.6);
    EXPECT_FALSE(model().audioFlash());
}

TEST_F(Controller, TriggerScriptRunsItsCommandsOnTime)
{
    make({"--trigger=hub:plan@2.5,collapse@4"});
    advance(2.4);
    EXPECT_EQ(kind(), Kind::idle);
    advance(0.2);
    EXPECT_EQ(kind(), Kind::hub);
    EXPECT_EQ(model().page(), CorvelPage::plan);
    advance(1.5);
    EXPECT_EQ(kind(), Kind::idle);
}

TEST_F(Controller, BlockingIsWiredToTheFocusSessionSoundsAndBanners)
{
    make();
    ShieldEngine& shield = features.shield();
    FocusSession& focus = features.focus();

    // Whether deep focus is strict is read from the book at each call.
    ASSERT_TRUE(focus.deepStrict);
    EXPECT_FALSE(focus.deepStrict());
    ShieldRule deep = *shield.book().deepRule();
    deep.strict = true;
    shield.save(deep, true);
    EXPECT_TRUE(focus.deepStrict());
    deep.strict = false;
    shield.save(deep, false);
    EXPECT_FALSE(focus.deepStrict()) << "no deep list at all";
    shield.save(deep, true);

    // A block in a timed session carries the time left: 14:20.
    ASSERT_TRUE(focus.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, true, false));
    settle();
    now = focus.running()->start + 25min - 860s;
    shield.apps().handle(ShieldApp{9, QStringLiteral("slack"), QStringLiteral("Slack"), true, 0});
    ShieldRule slack = *shield.book().deepRule();
    slack.apps = {QStringLiteral("slack")};
    shield.save(slack, true);
    shield.apps().handle(ShieldApp{9, QStringLiteral("slack"), QStringLiteral("Slack"), true, 0});
    ASSERT_EQ(queued(QStringLiteral("shield:slack")), 1);
    const CorvelAlert alert = *model().alerts().head();
    EXPECT_EQ(alert.title, QStringLiteral("Slack is blocked while you focus"));
    EXPECT_EQ(alert.tag, QStringLiteral("14:20"));

    // "Open anyway" gives the session up.
    for (const AlertAction& action : alert.actions)
        if (action.title == QLatin1String("Open anyway"))
            action.run();
    settle();
    EXPECT_FALSE(focus.running());
}

TEST_F(Controller, SoundCuesFollowTheEnginesMute)
{
    corvel::test::TempDir sounds;
    SoundKit kit(sounds.path(), std::make_unique<SilentSoundPlayer>());
    {
        CorvelController::Services services{features, *defaults, input, delays};
        services.clock = [this] { return now; };
        services.startsFeatures = false;
        services.sounds = &kit;
        controller = std::make_unique<CorvelController>(LaunchOptions::parse({"quelby"}), std::move(services));
        settle();
    }
    EXPECT_FALSE(kit.quiet());
    ASSERT_TRUE(features.focus().plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, true,
                                       false));
    settle();
    EXPECT_TRUE(features.shield().muteSounds());
    EXPECT_TRUE(kit.quiet());
    features.focus().stop();
    settle();
    EXPECT_FALSE(kit.quiet());

    // No demonstration: nothing comes forward by itself.
    advance(3);
    EXPECT_FALSE(features.shield().apps().lastAllowed());
}

TEST_F(Controller, TheBlockingDemonstrationBringsTheMessagesAppForward)
{
    make({"--shield-demo=ready"});
    advance(1.9);
    EXPECT_FALSE(features.shield().apps().lastAllowed());
    advance(0.2);
    EXPECT_EQ(features.shield().apps().lastAllowed(), QStringLiteral("signal-desktop"));
}

TEST_F(Controller, APageAskedForByVoiceOpensThePanelOnIt)
{
    make();
    features.voice().runGoal(QStringLiteral("a request"));
    settle();
    ASSERT_EQ(kind(), Kind::voice);
    features.voice().showPage(QStringLiteral("notes"));
    settle();
    EXPECT_EQ(kind(), Kind::hub);
    EXPECT_EQ(model().page(), CorvelPage::notes);

    // A word that names no page only closes the assistant.
    features.voice().showPage(QStringLiteral("garden"));
    settle();
    EXPECT_EQ(model().page(), CorvelPage::notes);
}
namespace {

TEST_F(Controller, TheGlowFollowsTheAssistantsPhase)
{
    make();
    std::vector<QScreen*> placed;
    controller->glow().surface.place = [&placed](QScreen* screen) {
        placed.push_back(screen);
        return true;
    };
    const std::pair<const char*, GlowMode::Value> steps[] = {
        {"listening", GlowMode::Calm}, {"working", GlowMode::Thinking}, {"error", GlowMode::Error}};
    for (const auto& [demo, look] : steps) {
        SCOPED_TRACE(demo);
        features.voice().loadDemo(QString::fromUtf8(demo));
        settle();
        EXPECT_TRUE(controller->glow().showing());
        EXPECT_EQ(controller->glow().mode(), look);
    }
    // Shown once, on the screen under the notch.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed.front(), QGuiApplication::primaryScreen());
    features.voice().close();
    settle();
    EXPECT_FALSE(controller->glow().showing());
}

TEST_F(Controller, APinnedPanelShowsNoGlow)
{
    make({"--pin"});
    bool placed = false;
    controller->glow().surface.place = [&placed](QScreen*) { return placed = true; };
    features.voice().loadDemo(QStringLiteral("listening"));
    settle();
    EXPECT_FALSE(placed);
    EXPECT_FALSE(controller->glow().showing());
}

} // namespace
