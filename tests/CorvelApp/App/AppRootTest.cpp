/*
 * Builds the whole app in-process through AppRoot and checks it from the outside. It looks at the
 * panel window's click shape, panel-time usage, hook events arriving over a local socket, a note
 * save held on a stalled disk, the morning planning flow through QML items, startup cleanup of
 * stale temporary files, and the main window's sections. host() parses launch options the way a
 * command line would and waits for the launch steps to finish. Tests that write files point
 * XDG_DATA_HOME, XDG_CONFIG_HOME and CORVEL_SOCKET at a TempDir through ScopedEnv before the app
 * is built, so every path the app opens lands there.
 */
#include "Base/QueuedWrites.h"
#include "App/AppRoot.h"
#include "Modules/Features.h"
#include "Modules/Usage/UsageTracker.h"
#include "Modules/Voice/VoiceState.h"
#include "Panel/AlertQueue.h"
#include "Panel/CorvelController.h"
#include "Panel/CorvelModel.h"
#include "Panel/CorvelPanel.h"
#include "UI/Main/Window/MainContext.h"
#include "UI/Main/Window/MainWindowController.h"
#include "UI/Main/Window/WindowCenter.h"

#include "HeldWriter.h"
#include "NoonZone.h"
#include "Patience.h"
#include "Process.h"
#include "TempDir.h"

#include <QQuickItem>
#include <QRegion>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The app as its launch leaves it: the panel, then the rest in launch steps.
std::unique_ptr<AppRoot> host(std::vector<std::string> arguments)
{
    // LaunchOptions::parse takes an argv-style list, so the program name goes first.
    arguments.insert(arguments.begin(), "quelby");
    auto root = std::make_unique<AppRoot>(LaunchOptions::parse(arguments));
    // The rest of the launch runs in later event-loop turns. qWaitFor turns the loop until
    // launched() is true, giving up after 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->launched(); }, 5000)) << "the launch steps did not finish";
    return root;
}

// The session's time zone moved to one where it is now about noon, the
// morning prompt's hours at any time of the real day; restored after.
class NoonZone {
public:
    // ICU's createDefault returns a zone the caller owns, and adoptDefault takes ownership of the
    // new one. The old default is kept here so it can be put back.
    NoonZone() : m_saved(icu::TimeZone::createDefault())
    {
        icu::TimeZone::adoptDefault(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(corvel::test::zoneAtNoon())));
    }
    // release() hands ownership back to ICU, so m_saved does not delete the zone now in use.
    ~NoonZone() { icu::TimeZone::adoptDefault(m_saved.release()); }
    NoonZone(const NoonZone&) = delete;
    NoonZone& operator=(const NoonZone&) = delete;

private:
    std::unique_ptr<icu::TimeZone> m_saved;
};

} // namespace

TEST(PanelHost, WindowShapeFollowsTheDrawnPanel)
{
    // Off screen there is no compositor, so the settled shape is the outline itself.
    ASSERT_FALSE(CorvelPanel::compositing());

    // Points are in window coordinates: (300, 10) lies in the closed body, (300, 200) below it,
    // and (5, 5) in the top-left corner outside the outline.
    const auto compact = host({"--pin", "--demo", "--state=compact"});
    ASSERT_NE(compact->panel(), nullptr);
    const QRegion closed = compact->panel()->mask();
    ASSERT_FALSE(closed.isEmpty());
    EXPECT_TRUE(closed.contains(QPoint(300, 10))) << "the body is part of the window";
    EXPECT_FALSE(closed.contains(QPoint(300, 200))) << "below the closed body clicks fall through";
    EXPECT_FALSE(closed.contains(QPoint(5, 5)));
    const QRect box = closed.boundingRect();
    // This point lies on the bounding box's bottom edge, 8 px in from the left. It is inside the
    // box but cut away by the rounded corner.
    EXPECT_FALSE(closed.contains(QPoint(box.left() + 8, box.bottom())))
        << "the rounded lower corner is cut from the shape, not left as a black square";

    const auto expanded = host({"--pin", "--demo", "--state=expanded", "--page=agents"});
    EXPECT_TRUE(expanded->panel()->mask().contains(QPoint(300, 200))) << "the open panel takes its whole body";
}

