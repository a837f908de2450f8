/*
 * Exercises ComputerAgent against scripted fakes: permissions that can be flipped mid-run, a
 * screen whose shots fail or succeed on cue and answer synchronously, hot keys pressed by hand,
 * and ManualDelays, so time moves only when a test calls advance. AgentRig wires these into the
 * agent and records every sink callback and onActive change in one ordered event list. Tests
 * compare that list whole, which pins down the order of status, card, typing and end reports. Also
 * covered are the start outcomes, permission waiting and its timeouts, screenshot retries, stops,
 * card answers, the stop keys, Linux settings commands and the VoiceState hookup.
 */
#include "Modules/Computer/ComputerAgent.h"
#include "Modules/Voice/VoiceState.h"
#include "Platform/HotKeys.h"

#include "ManualDelays.h"

#include <QTest>

#include <gtest/gtest.h>

using corvel::test::ManualDelays;
using Kind = ComputerAgent::StartOutcome::Kind;
using Perm = ComputerPermission;

namespace {

// Both permissions are granted by default; tests switch one off before start, or back on during a
// wait so the agent sees the change at its next check.
struct FakePermissions final : PermissionChecker {
    bool screen = true;
    bool input = true;
    bool screenRecording() const override { return screen; }
    bool accessibility() const override { return input; }
};

// A screen whose shots succeed or fail as the test scripts them; every shot
// is answered at once.
struct FakeScreen final : ScreenSource {
    // picks counts pick() calls, widths records the width of each screenshot request in order, and
    // failuresLeft is how many of the next requests fail.
    int picks = 0;
    std::vector<int> widths;
    int failuresLeft = 0;
    void pick() override { ++picks; }
    // Answers synchronously through done. The failure kind is Failure::grab in both branches, so
    // only the empty shot marks a failure.
    void screenshot(int width, std::function<void(Result)> done) override
    {
        widths.push_back(width);
        if (failuresLeft > 0) {
            --failuresLeft;
            done({std::nullopt, Failure::grab});
            return;
        }
        ScreenShot shot;
        shot.w = width;
        // Height is fixed at 576 whatever the width, since tests check only the width.
        shot.h = 576;
        done({shot, Failure::grab});
    }
};

// Hot keys driven by hand: press stands in for the system reporting a grabbed key, and grabbed
// shows which ids are held right now.
class HandKeys final : public HotKeys {
public:
    void press(quint32 id) { pressed(id); }
    std::map<quint32, QKeyCombination> grabbed;

protected:
    // Every grab succeeds and is recorded, so the test can check the exact key combinations.
    qint32 grab(quint32 id, QKeyCombination key) override
    {
        grabbed[id] = key;
        return ok;
    }
    void ungrab(quint32 id) override { grabbed.erase(id); }
};

struct AgentRig {
    ManualDelays delays;
    FakePermissions permissions;
    FakeScreen screen;
    bool signedIn = true;
    // Dependencies in order: a signed-in check that reads signedIn live, the fake screen, the fake
    // permissions, the manual delays, and a front-app name of Files, which shows up after the @ in
    // status events. agent is declared after these members, so they already exist when it is
    // built.
    ComputerAgent agent{ComputerAgent::Dependencies{[this] { return signedIn; }, &screen, &permissions,
                                                    &delays, [] { return QStringLiteral("Files"); }}};
    QStringList events; // what the sink and onActive heard, in order
    std::vector<ComputerEnd> ends;

