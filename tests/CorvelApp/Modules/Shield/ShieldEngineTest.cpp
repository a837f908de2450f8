// The blocking engine on a fixed clock and calendar with a real focus
// session: what applies when, the blocks it reports and counts, allowances,
// its commands, the order of Do Not Disturb work and the quit.
#include "Modules/Shield/ShieldEngine.h"
#include "Base/QueuedWrites.h"

#include "Modules/Focus/FocusSession.h"
#include "ShieldFakes.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <coroutine>
#include <fstream>

namespace {

using namespace std::chrono;
using corvel::test::FakeControl;
using corvel::test::FakeDnd;
using corvel::test::TempDir;

// Block counts are keyed by day in this calendar, so crossing a day in it changes which count
// blocksToday reads.
const corvel::Calendar engineBerlin = *corvel::Calendar::make("Europe/Berlin", "en_US");

// Builds a list with the default block mode. The schedule stays absent unless one is given.
ShieldRule list(const char* name, QStringList apps, std::optional<ShieldSchedule> schedule = std::nullopt)
{
    ShieldRule r;
    r.name = QString::fromUtf8(name);
    r.apps = std::move(apps);
    r.schedule = std::move(schedule);
    return r;
}

ShieldApp app(const char* bundle)
{
    // Every test app has pid 42 and is regular.
    return ShieldApp{42, QString::fromUtf8(bundle), QString::fromUtf8(bundle), true, 0};
}

// An engine on a temporary "shield.json" holding `book` (none: the file is
// missing), with fake drivers and a real focus session.
class EngineHarness {
public:
    explicit EngineHarness(std::optional<ShieldBook> book = std::nullopt, bool keepFile = true,
                     std::unique_ptr<BrowserScripting> scripting = nullptr)
    {
        // Seeding writes the book through a store before the engine exists, so the engine loads it
        // like any saved file. With keepFile false the engine gets the book directly and has no
        // store.
        if (book && keepFile) {
            ShieldStore seed(file());
            seed.save(*book, now, engineBerlin);
        }
        control = std::make_shared<FakeControl>();
        // Only this chat id counts as installed, so the starting book lists just that app.
        control->installed = {QStringLiteral("slack")};
        auto ownDnd = std::make_unique<FakeDnd>();
        // The engine owns the switch. The raw pointer lets tests set its codes and read its calls,
        // and it stays valid while the engine lives.
        dnd = ownDnd.get();
        // The demo scripting knows two browsers, one allowed and one needing consent. The site
        // tests show any other id reading as not running.
        auto ownBrowsers = std::make_unique<DemoBrowserScripting>(
            QHash<QString, AutomationState>{{QStringLiteral("chromium"), AutomationState::allowed},
                                            {QStringLiteral("firefox-esr"), AutomationState::needsConsent}});
        browsers = ownBrowsers.get();
        std::unique_ptr<BrowserScripting> chosen = std::move(ownBrowsers);
        // A caller's scripting replaces the demo one. browsers is then set to null, so a test
        // cannot reach a demo object the engine never received.
        if (scripting) {
            browsers = nullptr;
            chosen = std::move(scripting);
        }
        ShieldEngine::Drivers drivers{control, &center, std::move(chosen), std::move(ownDnd)};
        ShieldEngine::Setup setup;
        if (keepFile)
            setup.store = std::make_unique<ShieldStore>(file());
        else
            setup.initial = book;
        setup.clock = [this] { return now; };
        setup.shieldClock = [this] { return now; };
        setup.calendar = engineBerlin;
        setup.awake = [this] { return awake; };
        setup.own = QStringLiteral("com.ferrolin.quelby");
        // The delay drops its step, so the shield never brings back a previous app in these tests.
        setup.delay = [](double, std::function<void()>) {};
        engine = std::make_unique<ShieldEngine>(std::move(drivers), std::move(setup));
        engine->onBlock = [this](const ShieldBlock& block) { blocks.push_back(block); };
        // The lambda counts give-ups and really gives up the session, so the engine sees the
        // session end through the session's own signals.
        engine->giveUpSession = [this] {
            ++givenUp;
            focus.giveUp();
        };
    }