// The badge of an app the assistant opens hangs under the body, outside the
// panel's outline: the window's shape takes it in while it plays, and lets it
// go after.
TEST(PanelHost, TheWindowShapeHoldsTheLaunchBadgeWhileItPlays)
{
    const auto app = host({"--pin", "--voice=working"});
    ASSERT_EQ(app->viewError().toStdString(), "");
    ASSERT_EQ(app->model().presentation().kind(), Presentation::Kind::voice);
    const double height = app->model().currentLayout().height;
    // The probe sits 32 px below the body's current layout height. For example, a body 100 px high
    // puts it at y = 132, where only the badge can be.
    const QPoint badge(300, int(height) + 10 + 22); // the badge's middle
    EXPECT_FALSE(app->panel()->mask().contains(badge));
    app->features().voice().computerOpenedApp(QStringLiteral("Notes"), QString());
    // Two waits in a row: the shape must first take the badge in within 2 s, then drop it within
    // the next 4 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->panel()->mask().contains(badge); }, 2000))
        << "the shape holds the badge";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->panel()->mask().contains(badge); }, 4000))
        << "and lets it go once it has left";
    EXPECT_TRUE(app->panel()->mask().contains(QPoint(300, 10))) << "the body stays";
}

TEST(PanelHost, UsageCountsOnlyThePanelsOpenPresentationsAsPanelTime)
{
    const auto app = host({"--demo"});
    UsageTracker& usage = app->usage();
    CorvelController& controller = app->controller();
    EXPECT_FALSE(usage.corvelOpen()) << "the closed panel";
    controller.expand(CorvelPage::agents);
    EXPECT_TRUE(usage.corvelOpen()) << "a page";
    controller.collapse();
    // The palette is opened from the collapsed panel, so any panel time left over from the page is
    // already closed off.
    controller.openCommand();
    ASSERT_EQ(app->model().presentation().kind(), Presentation::Kind::command);
    EXPECT_FALSE(usage.corvelOpen()) << "the palette is not panel time";
    controller.closeCommand(false);
    EXPECT_FALSE(usage.corvelOpen());
}

TEST(PanelHost, AHookEventReachesTheAgentsStateAndRaisesTheBanner)
{
    // The running app with its receiver on a temporary socket; the real hook tool sends.
    corvel::test::TempDir dir;
    // Set before host() so the receiver listens on this path. The hook process is given the same
    // path below.
    corvel::test::ScopedEnv socket("CORVEL_SOCKET", (dir / "corvel.sock").string());
    const auto app = host({"--pin"});
    AgentsState& agents = app->features().agents();
    ASSERT_TRUE(agents.receiving());

    // Runs the real hook tool with the JSON event as its standard input. Its exit status only
    // shows that the send went through, so the app side is polled after it.
    const auto run = corvel::test::runProcess(
        CORVEL_HOOK_PATH, {"claude"}, {{"CORVEL_SOCKET", (dir / "corvel.sock").string()}},
        R"({"hook_event_name":"Notification","session_id":"live","cwd":"/home/me/shop",)"
        R"("notification_type":"permission_prompt","message":"Claude needs your permission to use Bash"})");
    ASSERT_EQ(run.exitStatus, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !agents.sessions().isEmpty(); }, 5000));
    EXPECT_EQ(agents.sessions().front().status, corvel::AgentStatus::needsInput);
    // Looks up the agent banner by its dedupe key and returns a copy, or nothing if no such alert
    // is showing yet.
    const auto banner = [&] {
        for (const CorvelAlert& alert : app->model().alerts().items())
            if (alert.dedupeKey == QStringLiteral("agent"))
                return std::optional(alert);
        return std::optional<CorvelAlert>();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner().has_value(); }, 5000));
    EXPECT_EQ(banner()->title, QStringLiteral("Claude Code needs you"));
    // The subtitle joins the last folder of cwd ("shop") and the message with a middle dot.
    EXPECT_EQ(banner()->subtitle, QStringLiteral("shop \u00B7 Claude needs your permission to use Bash"));

    // Answered, and the run ends without a closing text: the banner and the
    // session show the finished state, not the question.
    const auto stop = corvel::test::runProcess(CORVEL_HOOK_PATH, {"claude"},
                                               {{"CORVEL_SOCKET", (dir / "corvel.sock").string()}},
                                               R"({"hook_event_name":"Stop","session_id":"live"})");
    ASSERT_EQ(stop.exitStatus, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return banner() && banner()->title == QStringLiteral("Claude Code finished"); }, 5000));
    EXPECT_EQ(banner()->subtitle, QStringLiteral("shop \u00B7 Finished"));
    EXPECT_EQ(AgentsState::stepText(agents.sessions().front()), QStringLiteral("Finished"));
}

