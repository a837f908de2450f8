/*
 * Checks how Features builds the app's states from an Environment of capture devices, a data
 * directory and optional platform hooks, and how those states reach each other. Switches in the
 * Environment decide whether plan, planner and assistant files are kept and whether the assistant
 * starts by itself. The other tests drive one state and read the effect in another: planner tasks
 * in the garden ledger, palette rows in voice and the computer agent, voice planning in the wake
 * search, and the screen lock in typing.
 */
#include "Modules/Features.h"
#include "Platform/KeyTyper.h"
#include "Platform/ScreenLock.h"
#include "Platform/Workspace.h"
#include "Platform/BackgroundWork.h"
#include "Platform/DemoCaptureDevices.h"

#include "Patience.h"
#include "TempDir.h"
#include "Voice/VoiceFakes.h"

#include <QCoreApplication>
#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

TEST(Features, ADemonstrationRunWritesNothingAndStartsNoPersona)
{
    corvel::test::TempDir dir;
    DemoCaptureDevices devices;

    // A demonstration Environment: no files kept, no assistant that starts by itself, and a demo
    // account.
    Features::Environment demoRun{devices, dir.path()};
    demoRun.keepsFiles = false;
    demoRun.startsAssistant = false;
    demoRun.accountMode = AccountState::Mode::demo(QStringLiteral("demo"));
    Features demo(demoRun);
    // Without file keeping, the plan has no store, the planner does not persist, and the assistant
    // store has no directory.
    EXPECT_FALSE(demo.keepsFiles());
    EXPECT_EQ(demo.plan().store(), nullptr) << "no plan book is written";
    EXPECT_FALSE(demo.planner().persists());
    EXPECT_FALSE(demo.pemble().autoStart());
    EXPECT_FALSE(demo.pemble().store().directory()) << "no assistant files are read or written";
    // The plan must use the very same planner object as the holder, compared by address.
    EXPECT_EQ(&demo.plan().planner(), &demo.planner()) << "the plan reads the holder's own planner";

    // The default Environment keeps files: plans.json and planner.json sit in the given directory,
    // the assistant's files go under its pemble subdirectory, and the assistant starts by itself.
    Features normal(Features::Environment{devices, dir.path()});
    ASSERT_NE(normal.plan().store(), nullptr);
    EXPECT_EQ(normal.plan().store()->file().url(), dir.path() / "plans.json");
    EXPECT_TRUE(normal.planner().persists());
    EXPECT_EQ(normal.planner().file(), dir.path() / "planner.json");
    EXPECT_TRUE(normal.pemble().autoStart());
    EXPECT_EQ(normal.pemble().store().directory(), dir.path() / "pemble");
    // The media state is also exposed as the Qt property media, which is how views reach it.
    EXPECT_EQ(normal.property("media").value<MediaState*>(), &normal.media()) << "views reach the states";
}

TEST(Features, TasksFinishedInThePlannerGrowTheGarden)
{
    corvel::test::TempDir dir;
    DemoCaptureDevices devices;
    Features features(Features::Environment{devices, dir.path()});
    // The garden has a store only in a run that keeps files, and the ledger check below depends on
    // that.
    ASSERT_NE(features.garden().store(), nullptr) << "a run that keeps files";
    const auto now = std::chrono::system_clock::now();
    const auto calendar = corvel::Calendar::current();
    // Counts the finished tasks in today's rollup before the change, so that marking the new task
    // done must add exactly one.
    const std::int64_t before = features.garden().ledger().rollup(now, calendar).tasks;
    PlannerStore::Task task;
    task.title = QStringLiteral("Water the plants");
    features.planner().add(task);
    features.planner().toggleDone(task.id);
    EXPECT_EQ(features.garden().ledger().rollup(now, calendar).tasks, before + 1);
    // Flushes the planner before features, devices and dir are destroyed in reverse order of
    // declaration.
    features.planner().flush();
}