    // The file, to be looked at: the saves asked for so far (made off the GUI thread) are on disk first.
    std::filesystem::path file() const
    {
        QueuedWrites::waitForAll();
        return dir / "shield.json";
    }
    std::string stored() const
    {
        QueuedWrites::waitForAll(); // the saves asked for so far are made off the GUI thread
        std::ifstream in(file());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void start() { engine->start(focus); }
    void plant(bool deep, bool strict = false)
    {
        // Plants a 25-minute timer session with deep and strict taken from the caller, then
        // settles so the engine reacts to it.
        ASSERT_TRUE(focus.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, deep, strict));
        settle();
    }
    // Delivers the queued session changes and lets Do Not Disturb work finish.
    void settle()
    {
        QCoreApplication::processEvents();
        // Fails the test if Do Not Disturb work is still busy after two seconds.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !engine->notificationsBusy(); }, 2000));
    }
    void bringForward(const char* bundle)
    {
        now += seconds(30); // past the alert throttle
        Q_EMIT center.activated(app(bundle));
    }

    TempDir dir;
    ShieldEngine::TimePoint now = *engineBerlin.date({2024, 4, 1, 10, 0, 0}); // a Monday
    bool awake = true;
    std::shared_ptr<FakeControl> control;
    AppActivations center;
    FakeDnd* dnd = nullptr;
    DemoBrowserScripting* browsers = nullptr;
    // Members are destroyed in reverse order, so the engine, declared after the session, is
    // destroyed before the session it watches.
    FocusSession focus;
    std::unique_ptr<ShieldEngine> engine;
    std::vector<ShieldBlock> blocks;
    int givenUp = 0;
};

ShieldBook distractions(bool strict = false)
{
    ShieldBook book;
    book.rules = {list("Distractions", {QStringLiteral("slack")})};
    book.rules[0].strict = strict;
    // The single list is also the deep list and is already reviewed, so commands that mark the
    // book reviewed change nothing.
    book.prefs.deepRuleID = book.rules[0].id;
    book.prefs.reviewed = true;
    return book;
}

} // namespace

TEST(ShieldEngine, AFirstRunWritesTheStartingBook)
{
    // No book is passed, so the file is missing and the engine writes the starting book.
    EngineHarness h;
    EXPECT_EQ(h.engine->store()->status(), LoadStatus::ok);
    ASSERT_EQ(h.engine->book().rules.size(), 1u);
    EXPECT_EQ(h.engine->book().rules[0].apps, QStringList{QStringLiteral("slack")}) << "only the installed chat app";
    EXPECT_NE(h.stored().find("Distractions"), std::string::npos);
    // The summary counts the one installed app and the starting book's eight sites.
    EXPECT_EQ(h.engine->deepSummary(), QStringLiteral("Blocks 1 app and 8 sites"));
}

TEST(ShieldEngine, DeepFocusAppliesTheDeepListWhileTheSessionRunsUnpaused)
{
    EngineHarness h(distractions());
    h.start();
    // Before any session, nothing applies and no app observers are installed.
    EXPECT_TRUE(h.engine->active().empty());
    EXPECT_FALSE(h.engine->apps().isObserving());

    h.plant(true);
    EXPECT_TRUE(h.engine->deepActive());
    EXPECT_EQ(h.engine->activeCount(), 1);
    EXPECT_TRUE(h.engine->muteSounds());
    EXPECT_TRUE(h.engine->apps().isObserving());

    // Pausing lifts the deep list but keeps sounds muted.
    h.focus.togglePause();
    h.settle();
    EXPECT_FALSE(h.engine->deepActive());
    EXPECT_TRUE(h.engine->active().empty());
    EXPECT_TRUE(h.engine->muteSounds()) << "a paused deep session stays quiet";

    h.focus.togglePause();
    h.settle();
    EXPECT_TRUE(h.engine->deepActive());

    h.focus.stop();
    h.settle();
    EXPECT_FALSE(h.engine->deepActive());
    EXPECT_FALSE(h.engine->muteSounds());
    EXPECT_FALSE(h.engine->apps().isObserving());

    // A session without deep focus blocks nothing and is quiet only with silence on.
    h.plant(false);
    EXPECT_TRUE(h.engine->active().empty());
    EXPECT_FALSE(h.engine->muteSounds());
}

