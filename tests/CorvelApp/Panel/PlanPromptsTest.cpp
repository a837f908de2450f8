// The controller's planning, focus and clipboard banners on a hand-driven
// clock and delays: when the morning prompt, the welcome back and the evening
// review are posted, with their texts, and what their actions do to the real
// states. Runs in America/New_York (see CMakeLists).
#include "Panel/CorvelController.h"

#include "Base/Defaults.h"
#include "Modules/Features.h"
#include "Modules/Shield/ShieldEngine.h"
#include "Modules/Usage/UsageTracker.h"
#include "Panel/PromptRules.h"
#include "Platform/BackgroundWork.h"
#include "Platform/DemoCaptureDevices.h"
#include "Platform/EventStore.h"
#include "Platform/GlobalInput.h"

#include "ManualDelays.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;
using AlertKind = CorvelAlert::Kind;

namespace {

// Uses the process's own time zone, unlike the live wiring fixture which names its zone; the day
// tags and the 18:00 review boundary below depend on it.
TimePoint promptLocal(int year, int month, int day, int hour, int minute = 0)
{
    const QDateTime at(QDate(year, month, day), QTime(hour, minute));
    return TimePoint(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

// Features and the controller share the hand-driven clock in now and the manual delays.
// chosenFolder is the folder dialog's answer, where nullopt means the dialog was cancelled.
class Prompts : public ::testing::Test {
protected:
    corvel::test::TempDir dir;
    TimePoint now = promptLocal(2025, 3, 7, 9);
    DemoCaptureDevices devices;
    DemoEventStore events;
    std::unique_ptr<Features> features;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    ManualGlobalInput input;
    corvel::test::ManualDelays delays;
    std::unique_ptr<CorvelController> controller;
    std::optional<QString> chosenFolder;

    // The default fixture has no demonstration account; tests that need one, or that rewrite the
    // plan file, call makeFeatures or SetUp again.
    void SetUp() override { makeFeatures(false); }

    void makeFeatures(bool demoAccount)
    {
        Features::Environment environment{devices, dir.path()};
        environment.events = &events;
        environment.clock = [this] { return now; };
        if (demoAccount)
            environment.accountMode = AccountState::Mode::demo(QStringLiteral("demo"));
        features = std::make_unique<Features>(environment);
    }

    // The app installs the plan's triggers right after making the
    // controller, before its first tick stamps the user's presence.
    void make(std::vector<std::string> arguments = {}, bool triggers = false)
    {
        // LaunchOptions reads the first argument as the program name, so callers pass only the
        // flags.
        arguments.insert(arguments.begin(), "quelby");
        CorvelController::Services services{*features, *defaults, input, delays};
        services.clock = [this] { return now; };
        services.startsFeatures = false;
        // The dialog is replaced whatever titles it is given, so a test decides the folder by
        // setting chosenFolder.
        services.chooseFolder = [this](const QString&, const QString&, const QString&) { return chosenFolder; };
        controller = std::make_unique<CorvelController>(LaunchOptions::parse(arguments), std::move(services));
        if (triggers)
            controller->installPlanTriggers(nullptr, nullptr);
        // Settles at once so the account reads started by the new controller are answered before
        // the test looks.
        settle();
    }

    // Reads that run on the app's worker threads (the account's vault)
    // finish before the turns that take their answers.
    static void settle()
    {
        // Repeated waiting and event processing lets the workers' answers be handled, along with
        // any work those answers start in turn.
        for (int i = 0; i < 5; ++i) {
            BackgroundWork::shared().waitForDone();
            QCoreApplication::processEvents();
        }
    }
    void advance(double seconds)
    {
        // The clock moves before the delays fire, so their callbacks see the new time.
        now += std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
        delays.advance(seconds);
        settle();
    }

    std::optional<CorvelAlert> queued(const QString& key)
    {
        for (const CorvelAlert& alert : controller->model().alerts().items())
            if (alert.dedupeKey == key)
                return alert;
        return std::nullopt;
    }
    // Finds result banners by their title, for those the tests do not find by dedupe key.
    std::optional<CorvelAlert> titled(const QString& title)
    {
        for (const CorvelAlert& alert : controller->model().alerts().items())
            if (alert.title == title)
                return alert;
        return std::nullopt;
    }
    // Presses the action with the given title through the model's signal, then settles; an unknown
    // title fails the test instead of doing nothing.
    void press(const CorvelAlert& alert, const QString& action)
    {
        for (int i = 0; i < alert.actions.size(); ++i)
            if (alert.actions[i].title == action) {
                Q_EMIT controller->model().alertActionPressed(alert, i);
                settle();
                return;
            }
        ADD_FAILURE() << "no action " << action.toStdString();
    }
    static QStringList actions(const CorvelAlert& alert)
    {
        QStringList titles;
        for (const AlertAction& action : alert.actions)
            titles << action.title;
        return titles;
    }
    // The task is due at the start of today unless asked otherwise; its id is returned for
    // planning.
    QUuid addTask(QString title, bool dueToday = true)
    {
        PlannerStore::Task task;
        task.title = std::move(title);
        if (dueToday)
            task.due = features->planner().calendar().startOfDay(now);
        features->planner().add(task);
        settle();
        return task.id;
    }
    // Clears the picks before toggling, so today's plan holds exactly the given tasks once
    // committed.
    void planToday(std::vector<QUuid> ids)
    {
        DailyPlanState& plan = features->plan();
        plan.beginPlanning();
        plan.setPicks({});
        for (const QUuid& id : ids)
            plan.togglePick(TaskRef::planner(id));
        plan.commitPicked();
        settle();
    }
};

} // namespace

TEST_F(Prompts, TheMorningPromptComesOnceAtLaunchAndAgainAfterLater)
{
    addTask(QStringLiteral("Pay the rent"));
    addTask(QStringLiteral("Call Sam"));
    make({}, true);
    // With the triggers installed and two tasks due, there is no prompt at 19 s and one at 20 s.
    advance(19);
    EXPECT_FALSE(queued(QStringLiteral("plan-prompt")));
    advance(1);
    std::optional<CorvelAlert> prompt = queued(QStringLiteral("plan-prompt"));
    ASSERT_TRUE(prompt) << "20 s after launch";
    EXPECT_EQ(prompt->kind, AlertKind::planPrompt);
    EXPECT_EQ(prompt->title, QStringLiteral("Plan your day?"));
    EXPECT_EQ(prompt->subtitle, QStringLiteral("2 tasks are waiting."));
    EXPECT_EQ(prompt->tag, QLocale().toString(QDate(2025, 3, 7), QStringLiteral("ddd d")));
    EXPECT_EQ(actions(*prompt), (QStringList{QStringLiteral("Plan my day"), QStringLiteral("Later")}));
    EXPECT_TRUE(prompt->sticky);
    EXPECT_EQ(prompt->sound, SoundKit::Cue::close);
    // The prompt records its day, so it comes only once by itself that day.
    EXPECT_EQ(features->plan().book().lastPromptDay, "2025-03-07");

    // Later removes the prompt and counts a snooze. A tick 15 minutes on brings nothing back; one
    // after two more hours does.
    press(*prompt, QStringLiteral("Later"));
    EXPECT_FALSE(queued(QStringLiteral("plan-prompt")));
    EXPECT_EQ(features->plan().book().snoozes, 1);
    advance(15 * 60);
    EXPECT_FALSE(queued(QStringLiteral("plan-prompt"))) << "ticks bring it back only after two hours";
    advance(2 * 3600);
    prompt = queued(QStringLiteral("plan-prompt"));
    ASSERT_TRUE(prompt);

    press(*prompt, QStringLiteral("Plan my day"));
    // Without an assistant, planning starts with the typed list, both tasks picked, and the panel
    // opens on the dashboard.
    EXPECT_EQ(features->plan().mode(), DailyPlanState::Mode::planning) << "no assistant: the typed list";
    EXPECT_EQ(features->plan().picked().size(), 2u);
    EXPECT_EQ(controller->model().page(), CorvelPage::dashboard);
    EXPECT_TRUE(controller->model().userExpanded());
}

TEST_F(Prompts, PinnedRunsAndDemonstrationAccountsGetNoPromptsByThemselves)
{
    // The pinned pass uses plain features; the other pass builds demonstration-account features
    // and launches with that account.
    for (const bool pinned : {true, false}) {
        SCOPED_TRACE(pinned ? "pinned" : "demonstration account");
        makeFeatures(!pinned);
        make(pinned ? std::vector<std::string>{"--pin"} : std::vector<std::string>{"--account=demo"}, true);
        advance(60);
        EXPECT_FALSE(queued(QStringLiteral("plan-prompt")));
        controller->postPlanPrompt();
        EXPECT_TRUE(queued(QStringLiteral("plan-prompt"))) << "direct calls still post";
        // The controller is dropped before the next pass builds its own.
        controller.reset();
    }
}

TEST_F(Prompts, WelcomeBackAfterFiveMinutesAway)
{
    const QUuid task = addTask(QStringLiteral("Finish the slides"));
    planToday({task});
    {
        // Not while a blocking list keeps distractions away.
        ShieldRule rule = *features->shield().book().deepRule();
        rule.apps = {QStringLiteral("slack")};
        features->shield().save(rule, true);
        features->shield().setBlockNow(true);
        ASSERT_FALSE(features->shield().active().empty());
        defaults->setNumber(QStringLiteral("welcomeBack.lastSeen"),
                            std::chrono::duration<double>(now.time_since_epoch()).count() - 600);
        make({}, true);
        advance(20);
        EXPECT_FALSE(queued(QStringLiteral("welcome-back"))) << "a blocking list applies";
        features->shield().setBlockNow(false);
        ASSERT_TRUE(features->shield().active().empty());
    }
    // 299 s away brings no welcome and 300 s does, so exactly five minutes is enough.
    for (const double away : {299.0, 300.0}) {
        SCOPED_TRACE(away);
        controller.reset();
        defaults->setNumber(QStringLiteral("welcomeBack.lastSeen"),
                            std::chrono::duration<double>(now.time_since_epoch()).count() - away);
        make({}, true);
        advance(20);
        const std::optional<CorvelAlert> welcome = queued(QStringLiteral("welcome-back"));
        ASSERT_EQ(welcome.has_value(), away >= 300);
    }
    // The last pass, 300 s away, left the welcome queued.
    const CorvelAlert welcome = *queued(QStringLiteral("welcome-back"));
    EXPECT_EQ(welcome.kind, AlertKind::welcomeBack);
    EXPECT_EQ(welcome.subtitle, QStringLiteral("1 task left today\nFinish the slides"));
    EXPECT_EQ(actions(welcome), (QStringList{QStringLiteral("Continue"), QStringLiteral("Dismiss")}));
    EXPECT_FALSE(queued(QStringLiteral("plan-prompt"))) << "today is planned";
    press(welcome, QStringLiteral("Continue"));
    EXPECT_FALSE(queued(QStringLiteral("welcome-back")));
    EXPECT_EQ(controller->model().page(), CorvelPage::dashboard);
    EXPECT_TRUE(controller->model().userExpanded());
}

TEST_F(Prompts, WelcomeBackRules)
{
    PromptRules::WelcomeFacts facts;
    facts.signedIn = true;
    facts.remaining = 2;
    facts.away = 600;
    facts.minutesNow = 9 * 60;
    // The base facts are due on a wake but not on a tick; each row below breaks one fact and must
    // stop a launch welcome.
    EXPECT_TRUE(PromptRules::welcomeBackDue(PlanEvent::wake, facts));
    EXPECT_FALSE(PromptRules::welcomeBackDue(PlanEvent::tick, facts));
    struct Row {
        const char* name;
        std::function<void(PromptRules::WelcomeFacts&)> change;
    };
    const Row rows[] = {
        {"switched off", [](auto& f) { f.enabled = false; }},
        {"signed out", [](auto& f) { f.signedIn = false; }},
        {"nothing left", [](auto& f) { f.remaining = 0; }},
        {"away unknown", [](auto& f) { f.away.reset(); }},
        {"focusing", [](auto& f) { f.focusing = true; }},
        {"a prompt waits", [](auto& f) { f.promptWaiting = true; }},
        {"palette open", [](auto& f) { f.commandOrVoiceOpen = true; }},
        {"already this wake", [](auto& f) { f.shownAtWake = 0; }},
        {"quiet 22:00-07:00 at 23:30", [](auto& f) {
             // Minutes since midnight: 1320 is 22:00, 420 is 07:00 and 1410 is 23:30, so this
             // window wraps past midnight.
             f.quietStart = 1320;
             f.quietEnd = 420;
             f.minutesNow = 1410;
         }},
        {"quiet 22:00-07:00 at 06:59", [](auto& f) {
             f.quietStart = 1320;
             f.quietEnd = 420;
             f.minutesNow = 419;
         }},
    };
    for (const Row& row : rows) {
        PromptRules::WelcomeFacts changed = facts;
        row.change(changed);
        EXPECT_FALSE(PromptRules::welcomeBackDue(PlanEvent::launch, changed)) << row.name;
    }
    // The end minute itself lies outside quiet hours, and equal start and end mean there are no
    // quiet hours at all.
    facts.quietStart = 1320;
    facts.quietEnd = 420;
    facts.minutesNow = 420;
    EXPECT_TRUE(PromptRules::welcomeBackDue(PlanEvent::unlock, facts)) << "quiet hours over at 07:00";
    facts.quietEnd = 1320;
    facts.minutesNow = 1320;
    EXPECT_TRUE(PromptRules::welcomeBackDue(PlanEvent::unlock, facts)) << "equal ends: no quiet hours";
}

TEST_F(Prompts, TheEveningReviewAndThePlannedDayNotice)
{
    const QUuid a = addTask(QStringLiteral("A"));
    const QUuid b = addTask(QStringLiteral("B"));
    planToday({a, b});
    // Settings of the plan book come with its views; here they are set in the file.
    PlanBook book = features->plan().book();
    book.prefs.reviewOn = true;
    features.reset();
    // The assertion expects save to return an empty result.
    ASSERT_FALSE(VersionedFile<PlanBook>(dir.path() / "plans.json").save(book));
    SetUp();
    make();
    features->planner().toggleDone(a);
    settle();
    // One of two planned tasks is done. A tick at 17:59 posts nothing; one at 18:00 posts the
    // review with "1 of 2" and the tag "1/2".
    now = promptLocal(2025, 3, 7, 17, 59);
    controller->planTick();
    EXPECT_FALSE(queued(QStringLiteral("plan-review")));
    now = promptLocal(2025, 3, 7, 18);
    controller->planTick();
    std::optional<CorvelAlert> review = queued(QStringLiteral("plan-review"));
    ASSERT_TRUE(review);
    EXPECT_EQ(review->title, QStringLiteral("Wrap up your day?"));
    EXPECT_EQ(review->subtitle, QStringLiteral("You finished 1 of 2."));
    EXPECT_EQ(review->tag, QStringLiteral("1/2"));
    EXPECT_EQ(actions(*review), (QStringList{QStringLiteral("Wrap up"), QStringLiteral("Not now")}));
    EXPECT_FALSE(features->plan().reviewDue()) << "offered once";
    press(*review, QStringLiteral("Wrap up"));
    EXPECT_EQ(features->plan().mode(), DailyPlanState::Mode::review);
    EXPECT_EQ(controller->model().page(), CorvelPage::dashboard);

    // The last planned task done: the badge's notice.
    controller->installPlanTriggers(nullptr, nullptr);
    features->planner().toggleDone(b);
    settle();
    const std::optional<CorvelAlert> done = queued(QStringLiteral("planned-day"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title, QStringLiteral("Planned day done"));
    EXPECT_TRUE(done->subtitle.startsWith(QStringLiteral("Every task you planned is finished. New badge: ")));
    EXPECT_TRUE(done->tag.startsWith(QLatin1Char('+')));
    EXPECT_EQ(done->sound, SoundKit::Cue::success);
}

TEST_F(Prompts, FocusAndBreakBanners)
{
    make();
    FocusRecord record;
    record.outcome = FocusOutcome::completed;
    record.coins = 12;
    record.species = 2;
    record.finalStage = 4;
    controller->focusRecorded(record, {FocusAchievement{QStringLiteral("a"), QStringLiteral("First tree"), 5},
                                       FocusAchievement{QStringLiteral("b"), QStringLiteral("Second"), 5}});
    // Only the first achievement's title appears in the subtitle; the tree glyph comes from the
    // record's species and final stage.
    std::optional<CorvelAlert> alert = queued(QStringLiteral("focus-end"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->subtitle, QStringLiteral("Your tree is grown. +12 coins. New badge: First tree."));
    EXPECT_EQ(alert->glyph, AlertGlyph::tree(2, 4));
    EXPECT_EQ(actions(*alert), QStringList{QStringLiteral("Break %1m").arg(features->focus().nextBreakMinutes())});

    // 479 s is 7 min 59 s and is tagged "7m". The new banner shares the key, so it replaces the
    // old one and the queue still holds one alert.
    record.outcome = FocusOutcome::gaveUp;
    record.focusedSeconds = 479;
    controller->focusRecorded(record, {});
    alert = queued(QStringLiteral("focus-end"));
    EXPECT_EQ(alert->title, QStringLiteral("The tree withered")) << "replaces the older one";
    EXPECT_EQ(alert->tag, QStringLiteral("7m"));
    EXPECT_EQ(controller->model().alerts().count(), 1);

    record.outcome = FocusOutcome::interrupted;
    record.mode = FocusMode::stopwatch;
    controller->focusRecorded(record, {});
    EXPECT_EQ(queued(QStringLiteral("focus-end"))->title, QStringLiteral("Too short for a tree"));

    // A break ending in the focus phase posts nothing, while a short break posts the banner whose
    // Plant action starts focusing.
    controller->breakEnded(FocusSession::Phase::focus);
    EXPECT_EQ(queued(QStringLiteral("focus-end"))->title, QStringLiteral("Too short for a tree")) << "no banner";
    controller->breakEnded(FocusSession::Phase::shortBreak);
    alert = queued(QStringLiteral("focus-end"));
    EXPECT_EQ(alert->title, QStringLiteral("Ready for the next one?"));
    press(*alert, QStringLiteral("Plant"));
    EXPECT_EQ(features->focus().phase(), FocusSession::Phase::focus) << "the action plants a tree";

    // The resume banner is posted only when the second argument is true.
    controller->focusResumePrompt(FocusSession::ResumeReason::sleep, false);
    EXPECT_FALSE(queued(QStringLiteral("focus-resume"))) << "not paused for sleep";
    controller->focusResumePrompt(FocusSession::ResumeReason::relaunch, true);
    EXPECT_EQ(queued(QStringLiteral("focus-resume"))->subtitle,
              QStringLiteral("Quelby was closed. The time away is not counted."));
}

TEST_F(Prompts, APinnedRunShowsFocusBannersOnlyWhenAsked)
{
    make({"--pin"});
    controller->breakEnded(FocusSession::Phase::longBreak);
    EXPECT_FALSE(queued(QStringLiteral("focus-end")));
    controller->postDemoAlert(QStringLiteral("focusdone"));
    const std::optional<CorvelAlert> done = queued(QStringLiteral("focus-end"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->subtitle, QStringLiteral("Your tree is grown. +9 coins.")) << "25 minutes earn 9 coins";
}

TEST_F(Prompts, FocusTimeCountsForItsPlannerTask)
{
    const QUuid id = addTask(QStringLiteral("Deep work"));
    make();
    // Only time on the existing planner task counts: the reminder and the unknown planner id add
    // nothing to it.
    features->focus().onTaskFocus(TaskRef::planner(id), 600);
    features->focus().onTaskFocus(TaskRef::reminder(QStringLiteral("r")), 600);
    features->focus().onTaskFocus(TaskRef::planner(QUuid::createUuid()), 600);
    EXPECT_EQ(features->planner().task(id)->focusSeconds, 600);
    ASSERT_TRUE(features->plan().meetings);
}

TEST_F(Prompts, CopiedFilesAreOfferedForTheTray)
{
    make();
    // A real file on disk, since keeping and saving act on the file itself.
    const fs::path source = dir.path() / "report.pdf";
    QFile file(QString::fromStdString(source.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF");
    file.close();
    ClipboardState::Item item;
    item.kind = ClipboardState::Kind::files;
    item.files = {QUrl::fromLocalFile(QString::fromStdString(source.string()))};

    features->clipboard().onCopied(item);
    CorvelAlert offer = *queued(QStringLiteral("clipboard-offer"));
    EXPECT_EQ(offer.title, QStringLiteral("Copied report.pdf"));
    EXPECT_EQ(offer.subtitle, QStringLiteral("Keep it in the Tray, or save it somewhere?"));
    EXPECT_EQ(actions(offer), (QStringList{QStringLiteral("Keep in Tray"), QStringLiteral("Save to\u2026")}));
    press(offer, QStringLiteral("Keep in Tray"));
    EXPECT_TRUE(titled(QStringLiteral("Kept in the Tray")));
    EXPECT_EQ(features->shelf().count(), 1);

    // The file is gone before the user chooses: the failure is shown, never success.
    ClipboardState::Item gone = item;
    // gone.pdf is never created, so both actions must report that they failed.
    gone.files = {QUrl::fromLocalFile(QString::fromStdString((dir.path() / "gone.pdf").string()))};
    features->clipboard().onCopied(gone);
    press(*queued(QStringLiteral("clipboard-offer")), QStringLiteral("Keep in Tray"));
    EXPECT_TRUE(titled(QStringLiteral("Could not keep it in the Tray")));

    // Saving: cancelled, nothing written, or saved.
    features->clipboard().onCopied(item);
    const CorvelAlert again = *queued(QStringLiteral("clipboard-offer"));
    // Cancelling the folder dialog removes the offer and posts nothing in its place.
    const int before = controller->model().alerts().count();
    chosenFolder.reset();
    press(again, QStringLiteral("Save to\u2026"));
    EXPECT_EQ(controller->model().alerts().count(), before - 1) << "cancelled: nothing more";
    const fs::path target = dir.path() / "Saved";
    fs::create_directories(target);
    chosenFolder = QString::fromStdString(target.string());
    features->clipboard().onCopied(item);
    press(*queued(QStringLiteral("clipboard-offer")), QStringLiteral("Save to\u2026"));
    EXPECT_TRUE(titled(QStringLiteral("Saved to Saved")));
    EXPECT_TRUE(fs::exists(target / "report.pdf"));
    features->clipboard().onCopied(gone);
    press(*queued(QStringLiteral("clipboard-offer")), QStringLiteral("Save to\u2026"));
    EXPECT_TRUE(titled(QStringLiteral("Could not save it")));

    ClipboardState::Item three = item;
    // Three copies of the same file still count as three files in the title.
    three.files = {item.files[0], item.files[0], item.files[0]};
    features->clipboard().onCopied(three);
    EXPECT_EQ(queued(QStringLiteral("clipboard-offer"))->title, QStringLiteral("Copied 3 files"));
}

TEST_F(Prompts, DemonstrationsOfThePlanPrompts)
{
    // Without the demonstration's focus session, which would hold these banners back.
    make({"--demo", "--review", "--focus-demo=off"});
    // With --review the review of the demonstration plan is posted at launch, with no tick needed.
    EXPECT_TRUE(queued(QStringLiteral("plan-review"))) << "the review of the demonstration plan";
    controller->playMoment(QStringLiteral("welcome"));
    const std::optional<CorvelAlert> welcome = queued(QStringLiteral("welcome-back"));
    ASSERT_TRUE(welcome);
    EXPECT_TRUE(welcome->subtitle.contains(QStringLiteral("tasks left today")));
    controller->fire(QStringLiteral("plan:choose"));
    EXPECT_EQ(features->plan().mode(), DailyPlanState::Mode::choose);
    EXPECT_EQ(controller->model().page(), CorvelPage::dashboard);
}