TEST(Features, ThePalettesAssistantRowsReachTheAssistant)
{
    corvel::test::TempDir dir;
    DemoCaptureDevices devices;
    corvel::test::FakeRecognizer recognizer;
    corvel::test::FakeOutput output;
    Features::Environment environment{devices, dir.path()};
    environment.keepsFiles = false;
    environment.accountMode = AccountState::Mode::demo(QStringLiteral("demo"));
    // The recognizer records each call it receives, and last() returns the latest one.
    environment.recognizer = &recognizer;
    environment.speechOutput = &output;
    Features features(environment);
    // Demo account mode counts as signed in, so sign-in does not block the rows below.
    ASSERT_TRUE(features.account().signedIn());
    CommandActions& rows = features.command().actions;

    // talk starts listening with the recognizer in command mode.
    rows.talk();
    EXPECT_EQ(features.voice().phase(), VoiceState::Phase::listening);
    EXPECT_EQ(recognizer.last(), QStringLiteral("command"));
    features.voice().close();

    // A routine's goal goes to the computer agent, which goes ahead without
    // the screen here and ends at the account it cannot reach; the run is logged.
    rows.runRoutine(Routine::templates().front().id);
    EXPECT_EQ(features.voice().heard(), Routine::templates().front().goal);
    EXPECT_EQ(features.voice().phase(), VoiceState::Phase::thinking);
    EXPECT_TRUE(features.computer().running());
    // The agent runs without blocking, so the test waits up to the shared patience for it to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !features.computer().running(); }, corvel::test::patienceMs));
    EXPECT_EQ(features.voice().phase(), VoiceState::Phase::error);
    EXPECT_EQ(features.voice().reply(),
              QStringLiteral("I can't reach your Quelby account. Open the account card and sign in again."));
    // Exactly one activity entry is logged, and it records the run as failed.
    ASSERT_EQ(features.pemble().activity().size(), 1u);
    EXPECT_FALSE(features.pemble().activity()[0].success);
    features.voice().close();

    const bool wake = features.voice().wakeEnabled();
    // Toggling wake flips the voice setting, and the command snapshot reflects the new value.
    rows.toggleWake();
    EXPECT_EQ(features.voice().wakeEnabled(), !wake);
    const CommandSnapshot snapshot = features.command().snapshot();
    EXPECT_EQ(snapshot.wakeEnabled, !wake);
    EXPECT_EQ(snapshot.assistantName, QStringLiteral("Pemble"));
    EXPECT_EQ(snapshot.routines.size(), 4);
}

