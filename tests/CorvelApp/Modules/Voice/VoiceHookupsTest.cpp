// The voice state linked to the persona: the wake switch, the wake test,
// routines and schedules handed to the agent hook and logged by the persona,
// and refusals that are never counted as runs. Fakes of the recogniser, the
// speech output and the sound player; delays and a clock the test drives.
#include "Modules/Voice/VoiceState.h"

#include "Base/Defaults.h"
#include "Base/SoundKit.h"
#include "ManualDelays.h"
#include "Modules/Pemble/PembleSettings.h"
#include "Modules/Pemble/PembleState.h"
#include "Modules/Voice/SpeechListener.h"
#include "Platform/SoundPlayer.h"
#include "TempDir.h"
#include "VoiceFakes.h"

#include <gtest/gtest.h>

using namespace corvel::test;
using Phase = VoiceState::Phase;
using Source = ActivityEntry::Source;

namespace {

// Remembers the cues played, by file name.
class CueRecorder final : public SoundPlayer {
public:
    // Keeps a reference to the caller's list, so that list must outlive the player. In HookupRig
    // it is the cues member, which is declared before sounds.
    explicit CueRecorder(QStringList& played) : m_played(played) {}
    // Registers each file under its stem, the name without its folder or extension, and returns
    // the file's index as its id. For example, the third file added, with stem "off", gets id 2,
    // and play(2) then appends "off".
    std::optional<std::uint32_t> add(const std::filesystem::path& file) override
    {
        m_files.push_back(QString::fromStdString(file.stem().string()));
        return std::uint32_t(m_files.size() - 1);
    }
    // at() throws on an id that add never returned, so the lookup cannot read past the list.
    void play(std::uint32_t id) override { m_played.push_back(m_files.at(id)); }

private:
    QStringList& m_played;
    QStringList m_files;
};

// Builds a VoiceState and a PembleState over the same in-memory defaults, settings and manual
// delays, then links them. Members are built in declaration order, so cues must come before sounds
// and defaults before settings.
struct HookupRig {
    TempDir dir;
    FakeRecognizer recognizer;
    FakeOutput output;
    ManualDelays delays;
    QStringList cues;
    SoundKit sounds{dir / "sounds", std::make_unique<CueRecorder>(cues)};
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    PembleSettings settings{*defaults};
    // The voice and the persona read these switches through lambdas on every call, so a test can
    // flip them halfway through.
    bool signedIn = true;
    bool locked = false;
    bool authorized = true;
    std::optional<QString> agentAnswer; // none: the agent takes the goal
    // Each goal handed to the agent hook, in order.
    QStringList goals;
    std::unique_ptr<VoiceState> voice;
    std::unique_ptr<PembleState> persona;

    HookupRig()
    {
        // The cue files are written off the GUI thread: ready before the first cue, as after a first run.
        sounds.prepare();
        sounds.flush();
        VoiceState::Services services;
        services.recognizer = &recognizer;
        services.output = &output;
        services.delays = &delays;
        services.defaults = defaults.get();
        services.settings = &settings;
        services.sounds = &sounds;
        voice = std::make_unique<VoiceState>(services);
        voice->signedIn = [this] { return signedIn; };
        voice->isLocked = [this] { return locked; };
        voice->authorized = [this] { return authorized; };

        PembleState::Setup setup;
        setup.signedIn = [this] { return signedIn; };
        setup.autoStart = false;
        setup.delays = &delays;
        persona = std::make_unique<PembleState>(settings, PembleStore(dir / "pemble"), setup);
        persona->isLocked = [this] { return locked; };
        // Routine matching is left to the persona. In the logging test, both "start my day" and
        // "please start my day" resolve to the first template routine.
        voice->routineFor = [this](const QString& text) { return persona->routineFor(text); };
        // Linking reflects the wake switch on the persona at once, as the first test checks before
        // any other call.
        voice->attachPemble(*persona);
    }