    AgentRig()
    {
        agent.sink.status = [this](const QString& text, const QString& app) {
            events << QStringLiteral("status:") + text + QLatin1Char('@') + app;
        };
        agent.sink.typing = [this](const std::optional<QString>& t) {
            events << (t ? QStringLiteral("typing:") + *t : QStringLiteral("typing:none"));
        };
        agent.sink.card = [this](const std::optional<ComputerCard>& card) {
            if (!card) {
                events << QStringLiteral("card:none");
                return;
            }
            QStringList names;
            for (Perm p : card->permissions)
                names << ComputerPermissions::rawValue(p);
            // Records the card kind plus any permission names, for example
            // card:permission:screenRecording,accessibility.
            events << QStringLiteral("card:") + card->toMap().value(QStringLiteral("kind")).toString() +
                          (names.isEmpty() ? QString() : QLatin1Char(':') + names.join(QLatin1Char(',')));
        };
        agent.sink.finished = [this](const ComputerEnd& end) {
            ends.push_back(end);
            events << QStringLiteral("end");
        };
        agent.onActive = [this](bool on) {
            events << (on ? QStringLiteral("active") : QStringLiteral("inactive"));
        };
    }
};

// In these tests, runs that get past looking and thinking end with this failure, so it is the
// normal end to expect.
const QString accountMessage =
    QStringLiteral("I can't reach your Quelby account. Open the account card and sign in again.");

TEST(ComputerAgentRun, WithPermissionsItLooksThinksAndEndsAtTheAccount)
{
    AgentRig rig;
    // start answers synchronously with started; the looking and thinking steps are queued and run
    // only on the next advance.
    const auto outcome = rig.agent.start(QStringLiteral("open my notes"), QStringLiteral("context"));
    EXPECT_EQ(outcome.kind, Kind::started);
    EXPECT_TRUE(rig.agent.running());
    EXPECT_TRUE(rig.events.isEmpty()) << "the run goes on after start answers";
    // While a run is active a second start is refused as busy, and the first run is left alone.
    EXPECT_EQ(rig.agent.start(QStringLiteral("again"), {}).kind, Kind::busy);
    // advance(0) runs everything due now. The run becomes active and reports looking and thinking
    // in the Files app. It then clears typing and the card, goes inactive and ends.
    rig.delays.advance(0);
    EXPECT_EQ(rig.events,
              (QStringList{QStringLiteral("active"), QStringLiteral("status:Looking at the screen@Files"),
                           QStringLiteral("status:Thinking@Files"), QStringLiteral("typing:none"),
                           QStringLiteral("card:none"), QStringLiteral("inactive"), QStringLiteral("end")}));
    ASSERT_EQ(rig.ends.size(), 1u);
    EXPECT_EQ(rig.ends[0], ComputerEnd::failed(accountMessage));
    // Each look makes one pick() call and one screenshot at the default width of 1024.
    EXPECT_EQ(rig.screen.picks, 1);
    EXPECT_EQ(rig.screen.widths, std::vector<int>{1024});
    ASSERT_TRUE(rig.agent.shot());
    EXPECT_EQ(rig.agent.shot()->w, 1024);
    EXPECT_FALSE(rig.agent.running());
    // A new run works, and the last picture stays until it starts.
    EXPECT_EQ(rig.agent.start(QStringLiteral("again"), {}).kind, Kind::started);
    EXPECT_FALSE(rig.agent.shot());
}

TEST(ComputerAgentRun, WaitsForMissingPermissionsWithItsCard)
{
    struct Row {
        const char* name;
        bool screen, input;
        std::function<void(AgentRig&)> meanwhile;
        QStringList events;
        std::optional<ComputerEnd> end;
    };
    // Each row starts with some permissions off, so start returns waiting; the row then runs its
    // meanwhile script against the manual clock.
    const Row rows[] = {
        {"accessibility turned on within a second",
         false,
         false,
         [](AgentRig& r) {
             // Permissions are checked once a second. After one second the card is shown again
             // listing only what is still missing. Granting the last one clears the card, and the
             // run goes on as a normal run.
             r.permissions.screen = true;
             r.delays.advance(1);
             EXPECT_TRUE(r.events.contains(QStringLiteral("card:permission:accessibility")));
             r.permissions.input = true;
             r.delays.advance(1);
         },
         {QStringLiteral("card:permission:screenRecording,accessibility"),
          QStringLiteral("card:permission:accessibility"), QStringLiteral("card:none"),
          QStringLiteral("active"), QStringLiteral("status:Looking at the screen@Files"),
          QStringLiteral("status:Thinking@Files"), QStringLiteral("typing:none"), QStringLiteral("card:none"),
          QStringLiteral("inactive"), QStringLiteral("end")},
         ComputerEnd::failed(accountMessage)},
        {"stopped while waiting",
         true,
         false,
         [](AgentRig& r) {
             // A stop while waiting ends the run as stopped on the next advance. The run never
             // became active, so no active or inactive events appear.
             r.delays.advance(3);
             r.agent.stop();
             r.delays.advance(0);
         },
         {QStringLiteral("card:permission:accessibility"), QStringLiteral("card:none"),
          QStringLiteral("typing:none"), QStringLiteral("card:none"), QStringLiteral("end")},
         ComputerEnd::stopped()},
        {"screen recording never comes",
         false,
         true,
         [](AgentRig& r) { r.delays.advance(241); },
         {QStringLiteral("card:permission:screenRecording"), QStringLiteral("card:none"),
          QStringLiteral("typing:none"), QStringLiteral("card:none"), QStringLiteral("end")},
         ComputerEnd::failed(QStringLiteral(
             "Screen Recording is still off. Once it is on, quit and reopen Quelby, then ask me again."))},
        {"only accessibility never comes",
         true,
         false,
         [](AgentRig& r) { r.delays.advance(241); },
         {QStringLiteral("card:permission:accessibility"), QStringLiteral("card:none"),
          QStringLiteral("typing:none"), QStringLiteral("card:none"), QStringLiteral("end")},
         ComputerEnd::failed(QStringLiteral(
             "Accessibility is still off, so I can't use your computer yet. Turn it on and ask me again."))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AgentRig rig;
        rig.permissions.screen = row.screen;
        rig.permissions.input = row.input;
        const auto outcome = rig.agent.start(QStringLiteral("goal"), {});
        EXPECT_EQ(outcome.kind, Kind::waiting);
        // missing lists the permissions that are off, the same list the checker itself reports.
        EXPECT_EQ(outcome.missing, rig.permissions.missing());
        rig.delays.advance(0);
        row.meanwhile(rig);
        EXPECT_EQ(rig.events, row.events);
        ASSERT_EQ(rig.ends.size(), 1u);
        EXPECT_EQ(rig.ends[0], *row.end);
        EXPECT_FALSE(rig.agent.running());
    }
    {
        // The 241st check is the last: one second earlier the run still waits.
        AgentRig rig;
        rig.permissions.input = false;
        rig.agent.start(QStringLiteral("goal"), {});
        // Checks fall at 0, 1, …, 240 seconds, so at 239.5 the run still waits and the check at
        // 240 ends it.
        rig.delays.advance(239.5);
        EXPECT_TRUE(rig.ends.empty());
        rig.delays.advance(0.5);
        EXPECT_EQ(rig.ends.size(), 1u);
    }
}

TEST(ComputerAgentRun, EndsOfARun)
{
    struct Row {
        const char* name;
        std::function<void(AgentRig&)> setup;
        std::function<void(AgentRig&)> meanwhile;
        ComputerEnd end;
        double pauses; // seconds the run waited
    };
    const QString cannotSee = QStringLiteral(
        "I can't see the screen. Quelby needs a desktop session that lets it capture the screen.");
    // With three failures, the shots are retried after pauses totalling 1.8 s; the fourth succeeds
    // and the run goes on to the account failure. With four failures, the retries run out after
    // the same pauses and the run ends with cannotSee.
    const Row rows[] = {
        {"three failed pictures, then one",
         [](AgentRig& r) { r.screen.failuresLeft = 3; },
         {},
         ComputerEnd::failed(accountMessage),
         1.8},
        {"four failed pictures",
         [](AgentRig& r) { r.screen.failuresLeft = 4; },
         {},
         ComputerEnd::failed(cannotSee),
         1.8},
        {"a stop during a pause", [](AgentRig& r) { r.screen.failuresLeft = 4; },
         [](AgentRig& r) { r.agent.stop(); }, ComputerEnd::stopped(), 0},
        {"signed out",
         [](AgentRig& r) { r.signedIn = false; },
         {},
         ComputerEnd::failed(QStringLiteral("You are signed out, so I stopped.")),
         0},
        {"screen recording off, going ahead: the blank picture",
         [](AgentRig& r) {
             r.permissions.screen = false;
             r.agent.answersWithoutPermissions = true;
         },
         {},
         ComputerEnd::failed(accountMessage),
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AgentRig rig;
        row.setup(rig);
        EXPECT_EQ(rig.agent.start(QStringLiteral("goal"), {}).kind, Kind::started);
        rig.delays.advance(0);
        if (row.meanwhile)
            row.meanwhile(rig);
        // Steps the clock by 0.1 s until the run ends, capped at 10 s. The 0.11 tolerance below
        // allows for one step plus floating-point drift from adding up 0.1.
        double waited = 0;
        while (rig.ends.empty() && waited < 10) {
            rig.delays.advance(0.1);
            waited += 0.1;
        }
        ASSERT_EQ(rig.ends.size(), 1u);
        EXPECT_EQ(rig.ends[0], row.end);
        EXPECT_NEAR(waited, row.pauses, 0.11);
        // Each active report is matched by an inactive one, and end is the last event, whichever
        // way the run finished.
        EXPECT_EQ(rig.events.count(QStringLiteral("active")), rig.events.count(QStringLiteral("inactive")));
        EXPECT_EQ(rig.events.back(), QStringLiteral("end"));
    }
    {
        AgentRig rig;
        rig.permissions.screen = false;
        rig.agent.answersWithoutPermissions = true;
        rig.agent.start(QStringLiteral("goal"), {});
        rig.delays.advance(0);
        // No screenshot request reaches the screen. The 16-pixel-wide placeholder stands in, and
        // the run still moves on to thinking.
        EXPECT_TRUE(rig.screen.widths.empty()) << "no grab without screen recording";
        ASSERT_TRUE(rig.agent.shot());
        EXPECT_EQ(rig.agent.shot()->w, 16);
        EXPECT_TRUE(rig.events.contains(QStringLiteral("status:Thinking@Files")));
    }
}

TEST(ComputerAgentRun, CardsAnswerOnceAndNothingWaitingChangesNothing)
{
    AgentRig rig;
    // With no card waiting, decide and answer are ignored and report nothing.
    rig.agent.decide(true);
    rig.agent.answer(QStringLiteral("x"));
    EXPECT_TRUE(rig.events.isEmpty());

    std::vector<std::optional<bool>> decisions;
    // A confirm card is shown for the question. Only the first decision is delivered; the second
    // is dropped.
    rig.agent.awaitDecision({QStringLiteral("Send?"), std::nullopt, QStringLiteral("Send")},
                            [&](std::optional<bool> yes) { decisions.push_back(yes); });
    EXPECT_EQ(rig.events.back(), QStringLiteral("card:confirm"));
    rig.agent.decide(true);
    rig.agent.decide(false);
    EXPECT_EQ(decisions, (std::vector<std::optional<bool>>{true}));

    std::vector<std::optional<QString>> answers;
    // awaitAnswer is called during a run so that the stop also ends the run; the later answer is
    // dropped.
    rig.agent.start(QStringLiteral("goal"), {});
    rig.agent.awaitAnswer(QStringLiteral("Which?"), [&](std::optional<QString> a) { answers.push_back(a); });
    rig.agent.stop(); // a stop resolves a waiting card with no answer
    rig.agent.answer(QStringLiteral("late"));
    EXPECT_EQ(answers, (std::vector<std::optional<QString>>{std::nullopt}));
    rig.delays.advance(0);
    // The run's stopped end still arrives only on the next advance.
    ASSERT_EQ(rig.ends.size(), 1u);
    EXPECT_EQ(rig.ends[0], ComputerEnd::stopped());
}

TEST(ComputerAgentStopKeys, HeldWhileActiveAndIgnoredWhileTheAgentTypes)
{
    HandKeys keys;
    int stops = 0;
    bool posting = false;
    // StopKeys grabs keys only while active. It calls the stop callback unless the third callback
    // reports that the agent itself is posting keys.
    StopKeys stopKeys(
        &keys, [&] { ++stops; }, [&] { return posting; });
    EXPECT_TRUE(keys.grabbed.empty());
    stopKeys.setActive(true);
    ASSERT_EQ(keys.grabbed.size(), 2u);
    // Two combinations are grabbed: plain Escape and Shift+Alt+Escape.
    EXPECT_EQ(keys.grabbed.at(StopKeys::escapeID), QKeyCombination(Qt::NoModifier, Qt::Key_Escape));
    EXPECT_EQ(keys.grabbed.at(StopKeys::chordID),
              QKeyCombination(Qt::ShiftModifier | Qt::AltModifier, Qt::Key_Escape));

    posting = true;
    keys.press(StopKeys::escapeID);
    // qWait(0) processes pending events, so any stop queued by the press has been delivered before
    // counting.
    QTest::qWait(0);
    EXPECT_EQ(stops, 0) << "the agent's own key presses do not stop it";
    posting = false;
    keys.press(StopKeys::escapeID);
    QTest::qWait(0);
    keys.press(StopKeys::chordID);
    QTest::qWait(0);
    // Both Escape and the chord stop the agent when it is not posting.
    EXPECT_EQ(stops, 2);

    stopKeys.setActive(false);
    // Deactivating ungrabs both ids.
    EXPECT_TRUE(keys.grabbed.empty());
}

TEST(ComputerPermissionsOnLinux, NamesAndSettingsPages)
{
    // Raw names are matched exactly, so a capitalised name is rejected.
    EXPECT_EQ(ComputerPermissions::fromRaw(QStringLiteral("screenRecording")), Perm::screenRecording);
    EXPECT_EQ(ComputerPermissions::fromRaw(QStringLiteral("Accessibility")), std::nullopt);
    EXPECT_EQ(ComputerPermissions::title(Perm::accessibility), QStringLiteral("Accessibility"));
    struct Row {
        Perm permission;
        const char* desktop;
        QStringList command;
    };
    // ubuntu:GNOME is treated as GNOME, which has a settings page for each permission. KDE has one
    // only for accessibility. XFCE and an empty desktop get an empty list, meaning there is no
    // command to run.
    const Row rows[] = {
        {Perm::screenRecording,
         "ubuntu:GNOME",
         {QStringLiteral("gnome-control-center"), QStringLiteral("privacy")}},
        {Perm::accessibility,
         "GNOME",
         {QStringLiteral("gnome-control-center"), QStringLiteral("universal-access")}},
        {Perm::accessibility, "KDE", {QStringLiteral("systemsettings"), QStringLiteral("kcm_access")}},
        {Perm::screenRecording, "KDE", {}},
        {Perm::accessibility, "XFCE", {}},
        {Perm::screenRecording, "", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ComputerPermissions::settingsCommand(row.permission, QString::fromUtf8(row.desktop)),
                  row.command)
            << row.desktop;
}

// The voice state with the computer agent attached: goals go to the agent,
// its reports become what the voice view shows.
TEST(ComputerAgentVoice, AGoalRunsOnTheComputerAgentAndEndsAsItsAnswer)
{
    AgentRig rig;
    rig.permissions.input = false;
    VoiceState voice;
    voice.signedIn = [] { return true; };
    // attachComputer sends goals to the agent and takes over its sink, as the end of this test
    // shows.
    voice.attachComputer(rig.agent);
    EXPECT_EQ(voice.computer(), &rig.agent);
    bool keyboard = false;
    voice.wantsKey = [&](bool wants) { keyboard = wants; };

    // Right after a typed goal the voice state is thinking and says it is looking, before the
    // agent has run any step.
    voice.handle(QStringLiteral("rearrange my windows"), VoiceState::Source::typed);
    EXPECT_EQ(voice.phase(), VoicePhase::thinking);
    EXPECT_EQ(voice.doing(), QStringLiteral("Looking at your screen"));
    EXPECT_FALSE(voice.controlling()) << "waiting for a permission is not controlling yet";
    // Once the agent reports its waiting card, the phase becomes working and the card map lists
    // the missing accessibility permission; the keyboard is not requested.
    rig.delays.advance(0);
    EXPECT_EQ(voice.phase(), VoicePhase::working);
    EXPECT_EQ(voice.card().value(QStringLiteral("kind")).toString(), QStringLiteral("permission"));
    EXPECT_EQ(voice.card().value(QStringLiteral("permissions")).toStringList(),
              QStringList{QStringLiteral("accessibility")});
    EXPECT_FALSE(keyboard);

    // A second goal while it runs is turned away, as a refusal.
    EXPECT_FALSE(voice.runGoal(QStringLiteral("another")));

    // Granting access and one second on the clock let the run go on. Its account failure becomes
    // the error phase with the failure message as the reply, and the card is cleared.
    rig.permissions.input = true;
    rig.delays.advance(1);
    EXPECT_TRUE(voice.card().isEmpty());
    EXPECT_EQ(voice.phase(), VoicePhase::error);
    EXPECT_EQ(voice.reply(), accountMessage);
    EXPECT_FALSE(voice.controlling());
    EXPECT_EQ(voice.appName(), QStringLiteral("Files"));

    // Stopping the voice request stops the run; its end closes without an answer.
    voice.handle(QStringLiteral("rearrange my windows"), VoiceState::Source::typed);
    EXPECT_TRUE(rig.agent.running());
    EXPECT_TRUE(voice.controlling());
    voice.stop();
    rig.delays.advance(0);
    EXPECT_FALSE(rig.agent.running());
    EXPECT_EQ(voice.phase(), VoicePhase::off);
    EXPECT_EQ(rig.ends.size(), 0u) << "the voice state took over the sink";
}

} // namespace