TEST(ShieldEngine, BlocksAreCountedPerDayWithTheirReason)
{
    EngineHarness h(distractions());
    h.start();
    // Block-now applies the deep list outside any session, and such a block carries the schedule
    // reason.
    h.engine->setBlockNow(true);
    h.bringForward("slack");
    ASSERT_EQ(h.blocks.size(), 1u);
    EXPECT_EQ(h.blocks[0].reason, ShieldBlock::Reason::schedule) << "block-now outside a session";
    EXPECT_EQ(h.blocks[0].key(), QStringLiteral("slack"));
    EXPECT_EQ(h.engine->blocksToday(), 1);
    // The day's count is already in the stored file once the block has been counted.
    EXPECT_NE(h.stored().find("\"2024-04-01\" : 1"), std::string::npos);

    h.plant(true);
    h.bringForward("slack");
    ASSERT_EQ(h.blocks.size(), 2u);
    EXPECT_EQ(h.blocks[1].reason, ShieldBlock::Reason::deep);
    EXPECT_EQ(h.engine->blocksToday(), 2);

    // Thirty seconds past midnight the new day has no entry yet, so blocksToday reads zero.
    h.now = *engineBerlin.date({2024, 4, 2, 0, 0, 30});
    EXPECT_EQ(h.engine->blocksToday(), 0) << "a new day reads its own count without a recompute";
}

TEST(ShieldEngine, OpenForFiveMinutesOnAScheduleOrBlockNow)
{
    EngineHarness h(distractions());
    h.start();
    h.engine->setBlockNow(true);
    h.bringForward("slack");
    ASSERT_EQ(h.blocks.size(), 1u);
    h.control->calls.clear();
    // Opening anyway activates the blocked app and grants it five minutes.
    h.engine->openAnyway(h.blocks[0]);
    EXPECT_EQ(h.control->calls, QStringList{QStringLiteral("activate slack")});
    EXPECT_TRUE(h.engine->isAllowed(QStringLiteral("slack")));
    h.now += seconds(299);
    EXPECT_TRUE(h.engine->isAllowed(QStringLiteral("slack")));
    // At exactly 300 seconds the grant has ended.
    h.now += seconds(1);
    EXPECT_FALSE(h.engine->isAllowed(QStringLiteral("slack"))) << "five minutes, to the second";

    // A later grant replaces the earlier date.
    h.engine->openAnyway(h.blocks[0]);
    h.now += seconds(200);
    h.engine->openAnyway(h.blocks[0]);
    h.now += seconds(200);
    EXPECT_TRUE(h.engine->isAllowed(QStringLiteral("slack")));
}

TEST(ShieldEngine, OpenAnywayDuringDeepFocusEndsTheSession)
{
    EngineHarness h(distractions());
    h.start();
    h.engine->setBlockNow(true);
    h.plant(true);
    h.bringForward("slack");
    ASSERT_EQ(h.blocks.back().reason, ShieldBlock::Reason::deep);
    // For a deep block that is not strict, opening anyway asks to give up the session. The app is
    // allowed until the session actually ends.
    h.engine->openAnyway(h.blocks.back());
    EXPECT_EQ(h.givenUp, 1);
    EXPECT_TRUE(h.engine->isAllowed(QStringLiteral("slack")));
    // Settling delivers the end of the session, and the allowance ends with it.
    h.settle();
    EXPECT_FALSE(h.engine->session().running);
    EXPECT_FALSE(h.engine->isAllowed(QStringLiteral("slack"))) << "the session's allowance ends with it";
    const std::size_t before = h.blocks.size();
    h.bringForward("slack");
    EXPECT_EQ(h.blocks.size(), before + 1) << "block-now blocks it again";
}

TEST(ShieldEngine, AStrictDeepBlockOffersNoWayOut)
{
    EngineHarness h(distractions(true));
    h.start();
    // With a strict rule in a strict deep session, opening anyway gives up nothing, activates
    // nothing and grants nothing.
    h.plant(true, true);
    h.bringForward("slack");
    ASSERT_EQ(h.blocks.size(), 1u);
    h.control->calls.clear();
    h.engine->openAnyway(h.blocks[0]);
    EXPECT_EQ(h.givenUp, 0);
    EXPECT_TRUE(h.control->calls.isEmpty());
    EXPECT_FALSE(h.engine->isAllowed(QStringLiteral("slack")));
}

