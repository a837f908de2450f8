// Planning by voice: the turns of a session, the planning answer and its
// reading, permissions, the microphone shared with the assistant, and late
// results of a session already cancelled, confirmed or typed instead; on a
// fake recogniser, speech output and AI planner and delays the test advances.
// Then the session bound to a real daily plan.
#include "Modules/Planner/VoicePlanSession.h"

#include "Base/Defaults.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Focus/FocusStore.h"
#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Planner/VoicePlanLink.h"
#include "Modules/Tasks/TasksState.h"
#include "Platform/EventStore.h"

#include "ManualDelays.h"
#include "PlannerHarness.h"
#include "VoiceFakes.h"
#include "VoicePlanHarness.h"

#include <QCoreApplication>
#include <QFuture>

#include <gtest/gtest.h>

using namespace corvel::test;
using Phase = VoicePlanSession::Phase;

namespace {

// The AI side: records each request and answers when the test says so.
class FakePlanner final : public VoicePlanSession::Planner {
public:
    // Records the words and parks the callback. Nothing answers until answer() runs, so the
    // session stays in thinking and a test can cancel, restart or listen again between a request
    // and its reply.
    void plan(const QStringList& said, std::function<void(bool)> done) override
    {
        // Every request is kept in order, so a row can compare the whole history. For example, a
        // correction turn shows up as {blocks} and then {blocks, fix}.
        asked.push_back(said);
        pending.push_back(std::move(done));
    }
    // say() returns the text the last made answer published. tip() returns whatever the test put
    // in tipText, which the rows expect as the failure message when it is not empty.
    QString say() const override { return sayText; }
    QString tip() const override { return tipText; }
    std::vector<VoicePlanItem> items() const override { return proposed; }
    // Counts the call, empties the proposal and the spoken text, then notifies through changed
    // when a callback is set, in the same way a made answer does.
    void clear() override
    {
        ++clears;
        proposed.clear();
        sayText.clear();
        if (changed)
            changed();
    }

    // Answers the oldest open request; a made plan publishes its items first.
    void answer(bool made, std::vector<VoicePlanItem> items = {},
                QString say = QStringLiteral("Two things. Right?"))
    {
        // An ASSERT in a void helper returns only from answer(). A test that answers with nothing
        // pending therefore fails without calling any callback.
        ASSERT_FALSE(pending.empty());
        // Only a made plan publishes items and text, and it does so before done runs, so they are
        // in place when the session handles the result. A failed answer leaves what an earlier
        // answer published.
        if (made) {
            proposed = std::move(items);
            sayText = std::move(say);
            if (changed)
                changed();
        }
        // The oldest callback is taken first, which AnOldAnswerIsNotTakenForTheNewSessionsAnswer
        // relies on. It is moved out and erased before the call, so a request made from inside
        // done is appended and stays pending.
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(made);
    }

    std::vector<QStringList> asked;
    std::vector<std::function<void(bool)>> pending;
    std::vector<VoicePlanItem> proposed;
    QString sayText;
    QString tipText;
    int clears = 0;
};

// Members initialise in declaration order, so session is made last, once the fakes, the planner
// and defaults it refers to exist. Tests that make a new session reuse the same fakes and reset
// their records by hand.
class Session : public ::testing::Test {
protected:
    FakeRecognizer recognizer;
    FakeOutput output;
    ManualDelays delays;
    FakePlanner planner;
    // An in-memory store lets each reading row set plan.voice.speaks on its own.
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    // Read through the allowed lambda at each check, so a change after make(), as in the
    // permission test's requestAccess, takes effect.
    bool allowed = true;
    // Each holdsMicrophone call is appended in order, for example {true, false} for one hold and
    // one release.
    std::vector<bool> holds;
    std::unique_ptr<VoicePlanSession> session = make();

    // Called again inside row loops to replace the session. The Services refer to the fixture's
    // members, so every session made here shares the same recogniser, output, delays and planner.
    std::unique_ptr<VoicePlanSession> make()
    {
        auto made = std::make_unique<VoicePlanSession>(
            VoicePlanSession::Services{recognizer, output, delays, planner, defaults.get()});
        made->allowed = [this] { return allowed; };
        made->holdsMicrophone = [this](bool on) { holds.push_back(on); };
        return made;
    }