TEST(Features, TheAssistantIsNotHeldBackWhereNobodyCanSignIn)
{
    corvel::test::TempDir dir;
    DemoCaptureDevices devices;
    Features features(Features::Environment{devices, dir.path()});
    // Account restoring runs as background work. Each of at most 20 rounds waits for that work and
    // then processes queued events so its results reach the account.
    for (int i = 0; i < 20 && features.account().restoring(); ++i) {
        BackgroundWork::shared().waitForDone();
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(features.account().restoring());
    ASSERT_FALSE(features.account().signInAvailable()) << "this build has no sign-in client";
    EXPECT_FALSE(features.account().signedIn());
    // The account is signed out, yet the voice state's signedIn check is set and answers true,
    // because no client here can sign anyone in.
    ASSERT_TRUE(features.voice().signedIn);
    EXPECT_TRUE(features.voice().signedIn());
}

// One microphone: the assistant's wake search pauses while the day is planned
// by voice and comes back when planning ends; a run without the wake search
// does not start it.
TEST(Features, PlanningByVoiceBorrowsTheMicrophoneFromTheWakeSearch)
{
    corvel::test::TempDir dir;
    DemoCaptureDevices devices;
    corvel::test::FakeRecognizer recognizer;
    corvel::test::FakeOutput output;
    Features::Environment environment{devices, dir.path()};
    environment.keepsFiles = false;
    environment.accountMode = AccountState::Mode::demo(QStringLiteral("demo"));
    environment.recognizer = &recognizer;
    environment.speechOutput = &output;
    Features features(environment);
    // The voice planning session is also reachable through the Qt property planVoice.
    EXPECT_EQ(features.property("planVoice").value<VoicePlanSession*>(), &features.planVoice());

    // Nothing was listening: planning ends without starting the wake search.
    features.plan().beginVoice();
    // beginVoice puts the session in listening and the recognizer in command mode, and cancelling
    // then sends stop.
    EXPECT_EQ(features.planVoice().phase(), VoicePlanSession::Phase::listening);
    EXPECT_EQ(recognizer.last(), QStringLiteral("command"));
    features.plan().cancelPlanning();
    EXPECT_EQ(recognizer.last(), QStringLiteral("stop"));

    features.voice().setWake(true);
    features.voice().start();
    ASSERT_EQ(recognizer.last(), QStringLiteral("wake"));
    // Clears the recorded calls so that the exact sequence caused by beginVoice can be compared.
    recognizer.calls.clear();
    features.plan().beginVoice();
    // The wake search is stopped before command listening starts, because one microphone serves
    // both.
    EXPECT_EQ(recognizer.calls, (QStringList{QStringLiteral("stop"), QStringLiteral("command")}));
    // The wake phrase said while planning reaches nobody.
    Q_EMIT recognizer.wake(QStringLiteral("hey pemble"));
    EXPECT_EQ(features.voice().phase(), VoiceState::Phase::off);
    // typeInstead ends voice input but keeps the plan in planning mode, and the wake search starts
    // again.
    features.plan().typeInstead();
    EXPECT_EQ(recognizer.last(), QStringLiteral("wake"));
    EXPECT_EQ(features.plan().mode(), DailyPlanState::Mode::planning);
    features.plan().cancelPlanning();
}

TEST(Features, TheAssistantQuitsRunningAppsAndTypesOnlyOnAnUnlockedScreen)
{
    corvel::test::TempDir dir;
    DemoCaptureDevices devices;
    ManualWorkspace workspace;
    ManualKeyTyper typer;
    ManualScreenLock lock;
    Features::Environment environment{devices, dir.path()};
    environment.keepsFiles = false;
    environment.workspace = &workspace;
    environment.keyTyper = &typer;
    environment.screenLock = &lock;
    Features features(environment);
    // Two windows, numbered 1 and 2. The second one belongs to the app named oddball.
    workspace.setWindows({{1, 100, QStringLiteral("gedit"), QStringLiteral("Gedit"), QStringLiteral("notes.txt")},
                          {2, 200, QStringLiteral("oddball"), QStringLiteral("Oddball"), QStringLiteral("Odd")}});
    features.apps().start(workspace);
    ASSERT_EQ(features.apps().count(), 2);

    using corvel::VoiceIntent;
    // The quit intent names the app by its lower-case name. The reply uses the display name, and
    // only window 2 is closed.
    const auto quit = features.voice().perform(VoiceIntent::withText(VoiceIntent::Kind::quit, "oddball"), {});
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->text, QStringLiteral("Closed Oddball."));
    EXPECT_EQ(workspace.closed(), QList<quint32>{2});

    // logind's word on the lock reaches typing: nothing is typed into a locked screen.
    lock.setState(ScreenLock::State::locked);
    features.voice().type(QStringLiteral("secret"));
    // The locked screen puts the voice state in error.
    EXPECT_EQ(features.voice().phase(), VoiceState::Phase::error);
    EXPECT_TRUE(typer.typed.isEmpty());
    lock.setState(ScreenLock::State::unknown); // unknown reads as unlocked
    // Window 1 becomes the active window, so gedit is the frontmost app.
    workspace.setActive(1);
    ASSERT_TRUE(features.apps().frontmost());
    features.voice().type(QStringLiteral("ok"));
    EXPECT_EQ(features.voice().phase(), VoiceState::Phase::working);
    EXPECT_EQ(features.voice().appName(), features.apps().frontmost()->name); // typed into the app in front
    EXPECT_FALSE(features.voice().appName().isEmpty());
    // Right after type() returns, only the first character has reached the typer while the phase
    // reads working, so typing continues after the call returns.
    EXPECT_EQ(typer.typed, QStringList{QStringLiteral("o")});
    features.voice().stop();
}