TEST(ShieldEngine, SchedulesOpenAtTheirMinuteAndTheTimerRunsOnlyWhenUseful)
{
    ShieldBook book = distractions();
    // Adds a second list that applies on weekday 2 from minute 600 to 660. The harness's day
    // matches weekday 2, and the checks below show minute 600 starting at 10:00.
    book.rules.push_back(list("Work", {QStringLiteral("discord")}, ShieldSchedule{{2}, 600, 660}));
    EngineHarness h(book);
    h.now = *engineBerlin.date({2024, 4, 1, 9, 59, 30});
    h.start();
    EXPECT_TRUE(h.engine->active().empty()) << "09:59:30 is before the window";
    // An enabled schedule keeps the timer running even before its window opens.
    EXPECT_TRUE(h.engine->ticking());
    h.now = *engineBerlin.date({2024, 4, 1, 10, 0, 20});
    h.engine->setBlockNow(false); // any command recomputes, as the timer does
    EXPECT_EQ(h.engine->activeCount(), 1);
    EXPECT_TRUE(h.engine->endsWithSchedule(h.engine->active()[0]));
    h.engine->setBlockNow(true);
    // With block-now on, active() lists the deep list first and the scheduled list second. Only
    // the scheduled list ends with its schedule.
    EXPECT_TRUE(h.engine->endsWithSchedule(h.engine->active()[1])) << "not the deep list";
    EXPECT_FALSE(h.engine->endsWithSchedule(h.engine->book().rules[0]));

    // The timer is off while asleep or without an enabled schedule.
    h.awake = false;
    h.engine->setBlockNow(false);
    EXPECT_FALSE(h.engine->ticking());
    h.awake = true;
    h.engine->setBlockNow(false);
    EXPECT_TRUE(h.engine->ticking());
    ShieldRule off = h.engine->book().rules[1];
    off.enabled = false;
    // Saving the only scheduled list as disabled removes it from active() and leaves no schedule
    // for the timer.
    h.engine->save(off, false);
    EXPECT_TRUE(h.engine->active().empty());
    EXPECT_FALSE(h.engine->ticking());
}

TEST(ShieldEngine, Commands)
{
    EngineHarness h(distractions());
    h.start();
    const QUuid deepID = h.engine->book().rules[0].id;

    // Saving the deep list without its role leaves the book without one.
    ShieldRule first = h.engine->book().rules[0];
    // Saving with false strips the deep role from this list, so the book has no deep list.
    h.engine->save(first, false);
    EXPECT_FALSE(h.engine->book().prefs.deepRuleID);
    EXPECT_EQ(h.engine->deepSummary(), QStringLiteral("No list chosen yet."));

    // Block-now picks the first list without a schedule, else the first list.
    ShieldRule evening = list("Evening", {}, ShieldSchedule{});
    // This list has a schedule, so block-now passes over it when it chooses a list.
    h.engine->save(evening, false);
    h.engine->setBlockNow(true);
    // With no deep list set, turning block-now on picks the first unscheduled list, which is the
    // original deep list.
    EXPECT_EQ(h.engine->book().prefs.deepRuleID, deepID);
    h.engine->setBlockNow(false);
    EXPECT_EQ(h.engine->book().prefs.deepRuleID, deepID) << "switching off keeps it";
    EXPECT_TRUE(h.engine->book().prefs.reviewed);

    // Deleting the deep list with only scheduled lists left leaves none.
    h.engine->deleteRule(deepID);
    EXPECT_FALSE(h.engine->book().prefs.deepRuleID);
    h.engine->setBlockNow(true);
    EXPECT_EQ(h.engine->book().prefs.deepRuleID, evening.id) << "failing an unscheduled list, the first";

    // A new list is appended; an edited one keeps its place.
    ShieldRule added = list("Added", {QStringLiteral("x")});
    // Saving a new list with true appends it and gives it the deep role, taking the role from the
    // evening list.
    h.engine->save(added, true);
    evening.name = QStringLiteral("Evenings");
    h.engine->save(evening, false);
    ASSERT_EQ(h.engine->book().rules.size(), 2u);
    EXPECT_EQ(h.engine->book().rules[0].name, QStringLiteral("Evenings"));
    EXPECT_EQ(h.engine->book().prefs.deepRuleID, added.id);

    // An unchanged book is not written again.
    const auto written = std::filesystem::last_write_time(h.file());
    // The file's time is set back an hour to show whether the next command writes. The book is
    // already reviewed, so nothing changes and the time stays.
    std::filesystem::last_write_time(h.file(), written - hours(1));
    h.engine->markReviewed();
    EXPECT_EQ(std::filesystem::last_write_time(h.file()), written - hours(1));
}