// Regression: a note's save stuck on a frozen disk held the assistant's panel
// open while it waited, and an agent's question sent meanwhile reached the
// panel only once the disk came back.
TEST(PanelHost, AnAgentsQuestionShowsWhileANoteWaitsForTheDisk)
{
    corvel::test::TempDir dir;
    corvel::test::ScopedEnv socket("CORVEL_SOCKET", (dir / "corvel.sock").string());
    const auto app = host({});
    VoiceState& voice = app->features().voice();
    const AgentsState& agents = app->features().agents();
    ASSERT_TRUE(agents.receiving());
    // While this writer exists, the note's save cannot finish. Resetting it further down lets the
    // save go through.
    auto writer = std::make_unique<corvel::test::HeldWriter>();

    voice.handle(QStringLiteral("take a note buy milk"), VoiceState::Source::typed);
    // The note is typed, not spoken, and the reply below says the save is still pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice.waitingForDisk(); }, corvel::test::patienceMs));
    EXPECT_EQ(voice.reply(), QStringLiteral("Your disk is slow, so your note is still being saved."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->model().presentation().kind() == Presentation::Kind::voice; }, 1000))
        << "nothing else to show";

    const auto ask = corvel::test::runProcess(
        CORVEL_HOOK_PATH, {"claude"}, {{"CORVEL_SOCKET", (dir / "corvel.sock").string()}},
        R"({"hook_event_name":"Notification","session_id":"frozen","cwd":"/home/me/shop",)"
        R"("notification_type":"permission_prompt","message":"Claude needs your permission to use Bash"})");
    ASSERT_EQ(ask.exitStatus, 0);
    // The one-second limit is the point of the test: the alert must take the panel while the save
    // is still waiting.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app->model().presentation().kind() == Presentation::Kind::alert; }, 1000))
        << "on the panel within a second, the disk still frozen";
    EXPECT_EQ(app->model().alerts().item(*app->model().presentation().alertID())->title,
              QStringLiteral("Claude Code needs you"));
    EXPECT_TRUE(voice.waitingForDisk());

    writer.reset(); // the disk comes back
    // The reply changes only after the held save completes, which can take as long as the shared
    // patience allows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice.reply() == QStringLiteral("Saved to your notes."); },
                                corvel::test::patienceMs))
        << voice.reply().toStdString();
    EXPECT_FALSE(voice.waitingForDisk());
}

// The morning ritual in the running panel, as a user goes through it: the
// prompt's banner, its "Plan my day", the planning panel on the dashboard, a
// task typed and picked, and "Start the day" writing today's plan.
TEST(PanelHost, TheMorningPromptLeadsToACommittedPlan)
{
    // A pinned run in a fresh support folder: nothing of the user's is read or written.
    corvel::test::TempDir dir;
    corvel::test::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    corvel::test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    const auto app = host({"--pin", "--plan-prompt"});
    ASSERT_EQ(app->viewError().toStdString(), "");
    QQuickItem* root = app->rootView();
    ASSERT_NE(root, nullptr);
    // findChild matches objectName, so each QML item here is found by the name it is given in QML.
    const auto find = [&](const char* name) {
        return root->findChild<QQuickItem*>(QString::fromUtf8(name));
    };
    const auto shown = [&](const char* name) {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    };
    // Fails the test if the item is missing or hidden. Otherwise it emits the item's clicked
    // signal as a press would.
    const auto click = [&](const char* name) {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item && item->isVisible()) << name;
        QMetaObject::invokeMethod(item, "clicked");
    };

    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("bannerAction0"); }, 5000));
    EXPECT_EQ(find("bannerAction0")->property("title").toString(), QStringLiteral("Plan my day"));
    click("bannerAction0");
    DailyPlanState& plan = app->features().plan();
    EXPECT_EQ(plan.mode(), DailyPlanState::Mode::planning) << "without the AI helper the picker opens at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("planningPanel") && shown("planningInput"); }, 5000));

    QQuickItem* input = find("planningInput");
    // Sets the text, then emits textEdited and accepted in the order typing and pressing Enter
    // would.
    input->setProperty("text", QStringLiteral("Send the invoices"));
    QMetaObject::invokeMethod(input, "textEdited");
    QMetaObject::invokeMethod(input, "accepted");
    // Copied now, so the committed plan can be compared with exactly what was picked before the
    // day started.
    const std::vector<TaskRef> picked = plan.picked();
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(input->property("text").toString(), QString()) << "a made task clears the field";

    click("startDayButton");
    EXPECT_EQ(plan.mode(), DailyPlanState::Mode::none);
    ASSERT_TRUE(plan.todayPlan());
    // Vector equality also checks order, so the plan keeps the picked tasks in the order they were
    // picked.
    EXPECT_EQ(plan.todayPlan()->tasks, picked);
    std::vector<QString> titles;
    for (const PlannedEntry& entry : plan.entries(*plan.todayPlan()))
        titles.push_back(entry.title);
    EXPECT_NE(std::find(titles.begin(), titles.end(), QStringLiteral("Send the invoices")), titles.end());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("planningPanel"); }, 5000)) << "the dashboard comes back";
}