    // The agents' hook, as the agents will install it.
    void installAgent()
    {
        // A nullopt answer means the agent took the goal. A string is a refusal that becomes the
        // reply verbatim. The Source argument is ignored. The answer is read when the hook is
        // called, so agentAnswer may be set after installing.
        voice->agentStarter = [this](const QString& goal, Source) {
            goals.push_back(goal);
            return agentAnswer;
        };
    }
    // Ends the most recent utterance by its tag. said must not be empty, because back() on an
    // empty vector is undefined.
    void endSpeech() { Q_EMIT output.ended(output.said.back().tag); }
};

// The link works both ways: toggleWake, talk and close show up in the persona's wakeOn and
// busyNow, and the persona's own setWakeEnabled reaches the voice state.
TEST(VoiceHookups, ThePersonaMirrorsTheWakeSwitchAndTheOpenPanel)
{
    HookupRig rig;
    EXPECT_TRUE(rig.persona->wakeOn()) << "set at once when linked";
    EXPECT_FALSE(rig.persona->busyNow());
    rig.voice->toggleWake();
    EXPECT_FALSE(rig.persona->wakeOn());
    rig.voice->talk();
    EXPECT_TRUE(rig.persona->busyNow());
    rig.voice->close();
    EXPECT_FALSE(rig.persona->busyNow());
    // The persona's own switch reaches the voice state.
    rig.persona->setWakeEnabled(true);
    EXPECT_TRUE(rig.voice->wakeEnabled());
    EXPECT_TRUE(rig.persona->wakeOn());
}

TEST(VoiceHookups, AScheduledOrPaletteRunWaitsForAnOpenAssistant)
{
    // Each busy phase is reached by its demo name. In every one of them, a routine started from
    // the persona reports busy and runGoal returns false, with no goal reaching the hook and no
    // change to the heard text or the phase.
    const Phase phases[] = {Phase::listening, Phase::thinking, Phase::working};
    const QUuid routine = Routine::templates().front().id;
    for (Phase phase : phases) {
        SCOPED_TRACE(int(phase));
        HookupRig rig;
        rig.installAgent();
        rig.voice->loadDemo(phase == Phase::listening  ? QStringLiteral("listening")
                            : phase == Phase::thinking ? QStringLiteral("thinking")
                                                       : QStringLiteral("working"));
        ASSERT_EQ(rig.voice->phase(), phase);
        const QString heard = rig.voice->heard();
        EXPECT_EQ(rig.persona->runRoutine(routine, Source::routine).kind, RunDecision::Kind::busy);
        EXPECT_FALSE(rig.voice->runGoal(QStringLiteral("tidy up"))) << "even when asked directly";
        EXPECT_TRUE(rig.goals.isEmpty());
        EXPECT_EQ(rig.voice->heard(), heard) << "nothing changed";
        EXPECT_EQ(rig.voice->phase(), phase);
    }
}

TEST(VoiceHookups, ARoutineRunIsLoggedWithItsSourceWhenTheAgentEnds)
{
    // Three ways to start the same routine: spoken, typed with extra words, and run from the
    // palette. Each must be logged with its own source.
    struct Row {
        const char* name;
        std::function<void(HookupRig&)> start;
        Source source;
    };
    const Routine& startDay = Routine::templates().front();
    const Row rows[] = {
        {"spoken", [](HookupRig& rig) { rig.voice->handle(QStringLiteral("start my day"), Source::voice); },
         Source::voice},
        {"typed",
         [](HookupRig& rig) { rig.voice->handle(QStringLiteral("please start my day"), Source::typed); },
         Source::typed},
        {"from the palette",
         [&startDay](HookupRig& rig) { rig.persona->runRoutine(startDay.id, Source::routine); },
         Source::routine},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HookupRig rig;
        rig.installAgent();
        row.start(rig);
        EXPECT_EQ(rig.voice->phase(), Phase::thinking);
        EXPECT_EQ(rig.goals, QStringList{startDay.goal});
        // While the agent is thinking, nothing is logged. The single entry appears only after
        // agentFinished, with its goal written as "Routine: " plus the routine's name.
        EXPECT_TRUE(rig.persona->activity().empty()) << "logged when it ends";
        // The arguments are the summary, the success flag and the step count, which is why the
        // entry is checked for 5 steps and success.
        rig.voice->agentFinished(QStringLiteral("Your day is set."), true, 5);
        EXPECT_EQ(rig.voice->phase(), Phase::done);
        EXPECT_EQ(rig.voice->reply(), QStringLiteral("Your day is set."));
        ASSERT_EQ(rig.persona->activity().size(), 1u);
        const ActivityEntry& entry = rig.persona->activity()[0];
        EXPECT_EQ(entry.goal, QStringLiteral("Routine: Start my day"));
        EXPECT_EQ(entry.summary, QStringLiteral("Your day is set."));
        EXPECT_EQ(entry.source, row.source);
        EXPECT_EQ(entry.steps, 5);
        EXPECT_TRUE(entry.success);
    }
}

TEST(VoiceHookups, ARefusalIsNeverASuccessfulRun)
{
    struct Row {
        const char* name;
        bool agent;
        std::optional<QString> answer;
        QString reply;
    };
    // A refusal from the agent becomes the reply word for word. With no hook installed, the reply
    // is a fixed message. Either way the phase is error and no success cue plays.
    const Row rows[] = {
        {"the agent is busy", true, QStringLiteral("I'm already working on something. Say stop first."),
         QStringLiteral("I'm already working on something. Say stop first.")},
        // Without a computer agent the coding agent takes goals; here none is installed either.
        {"no agent at all", false, std::nullopt,
         QStringLiteral("I need Claude Code on this computer for that one.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            HookupRig rig;
            if (row.agent)
                rig.installAgent();
            rig.agentAnswer = row.answer;
            rig.voice->handle(QStringLiteral("get focused"), Source::voice);
            EXPECT_EQ(rig.voice->phase(), Phase::error);
            EXPECT_EQ(rig.voice->reply(), row.reply);
            EXPECT_FALSE(rig.cues.contains(QStringLiteral("success")));
            // An agentFinished that arrives after a refusal must not log anything, even when it
            // reports success.
            rig.voice->agentFinished(QStringLiteral("late"), true, 1);
            EXPECT_TRUE(rig.persona->activity().empty()) << "no run began, so none is logged";
        }
        {
            // A scheduled run the agent refuses is logged as a skip.
            HookupRig rig;
            if (row.agent)
                rig.installAgent();
            rig.agentAnswer = row.answer;
            const Routine& routine = Routine::templates().front();
            // When the schedule source is refused, the persona reports busy, the voice shows the
            // error, and nextLabel is empty.
            EXPECT_EQ(rig.persona->runRoutine(routine.id, Source::schedule).kind, RunDecision::Kind::busy);
            EXPECT_EQ(rig.voice->phase(), Phase::error);
            EXPECT_FALSE(rig.persona->nextLabel());
        }
    }
}

TEST(VoiceHookups, AStoppedAgentRunIsLoggedAndCloses)
{
    HookupRig rig;
    rig.installAgent();
    rig.voice->handle(QStringLiteral("wrap up"), Source::voice);
    ASSERT_EQ(rig.voice->phase(), Phase::thinking);
    // The argument is the step count. Stopping closes the voice straight to off and logs an
    // unsuccessful "Stopped." entry without speaking anything.
    rig.voice->agentStopped(2);
    EXPECT_EQ(rig.voice->phase(), Phase::off);
    ASSERT_EQ(rig.persona->activity().size(), 1u);
    EXPECT_EQ(rig.persona->activity()[0].summary, QStringLiteral("Stopped."));
    EXPECT_FALSE(rig.persona->activity()[0].success);
    EXPECT_TRUE(rig.output.said.empty()) << "no answer is spoken";

    // Stopped after the panel closed: logged, nothing else.
    rig.voice->handle(QStringLiteral("wrap up"), Source::voice);
    // The panel closes before the agent stops. The stop is still logged, bringing the count to
    // two, and the phase stays off.
    rig.voice->close();
    rig.voice->agentStopped(0);
    EXPECT_EQ(rig.persona->activity().size(), 2u);
    EXPECT_EQ(rig.voice->phase(), Phase::off);
}

TEST(VoiceHookups, TheAgentsContextCarriesThePreviousRequest)
{
    HookupRig rig;
    // With memory off, the context is empty before any request and afterwards is exactly "Previous
    // request: " followed by that request's text.
    rig.settings.setMemoryEnabled(false);
    EXPECT_EQ(rig.voice->agentContext(QStringLiteral("goal")), QString());
    rig.voice->handle(QStringLiteral("what time is it"), Source::typed);
    EXPECT_EQ(rig.voice->agentContext(QStringLiteral("goal")),
              QStringLiteral("Previous request: what time is it"));
}

TEST(VoiceHookups, TheWakeSwitch)
{
    {
        SCOPED_TRACE("at launch without permission: quiet, and switched off");
        HookupRig rig;
        rig.authorized = false;
        rig.voice->start();
        // The stored switch stays on even though nothing starts, and the recogniser receives no
        // call at all.
        EXPECT_TRUE(rig.voice->wakeEnabled()) << "start() only starts what is allowed";
        EXPECT_EQ(rig.voice->phase(), Phase::off);
        EXPECT_TRUE(rig.recognizer.calls.isEmpty());
    }
    {
        SCOPED_TRACE("switched on without permission: said, and stored off");
        HookupRig rig;
        // The wake switch starts on, so the first toggle turns it off. The second toggle, made
        // without permission, tries to turn it on, fails, stores false and shows the permission
        // message as an error.
        rig.voice->toggleWake();
        rig.authorized = false;
        rig.voice->toggleWake();
        EXPECT_FALSE(rig.voice->wakeEnabled());
        EXPECT_EQ(rig.defaults->boolean(QStringLiteral("voice.wake")), false);
        EXPECT_EQ(rig.voice->phase(), Phase::error);
        EXPECT_EQ(
            rig.voice->reply(),
            QStringLiteral(
                "Allow Microphone and Speech Recognition in Quelby, Settings, Permissions, then try again."));
    }
    {
        SCOPED_TRACE("switched while the panel is open: stored with its cue, applied on close");
        HookupRig rig;
        // talk opens the panel with the recogniser in command mode. Toggling off keeps that mode,
        // closing then stops the recogniser because wake is off, and toggling on again plays the
        // "on" cue and resumes wake listening.
        rig.voice->talk();
        ASSERT_EQ(rig.recognizer.last(), QStringLiteral("command"));
        rig.voice->toggleWake();
        EXPECT_FALSE(rig.voice->wakeEnabled());
        EXPECT_EQ(rig.defaults->boolean(QStringLiteral("voice.wake")), false);
        EXPECT_EQ(rig.cues.back(), QStringLiteral("off"));
        EXPECT_EQ(rig.recognizer.last(), QStringLiteral("command")) << "the request keeps the microphone";
        rig.voice->close();
        EXPECT_EQ(rig.recognizer.last(), QStringLiteral("stop"));
        rig.voice->toggleWake();
        EXPECT_EQ(rig.cues.back(), QStringLiteral("on"));
        EXPECT_EQ(rig.recognizer.last(), QStringLiteral("wake"));
    }
}

TEST(VoiceHookups, AWakePhraseCountsOnlyForASignedInUnlockedPersona)
{
    HookupRig rig;
    rig.voice->start();
    // The voice state's own answers say yes; the persona's say no.
    rig.voice->signedIn = [] { return true; };
    rig.voice->isLocked = [] { return false; };
    // The persona's locked and signed-in answers gate the wake phrase. The voice state's own
    // lambdas, overridden above to say yes, do not.
    rig.locked = true;
    Q_EMIT rig.recognizer.wake(QStringLiteral("hey pemble"));
    EXPECT_EQ(rig.voice->phase(), Phase::off);
    rig.locked = false;
    rig.signedIn = false;
    Q_EMIT rig.recognizer.wake(QStringLiteral("hey pemble"));
    EXPECT_EQ(rig.voice->phase(), Phase::off);
    rig.signedIn = true;
    Q_EMIT rig.recognizer.wake(QStringLiteral("hey pemble"));
    EXPECT_EQ(rig.voice->phase(), Phase::listening);
}

TEST(VoiceHookups, TheWakeTestCountsWithoutOpeningThePanel)
{
    HookupRig rig;
    rig.voice->start();
    rig.persona->testWake(true);
    EXPECT_TRUE(rig.voice->listener().testOnly);
    EXPECT_EQ(rig.recognizer.last(), QStringLiteral("wake"));
    for (int i = 0; i < 3; ++i)
        Q_EMIT rig.recognizer.wake(QStringLiteral("hey pemble"));
    // During the test, each wake phrase counts as a hit and records the heard text, but the panel
    // stays closed.
    EXPECT_EQ(rig.persona->wakeHits(), 3);
    EXPECT_EQ(rig.persona->wakeHeardText(), QStringLiteral("hey pemble"));
    EXPECT_EQ(rig.voice->phase(), Phase::off);
    // Ending the test clears testOnly and resumes wake listening. The hit count stays at 3, and
    // the next phrase opens the panel normally.
    rig.persona->testWake(false);
    EXPECT_FALSE(rig.voice->listener().testOnly);
    EXPECT_EQ(rig.recognizer.last(), QStringLiteral("wake"));
    Q_EMIT rig.recognizer.wake(QStringLiteral("hey pemble"));
    EXPECT_EQ(rig.voice->phase(), Phase::listening) << "normal wake listening again";
    EXPECT_EQ(rig.persona->wakeHits(), 3);
}

TEST(VoiceHookups, AWakeTestThatCannotRun)
{
    struct Row {
        const char* name;
        bool open;
        bool authorized;
        const char* note;
    };
    // With the panel already open, or without permission, the wake test does not start. The
    // persona keeps a note explaining why, and the listener stays in normal mode.
    const Row rows[] = {
        {"the panel is open", true, true, "Pemble is busy. Try again in a moment."},
        {"no permission", false, false,
         "Allow Microphone and Speech Recognition in Quelby, Settings, Permissions first."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HookupRig rig;
        if (row.open)
            rig.voice->talk();
        rig.authorized = row.authorized;
        rig.persona->testWake(true);
        EXPECT_FALSE(rig.persona->wakeTesting());
        EXPECT_EQ(rig.persona->wakeTestNote(), QString::fromUtf8(row.note));
        EXPECT_FALSE(rig.voice->listener().testOnly) << "a later wake phrase still opens the panel";
    }
}

} // namespace