TEST(ShieldEngine, SiteBlockingAndTheBrowsersConsent)
{
    EngineHarness h(distractions());
    h.start();
    QCoro::waitFor(h.engine->checkAutomation());
    EXPECT_TRUE(h.engine->automation().isEmpty()) << "nothing asked while site blocking is off";

    // A browser marked denied is cleared when site blocking is allowed.
    h.engine->sites().denied.insert(QStringLiteral("firefox-esr"));
    QCoro::waitFor(h.engine->allowSiteBlocking());
    EXPECT_TRUE(h.engine->book().prefs.siteBlocking);
    EXPECT_EQ(h.engine->automation().value(QStringLiteral("chromium")), AutomationState::allowed);
    EXPECT_EQ(h.engine->automation().value(QStringLiteral("firefox-esr")), AutomationState::needsConsent);
    // A browser the demo scripting does not know reads as not running.
    EXPECT_EQ(h.engine->automation().value(QStringLiteral("brave-browser")), AutomationState::notRunning);
    EXPECT_FALSE(h.engine->sites().denied.contains(QStringLiteral("firefox-esr")));

    h.engine->setBlockNow(true);
    // With block-now on, site blocking produces one site rule, taken from the deep list.
    EXPECT_EQ(h.engine->sites().rules.size(), 1u);
    // Turning site blocking off empties the site rules and stops polling.
    h.engine->turnOffSiteBlocking();
    EXPECT_TRUE(h.engine->sites().rules.empty());
    EXPECT_FALSE(h.engine->sites().polling());
}

TEST(ShieldEngine, ABrowserThatComesWithinReachIsReadAgainAtOnce)
{
    ShieldBook book = distractions();
    book.rules[0].sites = {QStringLiteral("news.localhost")};
    book.prefs.siteBlocking = true;
    book.prefs.blockNow = true;
    EngineHarness h(book);
    h.control->front = app("chromium");
    h.start();
    // Left out after a round that found no extension.
    h.engine->sites().denied.insert(QStringLiteral("chromium"));
    h.engine->sites().stopPolling();

    // Reach from a known browser clears its denial, reads its state again and restarts polling.
    // The asynchronous check gets up to two seconds.
    Q_EMIT h.browsers->reachable(QStringLiteral("chromium"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.engine->sites().polling(); }, 2000));
    EXPECT_FALSE(h.engine->sites().denied.contains(QStringLiteral("chromium")));
    EXPECT_EQ(h.engine->automation().value(QStringLiteral("chromium")), AutomationState::allowed);

    // Any other program's word changes nothing.
    Q_EMIT h.browsers->reachable(QStringLiteral("org.gnome.gedit"));
    QCoreApplication::processEvents();
    // An id the scripting does not know is not added to the automation map.
    EXPECT_FALSE(h.engine->automation().contains(QStringLiteral("org.gnome.gedit")));
}