// The last usage sample, taken as the app quits soon after a first launch
// with the user at the machine, keeps the day's time but asks nothing: the
// morning prompt is neither shown to nobody nor marked as asked, so the next
// launch that day still asks.
TEST(PanelHost, TheQuitsUsageSampleLeavesTheMorningPromptForTheNextLaunch)
{
    corvel::test::TempDir dir;
    corvel::test::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    corvel::test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    corvel::test::ScopedEnv socket("CORVEL_SOCKET", (dir / "corvel.sock").string());
    // Keeps the morning prompt's hours in effect whatever the real time of day.
    NoonZone noon;
    const auto app = host({});
    ASSERT_TRUE(app->usage().started());
    // Reports one idle second, so the user counts as present at the machine when the sample is
    // taken.
    app->usage().idleSeconds = [] { return std::optional<double>(1); };
    QTest::qWait(50);

    app->sampleUsage();
    // Counts plan prompts both among shown alerts and among held ones, so a prompt queued behind
    // another would also be caught.
    const auto prompts = [&] {
        int n = 0;
        for (const QList<CorvelAlert>& list : {app->model().alerts().items(), app->model().alerts().held()})
            for (const CorvelAlert& alert : list)
                n += alert.kind == CorvelAlert::Kind::planPrompt;
        return n;
    };
    EXPECT_EQ(prompts(), 0) << "nothing is posted as the app quits";
    DailyPlanState& plan = app->features().plan();
    EXPECT_EQ(plan.book().lastPromptDay, std::nullopt) << "the day is not marked as asked";
    const UsageTracker& usage = app->usage();
    // The ledger's key for today, computed with the tracker's own calendar so it matches the
    // stored entry.
    const std::string today = UsageLedger::key(std::chrono::system_clock::now(), usage.calendar());
    ASSERT_EQ(usage.ledger().days.count(today), 1u);
    EXPECT_GT(usage.ledger().days.at(today).active, 0) << "the time at the machine is kept";
    // Saves go through a queue, so the file is read only after every queued write has finished.
    QueuedWrites::waitForAll(); // as the quit sequence waits for every save
    std::ifstream file(dir / "data" / "Corvel" / "usage.json");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"" + today + "\""), std::string::npos) << "and saved: " << text;
    EXPECT_TRUE(plan.shouldAsk(PlanEvent::launch, true, false, false)) << "the prompt is due today";
}