    // One spoken turn: the recogniser's words, then the pause that ends it.
    void speak(const QString& words)
    {
        // Whitespace such as "   \n" is not empty here, so it still goes out as a partial and ends
        // with the short pause. Only a truly empty string skips the partial and waits 7.1 s.
        if (!words.isEmpty())
            Q_EMIT recognizer.partial(words);
        // 2.7 s is just past the 2.6 s of silence that ends a turn after words. Advancing the
        // manual delays fires that timer, and the timer asks the recogniser to finish.
        delays.advance(words.isEmpty() ? 7.1 : 2.7);
        // The final pass is emitted only after the session has asked the recogniser to finish. If
        // the timer did not fire, the ASSERT ends speak() first.
        ASSERT_EQ(recognizer.last(), QStringLiteral("finish"));
        Q_EMIT recognizer.finished(words);
    }

    // Reduces the output's recorded utterances to their texts, so rows can compare them with a
    // plain QStringList.
    QStringList spoken() const
    {
        QStringList texts;
        for (const FakeOutput::Said& s : output.said)
            texts << s.text;
        return texts;
    }
};

TEST_F(Session, TurnsEndInThePhaseTheirWordsAndAnswersGive)
{
    struct Step {
        QString words;
        std::optional<bool> made; // the planner's answer to this turn; none: no request
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        QString tip;
        Phase phase;
        QString message;
        std::vector<QStringList> asked;
        QStringList read;
    };
    const QString blocks = QStringLiteral("email Sam, then two hours on the deck");
    const QString fix = QStringLiteral("and lunch with Ana at one");
    const QString right = QStringLiteral("Two things. Right?");
    const std::vector<Row> rows = {
        {"a plan is made and read back", {{blocks, true}}, {}, Phase::confirm, {}, {{blocks}}, {right}},
        {"a first turn of silence",
         {{QStringLiteral("   \n"), std::nullopt}},
         {},
         Phase::failed,
         VoicePlanSession::notHeard(),
         {},
         {}},
        {"silence after a plan goes back to it",
         {{blocks, true}, {QStringLiteral(" "), std::nullopt}},
         {},
         Phase::confirm,
         {},
         {{blocks}},
         {right}},
        {"a correction is sent with every earlier turn",
         {{blocks, true}, {fix, true}},
         {},
         Phase::confirm,
         {},
         {{blocks}, {blocks, fix}},
         {right, right}},
        {"no plan and no tip",
         {{blocks, false}},
         {},
         Phase::failed,
         VoicePlanSession::noPlan(),
         {{blocks}},
         {}},
        {"no plan shows the job's sentence",
         {{blocks, false}},
         QStringLiteral("The AI helper is switched off in Settings."),
         Phase::failed,
         QStringLiteral("The AI helper is switched off in Settings."),
         {{blocks}},
         {}},
        {"words are trimmed before they are kept",
         {{QStringLiteral("  call mum \n"), true}},
         {},
         Phase::confirm,
         {},
         {{QStringLiteral("call mum")}},
         {right}},
    };
    // Each row starts from a fresh session, planner and output, so requests and readings from one
    // row never show up in the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Assigning a new FakePlanner keeps the member's address, which the next session's
        // Services refer to. It also drops asked, pending and the published text from the previous
        // row.
        planner = FakePlanner();
        output.said.clear();
        session = make();
        planner.tipText = row.tip;
        session->start();
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            // The first turn comes from start(). After an answer, each later turn needs an
            // explicit listen().
            if (i > 0)
                session->listen();
            ASSERT_EQ(session->phase(), Phase::listening);
            speak(row.steps[i].words);
            // Only steps with an answer expect thinking. A whitespace turn sends no request, so in
            // "silence after a plan goes back to it" asked keeps one entry and the phase returns
            // to confirm.
            if (row.steps[i].made) {
                EXPECT_EQ(session->phase(), Phase::thinking);
                // Every answer carries one default item, so a made plan has something to propose.
                planner.answer(*row.steps[i].made, {VoicePlanItem{}});
            }
        }
        EXPECT_EQ(session->phase(), row.phase);
        EXPECT_EQ(session->message(), row.message);
        EXPECT_EQ(planner.asked, row.asked);
        // Each made plan is read once. The correction row, with two made turns, therefore expects
        // two readings.
        EXPECT_EQ(spoken(), row.read);
    }
}