namespace {

// Browsers whose permission answers wait, while held, until the test lets them go.
class HeldBrowsers final : public BrowserScripting {
public:
    // Refers to the waiting list, so that a copy the compiler makes of it
    // still queues its asker there.
    struct Wait {
        // A reference rather than a copy keeps every handle in the browsers' own list.
        std::vector<std::coroutine_handle<>>& waiting;
        bool await_ready() const noexcept { return false; }
        // Always suspends, storing the handle for letGo to resume.
        void await_suspend(std::coroutine_handle<> handle) { waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    bool hold = false;
    int asks = 0;
    std::vector<std::coroutine_handle<>> waiting;

    void letGo()
    {
        // The list is swapped out first, so a coroutine that waits again while it is being resumed
        // lands in a fresh list for the next letGo.
        for (auto handle : std::exchange(waiting, {}))
            handle.resume();
    }
    // Only permission matters in this test. The other calls return at once with nothing.
    QCoro::Task<std::optional<QUrl>> frontURL(QString) override { co_return std::nullopt; }
    QCoro::Task<> navigate(QString, QString) override { co_return; }
    QCoro::Task<AutomationState> permission(QString, bool) override
    {
        // The ask is counted before any wait, so a held ask is already counted.
        ++asks;
        if (hold)
            co_await Wait{waiting};
        co_return AutomationState::needsConsent;
    }
};

} // namespace

TEST(ShieldEngine, AHostThatComesAndGoesInALoopIsCheckedOnceAtATime)
{
    ShieldBook book = distractions();
    book.prefs.siteBlocking = true;
    auto owned = std::make_unique<HeldBrowsers>();
    HeldBrowsers* browsers = owned.get();
    EngineHarness h(book, true, std::move(owned));
    h.start();
    // Lets the check made at start finish before holding begins, so the count starts from a
    // settled point.
    QCoreApplication::processEvents();
    browsers->hold = true;
    const int before = browsers->asks;

    // A thousand words of reach while the first check waits: one more check
    // follows it, not a thousand.
    for (int i = 0; i < 1000; ++i)
        Q_EMIT browsers->reachable(QStringLiteral("chromium"));
    // Only one ask is under way. The other words are remembered, not asked.
    EXPECT_EQ(browsers->asks - before, 1);
    browsers->letGo();
    // Resuming the first ask ends it and starts exactly one follow-up that covers every word heard
    // meanwhile.
    EXPECT_EQ(browsers->asks - before, 2) << "asked once more for what came meanwhile";
    browsers->letGo();
    // The follow-up ends with no new word pending, so no third ask starts.
    EXPECT_EQ(browsers->asks - before, 2);
    EXPECT_EQ(h.engine->automation().value(QStringLiteral("chromium")), AutomationState::needsConsent);

    // Heard of again later, it is checked again.
    Q_EMIT browsers->reachable(QStringLiteral("chromium"));
    EXPECT_EQ(browsers->asks - before, 3);
    // Lets the last held ask finish before the harness is destroyed.
    browsers->letGo();
}

TEST(ShieldEngine, DoNotDisturbFollowsSessionsInOrder)
{
    ShieldBook book = distractions();
    // With silence on, every session mutes sounds and turns Do Not Disturb on.
    book.prefs.silence = true;
    EngineHarness h(book);
    h.start();
    h.plant(false);
    EXPECT_TRUE(h.engine->muteSounds()) << "silence mutes every session";
    EXPECT_TRUE(h.engine->notifications().owned);
    EXPECT_TRUE(h.engine->book().prefs.dndOwned);
    // Ownership is stored in the file, so a later start can turn off what was turned on.
    EXPECT_NE(h.stored().find("\"dndOwned\" : true"), std::string::npos);
    h.focus.stop();
    h.settle();
    EXPECT_FALSE(h.engine->book().prefs.dndOwned);
    EXPECT_EQ(h.dnd->calls, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));

    // A session that starts and ends at once: on, then off.
    h.dnd->calls.clear();
    // Planting and stopping with only one event round between them still sends on before off.
    ASSERT_TRUE(h.focus.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false));
    QCoreApplication::processEvents();
    h.focus.stop();
    h.settle();
    EXPECT_EQ(h.dnd->calls, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));
    EXPECT_FALSE(h.dnd->on);
}

TEST(ShieldEngine, ASessionEndingWhileDoNotDisturbTurnsOnStillTurnsItOff)
{
    ShieldBook book = distractions();
    book.prefs.silence = true;
    EngineHarness h(book);
    // Gating holds the switch's turn-on until open is called.
    h.dnd->gated = true;
    h.start();
    ASSERT_TRUE(h.focus.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false));
    QCoreApplication::processEvents();
    ASSERT_TRUE(h.engine->notifications().turningOn());
    h.focus.stop();
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.engine->notifications().owned) << "the turn-on has not ended yet";
    // Opening the gate lets the turn-on end. The stop that came meanwhile then turns it off.
    h.dnd->open();
    h.settle();
    EXPECT_EQ(h.dnd->calls, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));
    EXPECT_FALSE(h.dnd->on) << "never left on";
    EXPECT_FALSE(h.engine->book().prefs.dndOwned);
}