TEST(PanelHost, AStartRemovesTheTemporariesOfKilledWriters)
{
    corvel::test::TempDir dir;
    corvel::test::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    corvel::test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    corvel::test::ScopedEnv socket("CORVEL_SOCKET", (dir / "corvel.sock").string());
    // The child exits at once and is reaped, so its pid names no running process when the files
    // are made.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string alive = std::to_string(::getpid());
    const std::filesystem::path support = dir / "data" / "Corvel";
    const std::filesystem::path settings = dir / "config" / "Quelby";
    std::filesystem::create_directories(support);
    std::filesystem::create_directories(settings);
    // Removed at start: dot-prefixed temporaries whose embedded pid is dead, in both the data and
    // the settings folder.
    const std::filesystem::path left[] = {support / (".focus.json.tmp-" + dead + "-1"),
                                          settings / (".defaults.json.tmp-" + dead + "-2")};
    // Left alone: a temporary owned by this live process, and a name without the leading dot even
    // though its pid is dead.
    const std::filesystem::path kept[] = {support / (".notes.json.tmp-" + alive + "-3"),
                                          support / ("focus.json.tmp-" + dead + "-4")};
    for (const auto& path : left)
        std::ofstream(path) << "{";
    for (const auto& path : kept)
        std::ofstream(path) << "{";

    // Building the app is enough: every check below runs after host() has waited out the launch
    // steps.
    const auto app = host({});
    for (const auto& path : left)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const auto& path : kept)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

TEST(PanelHost, ThePanelsRequestsOpenTheMainWindowOnTheirSection)
{
    const auto app = host({"--demo"});
    WindowCenter& windows = app->windows();
    // A demo run keeps no window state, so the remembered-window setting is off.
    EXPECT_FALSE(windows.remembersMainWindow) << "a demonstration keeps no window state";
    ASSERT_EQ(windows.mainController(), nullptr);
    // Returns -1 until the main window's context exists.
    const auto section = [&] { return windows.mainContext() ? windows.mainContext()->section() : -1; };

    // The panel's page switcher and the palette's row ask by name.
    EXPECT_TRUE(app->model().showMain(QStringLiteral("settings")));
    ASSERT_NE(windows.mainController(), nullptr);
    ASSERT_NE(windows.mainController()->window(), nullptr) << windows.mainController()->error().toStdString();
    EXPECT_TRUE(windows.mainController()->window()->isVisible());
    EXPECT_EQ(section(), MainSection::Settings);
    app->features().command().actions.customize();
    EXPECT_EQ(section(), MainSection::Corvel);
    app->showAccount();
    EXPECT_EQ(section(), MainSection::Account);
    // An unknown name opens the window on the section it shows.
    EXPECT_TRUE(app->model().showMain(QStringLiteral("garden")));
    EXPECT_EQ(section(), MainSection::Account);
    // Opening the app again opens its window.
    windows.mainController()->window()->hide();
    // The window was hidden, not destroyed, so this call only has to show it again.
    app->bringToFront();
    EXPECT_TRUE(windows.mainController()->window()->isVisible());
}

TEST(PanelHost, ThePanelComesFirstAndTheRestOfTheAppInLaterTurns)
{
    corvel::test::TempDir dir;
    corvel::test::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    corvel::test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    corvel::test::ScopedEnv socket("CORVEL_SOCKET", (dir / "corvel.sock").string());
    // Built directly instead of through host(), so it can be checked before its later launch steps
    // run.
    const auto app = std::make_unique<AppRoot>(LaunchOptions::parse({"quelby"}));
    ASSERT_NE(app->panel(), nullptr);
    ASSERT_NE(app->rootView(), nullptr) << app->viewError().toStdString();
    EXPECT_FALSE(app->launched()) << "what the closed panel does not need waits for a later turn";
    EXPECT_FALSE(app->features().agents().receiving());

    QSignalSpy finished(app.get(), &AppRoot::launchFinished);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(app->launched());
    EXPECT_TRUE(app->features().agents().receiving()) << "the hook receiver listens once launched";
    EXPECT_TRUE(app->usage().started());
    EXPECT_EQ(app->windows().mainController(), nullptr) << "the main window is made when it first opens";
    // After 20 ms more, launchFinished has still fired only once.
    QTest::qWait(20);
    EXPECT_EQ(finished.count(), 1);
}

TEST(PanelHost, ASecondLaunchDuringTheLaunchOpensTheMainWindowAtOnce)
{
    const auto app = std::make_unique<AppRoot>(LaunchOptions::parse({"quelby", "--demo"}));
    ASSERT_FALSE(app->launched());
    // Called before the launch steps have run: it runs them at once, then shows the main window.
    app->bringToFront();
    EXPECT_TRUE(app->launched()) << "the rest of the launch is run for it";
    ASSERT_NE(app->windows().mainController(), nullptr);
    ASSERT_NE(app->windows().mainController()->window(), nullptr);
    EXPECT_TRUE(app->windows().mainController()->window()->isVisible());
}