TEST_F(Session, HeardWordsAndLevelFollowTheListenerAndATurnStartsEmpty)
{
    session->start();
    // start() puts the recogniser into the call the fake records as "command".
    EXPECT_EQ(recognizer.last(), QStringLiteral("command"));
    Q_EMIT recognizer.partial(QStringLiteral("email"));
    Q_EMIT recognizer.level(0.4);
    EXPECT_EQ(session->heard(), QStringLiteral("email"));
    EXPECT_DOUBLE_EQ(session->level(), 0.4);
    speak(QStringLiteral("email Sam"));
    planner.answer(true);
    // A new turn clears what was heard, while the level is left as it was.
    session->listen();
    EXPECT_EQ(session->heard(), QString());
    // The level keeps its last value once listening stops.
    EXPECT_DOUBLE_EQ(session->level(), 0.4);
}

TEST_F(Session, ATurnEndsAfterTwoPointSixSecondsOfSilenceOrAtOnceWhenDone)
{
    session->start();
    Q_EMIT recognizer.partial(QStringLiteral("email Sam"));
    delays.advance(2.5);
    // 2.5 s of silence leaves the recogniser listening, which shows the session uses its own
    // longer pause.
    EXPECT_EQ(recognizer.last(), QStringLiteral("command"))
        << "the assistant's own 1.4 s pause would have ended it";
    delays.advance(0.2);
    EXPECT_EQ(recognizer.last(), QStringLiteral("finish"));

    // Cancelling and starting again gives the second half a fresh turn with no silence timer left
    // over.
    session->cancel();
    session->start();
    Q_EMIT recognizer.partial(QStringLiteral("call Ana"));
    // finishNow() asks the recogniser to finish at once, without waiting for the pause.
    session->finishNow();
    EXPECT_EQ(recognizer.last(), QStringLiteral("finish"));
    // An empty final pass keeps what was heard so far.
    Q_EMIT recognizer.finished(QString());
    EXPECT_EQ(session->phase(), Phase::thinking);
    // said() keeps the turns sent so far. Here that is the last partial, because the final pass
    // was empty.
    EXPECT_EQ(session->said(), QStringList{QStringLiteral("call Ana")});
}

TEST_F(Session, ReadingFollowsPlanVoiceSpeaksAndStopsWhenListeningAgain)
{
    struct Row {
        const char* name;
        std::optional<corvel::Json> setting;
        bool reads;
    };
    // Only a boolean false turns reading off. An absent key or a value of another type, such as
    // the string "no", reads the plan aloud.
    const std::vector<Row> rows = {
        {"absent", std::nullopt, true},
        {"true", corvel::Json(true), true},
        {"false", corvel::Json(false), false},
        {"a string counts as absent", corvel::Json("no"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new store is made before make(), so the row's session reads this row's setting.
        defaults = std::unique_ptr<Defaults>(Defaults::inMemory());
        if (row.setting)
            defaults->setValue(QStringLiteral("plan.voice.speaks"), *row.setting);
        output.said.clear();
        output.stops = 0;
        session = make();
        session->start();
        speak(QStringLiteral("gym at six"));
        planner.answer(true);
        // A made plan gives exactly one utterance when reading is on, and none when it is off.
        EXPECT_EQ(output.said.size(), row.reads ? 1u : 0u);
        EXPECT_EQ(session->speaking(), row.reads);
        // Starting again while the plan is read stops the reading at once.
        session->start();
        // A stop is sent only when something is being read.
        EXPECT_EQ(output.stops, row.reads ? 1 : 0);
        EXPECT_FALSE(session->speaking());
    }
    // The end of a reading frees it; a later listen stops nothing.
    session = make();
    output.said.clear();
    output.stops = 0;
    session->start();
    speak(QStringLiteral("gym at six"));
    planner.answer(true);
    // The end signal carries the tag the output recorded for that utterance. After it, the session
    // is no longer speaking, so the later listen() has nothing to stop.
    Q_EMIT output.ended(output.said.back().tag);
    EXPECT_FALSE(session->speaking());
    session->listen();
    EXPECT_EQ(output.stops, 0);
}

// A session that was left while the AI planned never comes back when the answer arrives.
TEST_F(Session, ALateAnswerNeverRevivesASessionThatWasLeft)
{
    // Each way out is tried both with a made answer and with a failed one. In every case the late
    // answer changes neither phase, message, readings nor generation.
    struct Row {
        const char* name;
        std::function<void(VoicePlanSession&)> leave;
        Phase after;
    };
    const std::vector<Row> rows = {
        {"cancelled (typed instead, confirmed, closed)", [](VoicePlanSession& s) { s.cancel(); },
         Phase::idle},
        {"started afresh", [](VoicePlanSession& s) { s.start(); }, Phase::listening},
        {"listening again", [](VoicePlanSession& s) { s.listen(); }, Phase::listening},
    };
    for (bool made : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (made ? ", plan made" : ", no plan"));
            planner = FakePlanner();
            output.said.clear();
            session = make();
            session->start();
            speak(QStringLiteral("email Sam"));
            ASSERT_EQ(session->phase(), Phase::thinking);
            row.leave(*session);
            // The generation is read after leaving, so the check isolates the late answer. It must
            // not bump the count or take the place of the new state.
            const quint64 generation = session->generation();
            planner.answer(made, {VoicePlanItem{}});
            EXPECT_EQ(session->phase(), row.after);
            EXPECT_EQ(session->message(), QString());
            EXPECT_TRUE(output.said.empty()) << "a left session is never read aloud";
            EXPECT_EQ(session->generation(), generation);
        }
    }
}