TEST(ShieldEngine, SilenceSettingAndTheSessionAlreadyRunning)
{
    EngineHarness h(distractions());
    // A session already running at start does not turn Do Not Disturb on.
    ASSERT_TRUE(h.focus.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false));
    // The session is already running when silence is set and the engine starts. Start mutes sounds
    // and checks the switch, but sends no on.
    h.engine->setSilence(true);
    h.start();
    h.settle();
    EXPECT_TRUE(h.engine->muteSounds());
    EXPECT_TRUE(h.dnd->calls.isEmpty());
    EXPECT_EQ(h.engine->notifications().state(), FocusModeHelper::State::ready) << "the switch was checked";

    h.engine->setSilence(false);
    h.settle();
    EXPECT_FALSE(h.engine->muteSounds());
    // Switching silence off returns the helper's state to off.
    EXPECT_EQ(h.engine->notifications().state(), FocusModeHelper::State::off);
}

TEST(ShieldEngine, LeftoverDoNotDisturbIsTurnedOffAtStart)
{
    ShieldBook book = distractions();
    // The book says Do Not Disturb is owned, and it is on. Start turns it off and clears the mark.
    book.prefs.dndOwned = true;
    EngineHarness h(book);
    h.dnd->on = true;
    h.start();
    h.settle();
    EXPECT_EQ(h.dnd->calls, QStringList{QStringLiteral("off")});
    EXPECT_FALSE(h.engine->book().prefs.dndOwned);
}

TEST(ShieldEngine, QuittingTurnsOffWhatItTurnedOn)
{
    struct Row {
        const char* why;
        bool owned;
        int offCode;
        bool turningOn;
        QStringList calls;
        bool ownedAfter;
    } rows[] = {
        {"owned: turned off and forgotten", true, 0, false, {QStringLiteral("off")}, false},
        {"a failing switch keeps the ownership for the next start", true, 3, false, {QStringLiteral("off")}, true},
        {"not ours: left alone", false, 0, false, {}, false},
        {"a turn-on under way: turned off, and remembered in case it lands later", false, 0, true,
         {QStringLiteral("on"), QStringLiteral("off")}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ShieldBook book = distractions();
        book.prefs.dndOwned = row.owned;
        // Silence is on only in the turning-on row, whose session starts a gated turn-on.
        book.prefs.silence = row.turningOn;
        EngineHarness h(book);
        h.dnd->offCode = row.offCode;
        // Gating keeps the turning-on row's on call pending while willQuit runs.
        h.dnd->gated = true;
        if (row.turningOn) {
            h.start();
            ASSERT_TRUE(h.focus.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false));
            QCoreApplication::processEvents();
        }
        // willQuit works whether or not the engine was started. It sends off for an owned or
        // pending turn-on and saves the resulting ownership.
        h.engine->willQuit();
        EXPECT_EQ(h.dnd->calls, row.calls);
        EXPECT_EQ(h.engine->book().prefs.dndOwned, row.ownedAfter);
        // A fresh store reads back what willQuit saved.
        ShieldStore again(h.file());
        EXPECT_EQ(again.load()->prefs.dndOwned, row.ownedAfter) << "as stored";
        // Opens the gate, so a pending turn-on ends before the harness is destroyed.
        h.dnd->open();
    }
}

TEST(ShieldEngine, Summaries)
{
    struct Row {
        int apps;
        int sites;
        ShieldMode mode;
        const char* text;
    } rows[] = {
        {3, 1, ShieldMode::block, "Blocks 3 apps and 1 site"},
        {1, 0, ShieldMode::allowOnly, "Allows only 1 app"},
        {0, 2, ShieldMode::block, "Blocks 2 sites"},
        {0, 0, ShieldMode::block, "Nothing on the list yet."},
    };
    for (const Row& row : rows) {
        ShieldRule r;
        for (int i = 0; i < row.apps; ++i)
            r.apps.push_back(QString::number(i));
        for (int i = 0; i < row.sites; ++i)
            r.sites.push_back(QString::number(i) + QStringLiteral(".com"));
        r.mode = row.mode;
        // The summary counts items with singular or plural nouns and uses a verb that depends on
        // the mode. It leaves out an empty part and has its own text for an empty list.
        EXPECT_EQ(ShieldEngine::summary(r), QString::fromUtf8(row.text));
    }
}