// The old answer lands while the new session's own turn is with the planner.
TEST_F(Session, AnOldAnswerIsNotTakenForTheNewSessionsAnswer)
{
    // The cancelled session's request stays pending with the planner. The new session's request
    // queues behind it, and answers arrive oldest first.
    session->start();
    speak(QStringLiteral("email Sam"));
    session->cancel();
    session->start();
    speak(QStringLiteral("gym at six"));
    ASSERT_EQ(planner.pending.size(), 2u);
    // This failure answers the cancelled session's request and must not fail the session now
    // thinking.
    planner.answer(false);
    EXPECT_EQ(session->phase(), Phase::thinking) << "the first session's failure is not this one's";
    planner.answer(true);
    EXPECT_EQ(session->phase(), Phase::confirm);
    // The last request holds only the new session's words, with nothing carried over from the
    // cancelled one.
    EXPECT_EQ(planner.asked.back(), QStringList{QStringLiteral("gym at six")});
    EXPECT_EQ(output.said.size(), 1u);
}

TEST_F(Session, CancelStopsListeningAndSpeakingForGoodAndLateWordsAreIgnored)
{
    session->start();
    Q_EMIT recognizer.partial(QStringLiteral("email"));
    session->cancel();
    // Cancelling while listening sends the recogniser a stop and clears heard and said.
    EXPECT_EQ(recognizer.last(), QStringLiteral("stop"));
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(session->heard(), QString());
    EXPECT_TRUE(session->said().isEmpty());
    EXPECT_EQ(delays.pending(), 0) << "no silence timer outlives the session";
    // The recogniser's last words arrive after the cancel.
    Q_EMIT recognizer.partial(QStringLiteral("email Sam"));
    Q_EMIT recognizer.finished(QStringLiteral("email Sam"));
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(session->heard(), QString());
    // The final words arrive after the cancel, so no request reaches the planner.
    EXPECT_TRUE(planner.asked.empty());

    // Cancelling while the plan is read stops the reading.
    session->start();
    speak(QStringLiteral("gym"));
    planner.answer(true);
    ASSERT_TRUE(session->speaking());
    output.stops = 0;
    session->cancel();
    // Exactly one stop is sent for the reading that was under way.
    EXPECT_EQ(output.stops, 1);
    EXPECT_FALSE(session->speaking());
}

TEST_F(Session, TheMicrophoneIsHeldFromTheFirstTurnUntilTheSessionEnds)
{
    // A cancel on a session that never started records no hold and makes no recogniser call.
    session->cancel();
    EXPECT_TRUE(holds.empty());
    EXPECT_TRUE(recognizer.calls.isEmpty()) << "an idle cancel leaves the assistant's wake search alone";
    session->start();
    speak(QStringLiteral("gym"));
    planner.answer(true);
    // listen() in the same session adds no second hold. The hold is taken once, at the first turn.
    session->listen();
    EXPECT_EQ(holds, std::vector<bool>{true});
    session->cancel();
    EXPECT_EQ(holds, (std::vector<bool>{true, false}));
    // A second cancel after the session ended releases nothing again.
    session->cancel();
    EXPECT_EQ(holds, (std::vector<bool>{true, false}));
}

TEST_F(Session, WithoutTheMicrophoneItAsksOnceAndWaitsForPermission)
{
    int asked = 0;
    struct Row {
        const char* name;
        bool grantedWhenAsked;
        Phase phase;
        QString lastCall;
    };
    for (const Row& row : {Row{"still missing", false, Phase::needsPermission, QString()},
                           Row{"granted when asked", true, Phase::listening, QStringLiteral("command")}}) {
        SCOPED_TRACE(row.name);
        recognizer.calls.clear();
        asked = 0;
        allowed = false;
        session = make();
        // Called while the session waits in needsPermission. It sets allowed to the row's answer,
        // and whether the session goes on to listen depends on that value after the request.
        session->requestAccess = [&, granted = row.grantedWhenAsked] {
            ++asked;
            EXPECT_EQ(session->phase(), Phase::needsPermission);
            allowed = granted;
        };
        session->start();
        // Each start asks exactly once, whatever the answer.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(session->phase(), row.phase);
        // Without a grant the recogniser is never called, so last() is empty.
        EXPECT_EQ(recognizer.last(), row.lastCall);
    }
}

TEST_F(Session, ADemonstrationShowsItsScreenWithoutRecording)
{
    // A demonstration sets the phase and the heard text and shows a fixed level of 0.75. It calls
    // neither the recogniser nor holdsMicrophone.
    session->showDemo(Phase::listening, QStringLiteral("email Sam and"));
    EXPECT_EQ(session->phase(), Phase::listening);
    EXPECT_EQ(session->heard(), QStringLiteral("email Sam and"));
    EXPECT_DOUBLE_EQ(session->level(), 0.75);
    EXPECT_TRUE(recognizer.calls.isEmpty());
    EXPECT_TRUE(holds.empty());
}

TEST_F(Session, ProposedItemsShowTodayOrTheirShortTime)
{
    VoicePlanItem untimed;
    untimed.title = QStringLiteral("Email Sam");
    untimed.minutes = 15;
    VoicePlanItem timed;
    timed.title = QStringLiteral("Deck");
    // ny builds a New York time. 14:30 is expected to show as "2:30 PM".
    timed.start = ny(2025, 3, 7, 14, 30);
    timed.minutes = 90;
    int changes = 0;
    QObject::connect(session.get(), &VoicePlanSession::proposalChanged, session.get(), [&] { ++changes; });
    session->start();
    speak(QStringLiteral("email Sam and the deck at half two"));
    planner.answer(true, {untimed, timed}, QStringLiteral("Two things."));
    EXPECT_GE(changes, 1);
    // Each item becomes a map. Its "time" is "Today" when the item has no start, otherwise the
    // short time of its start, and "minutes" is copied through.
    const QVariantList list = session->itemList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toMap()[QStringLiteral("time")].toString(), QStringLiteral("Today"));
    EXPECT_EQ(list[1].toMap()[QStringLiteral("time")].toString(), QStringLiteral("2:30 PM"));
    EXPECT_EQ(list[1].toMap()[QStringLiteral("minutes")].toInt(), 90);
    EXPECT_EQ(session->say(), QStringLiteral("Two things."));
    // A new session forgets the last proposal.
    session->start();
    EXPECT_TRUE(session->itemList().isEmpty());
}

// The session on a real daily plan, whose assistant has no language model:
// every planning job fails as switched off.
class Bound : public VoicePlanHarness, public ::testing::Test {
protected:
    // build() with no client leaves the assistant without a language model, so every planning job
    // fails with the assistant's tip.
    void SetUp() override { build(); }
};

TEST_F(Bound, TalkingToAIListensAndEveryWayOutStopsTheSession)
{
    struct Row {
        const char* name;
        std::function<void(DailyPlanState&)> leave;
        DailyPlanState::Mode mode;
    };
    // Every way out ends the session and stops the recogniser. Only "type instead" leaves the plan
    // in planning mode, the other two leave no mode.
    const std::vector<Row> rows = {
        {"cancel", [](DailyPlanState& p) { p.cancelPlanning(); }, DailyPlanState::Mode::none},
        {"type instead", [](DailyPlanState& p) { p.typeInstead(); }, DailyPlanState::Mode::planning},
        {"looks good", [](DailyPlanState& p) { p.confirmVoice(); }, DailyPlanState::Mode::none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The recorded calls are cleared so that last() reflects only this row's start and stop.
        recognizer.calls.clear();
        plan->beginVoice();
        EXPECT_EQ(plan->mode(), DailyPlanState::Mode::voice);
        EXPECT_EQ(session->phase(), Phase::listening);
        EXPECT_EQ(recognizer.last(), QStringLiteral("command"));
        row.leave(*plan);
        EXPECT_EQ(plan->mode(), row.mode);
        EXPECT_EQ(session->phase(), Phase::idle);
        EXPECT_EQ(recognizer.last(), QStringLiteral("stop"));
        Q_EMIT recognizer.finished(QStringLiteral("email Sam"));
        // settle() pumps the event loop five times, so anything the late words had queued would
        // have run before the check.
        settle();
        EXPECT_EQ(session->phase(), Phase::idle) << "the listener's late words start nothing";
    }
}

TEST_F(Bound, AnAssistantWithoutAModelFailsWithItsSentence)
{
    plan->beginVoice();
    Q_EMIT recognizer.partial(QStringLiteral("email Sam"));
    // Finishing at once, followed by the final pass, ends the turn without advancing any delays.
    session->finishNow();
    Q_EMIT recognizer.finished(QStringLiteral("email Sam"));
    // The check waits until queued events have run, so the assistant's failure has reached the
    // session by then.
    settle();
    EXPECT_EQ(session->phase(), Phase::failed);
    // The failure message is the assistant's own non-empty tip, and nothing is read aloud.
    EXPECT_EQ(session->message(), plan->ai().tip());
    EXPECT_FALSE(session->message().isEmpty());
    EXPECT_TRUE(output.said.empty());
}

TEST_F(Bound, ConfirmingTurnsTheProposalIntoTodaysPlan)
{
    plan->beginVoice();
    // Publishes a three-item proposal straight from the assistant, with no turn spoken.
    plan->ai().loadVoiceDemo(now);
    EXPECT_EQ(session->itemList().size(), 3);
    // Confirming puts all three proposed items into today's plan and returns the session to idle.
    plan->confirmVoice();
    ASSERT_TRUE(plan->todayPlan());
    EXPECT_EQ(plan->todayPlan()->tasks.size(), 3u);
    EXPECT_EQ(session->phase(), Phase::idle);
    // The session's next start forgets the proposal it confirmed.
    plan->beginVoice();
    EXPECT_TRUE(session->itemList().isEmpty());
    plan->cancelPlanning();
}

} // namespace

namespace {

TEST_F(Bound, ThePlansDemonstrationsShowTheVoiceScreens)
{
    // The plan's screen names drive the session's demonstrations. "listening" fills heard,
    // "confirm" fills three items, "none" returns both the plan and the session to rest.
    plan->showDemo(QStringLiteral("listening"));
    EXPECT_EQ(plan->mode(), DailyPlanState::Mode::voice);
    EXPECT_EQ(session->phase(), Phase::listening);
    EXPECT_FALSE(session->heard().isEmpty());
    EXPECT_TRUE(recognizer.calls.isEmpty()) << "a demonstration records nothing";
    plan->showDemo(QStringLiteral("confirm"));
    EXPECT_EQ(session->phase(), Phase::confirm);
    EXPECT_EQ(session->itemList().size(), 3);
    plan->showDemo(QStringLiteral("none"));
    EXPECT_EQ(plan->mode(), DailyPlanState::Mode::none);
    EXPECT_EQ(session->phase(), Phase::idle);
}

} // namespace
