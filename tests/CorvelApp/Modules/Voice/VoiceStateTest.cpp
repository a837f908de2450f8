// The assistant's state machine and dispatch on a fake recogniser, a fake
// speech output, delays the test advances and real feature states.
#include "Modules/Voice/VoiceState.h"
#include "Base/Defaults.h"
#include "ManualDelays.h"
#include "Modules/Notes/NotesState.h"
#include "Modules/Pemble/PembleSettings.h"
#include "Modules/Timer/TimerState.h"
#include "Modules/Voice/SpeechListener.h"
#include "Patience.h"
#include "SmallTmpfs.h"
#include "TempDir.h"
#include "VoiceFakes.h"

#include <QFutureWatcher>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace corvel::test;
using Phase = VoiceState::Phase;
namespace fs = std::filesystem;

namespace {

// Bundles the fakes and the real timer and notes states around one VoiceState. Members are built
// in declaration order, so `dir` exists before `notes` uses its path and `delays` before `timer`
// takes it. `voice` is declared last, so it is destroyed first, while everything it points to
// still exists.
struct VoiceRig {
    TempDir dir;
    FakeRecognizer recognizer;
    FakeOutput output;
    ManualDelays delays;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    // The timer counts on the same manual delays the tests advance, so a timer set by voice runs
    // on test time rather than the wall clock.
    TimerState timer{TimerState::Setup{{}, &delays, nullptr, {}}};
    NotesState notes{dir.path() / "notes.json"};
    // These flags are read through the lambdas on every check, not copied once, so a test can flip
    // them between calls and the next talk, wake or result sees the new value.
    bool signedIn = true;
    bool locked = false;
    bool authorized = true;
    std::unique_ptr<VoiceState> voice;

    // `quiet` goes into the in-memory defaults before the assistant is built, so the setting is
    // already stored when it starts; with it set, replies are never spoken (see the muted test).
    explicit VoiceRig(bool quiet = false)
    {
        defaults->setBool(QStringLiteral("voice.quiet"), quiet);
        VoiceState::Services services;
        services.recognizer = &recognizer;
        services.output = &output;
        services.delays = &delays;
        services.defaults = defaults.get();
        voice = std::make_unique<VoiceState>(services);
        // The lambdas capture `this`, so the rig must stay where it was built for as long as
        // `voice` lives.
        voice->signedIn = [this] { return signedIn; };
        voice->isLocked = [this] { return locked; };
        voice->authorized = [this] { return authorized; };
        VoiceState::Targets targets;
        targets.timer = &timer;
        targets.notes = &notes;
        // Both feature targets are attached here; the note tests below replace them with targets
        // holding only their own NotesState.
        voice->setTargets(targets);
    }

    // The user says `words` after pressing the talk key.
    void say(const QString& words)
    {
        // Pressing talk first moves the assistant to listening, so the recogniser signals that
        // follow arrive in that phase.
        voice->talk();
        // A partial result, then 1.4 seconds of test time, then the final result imitates a user
        // who is heard while still speaking before the recogniser settles.
        Q_EMIT recognizer.partial(words);
        delays.advance(1.4);
        Q_EMIT recognizer.finished(words);
    }
    // Ends the most recent utterance by its tag; it needs at least one entry in `said`, so it is
    // only called after something was spoken.
    void endSpeech() { Q_EMIT output.ended(output.said.back().tag); }
};

// Walks a spoken request from heard words through the timer being set, the spoken reply and the
// close once speech ends. "twenty five" reaches the reply as the number 25.
TEST(VoiceState, ASpokenTimerIsSetAnsweredAndClosedAfterTheSpeech)
{
    VoiceRig rig;
    rig.say(QStringLiteral("set a timer for twenty five minutes"));
    EXPECT_EQ(rig.voice->phase(), Phase::done);
    EXPECT_EQ(rig.voice->reply(), QStringLiteral("Timer set for 25 minutes."));
    EXPECT_EQ(rig.voice->heard(), QStringLiteral("set a timer for twenty five minutes"));
    EXPECT_TRUE(rig.timer.isActive());
    EXPECT_TRUE(rig.voice->speaking());
    ASSERT_EQ(rig.output.said.size(), 1u);
    EXPECT_EQ(rig.output.said[0].text, rig.voice->reply());
    // Thirty seconds pass with the reply still being spoken and the panel stays done, so the close
    // countdown does not start until speech ends.
    rig.delays.advance(30); // still speaking: nothing closes
    EXPECT_EQ(rig.voice->phase(), Phase::done);
    rig.endSpeech();
    EXPECT_FALSE(rig.voice->speaking());
    // The two steps bracket the close: still done 1.59 seconds after speech ends and off by 1.61
    // seconds.
    rig.delays.advance(1.59);
    EXPECT_EQ(rig.voice->phase(), Phase::done);
    rig.delays.advance(0.02);
    EXPECT_EQ(rig.voice->phase(), Phase::off);
    // On closing, the recogniser is asked to go back to listening for the wake phrase.
    EXPECT_EQ(rig.recognizer.last(), QStringLiteral("wake")); // back to the wake phrase
}

TEST(VoiceState, MutedRepliesCloseAfterFourSeconds)
{
    // Quiet mode: nothing reaches the speech output, so there is no end of speech to wait for and
    // the close comes between 3.9 and 4.1 seconds after the reply.
    VoiceRig rig(true);
    rig.say(QStringLiteral("what time is it"));
    EXPECT_EQ(rig.voice->phase(), Phase::done);
    EXPECT_TRUE(rig.output.said.empty());
    rig.delays.advance(3.9);
    EXPECT_EQ(rig.voice->phase(), Phase::done);
    rig.delays.advance(0.2);
    EXPECT_EQ(rig.voice->phase(), Phase::off);
}

TEST(VoiceState, TalkFollowsThePhase)
{
    VoiceRig rig;
    // While signed out, talk neither changes the phase nor makes any call on the recogniser.
    rig.signedIn = false;
    rig.voice->talk();
    EXPECT_EQ(rig.voice->phase(), Phase::off);
    EXPECT_TRUE(rig.recognizer.calls.isEmpty());

    rig.signedIn = true;
    rig.voice->talk();
    EXPECT_EQ(rig.voice->phase(), Phase::listening);
    EXPECT_EQ(rig.recognizer.last(), QStringLiteral("command"));
    // A second press while listening asks the recogniser to finish with what it has, rather than
    // starting over.
    rig.voice->talk(); // while listening: take what was heard now
    EXPECT_EQ(rig.recognizer.last(), QStringLiteral("finish"));
    // A final result of only blanks counts as nothing said and closes without a reply.
    Q_EMIT rig.recognizer.finished(QStringLiteral("  "));
    EXPECT_EQ(rig.voice->phase(), Phase::off); // nothing said: closed

    // Without permission, talk goes to the error phase with a problem that tells the user where to
    // grant it.
    rig.authorized = false;
    rig.voice->talk();
    EXPECT_EQ(rig.voice->phase(), Phase::error);
    EXPECT_EQ(
        rig.voice->problem(),
        QStringLiteral(
            "Allow Microphone and Speech Recognition in Quelby, Settings, Permissions, then try again."));
}

TEST(VoiceState, AWakePhraseOpensListeningOnlyForASignedInUnlockedSession)
{
    struct Row {
        const char* name;
        bool signedIn;
        bool locked;
        Phase phase;
    };
    const Row rows[] = {
        {"signed in", true, false, Phase::listening},
        {"locked", true, true, Phase::off},
        {"signed out", false, false, Phase::off},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VoiceRig rig;
        rig.signedIn = row.signedIn;
        rig.locked = row.locked;
        // Wake listening starts whatever the session flags are; those flags are checked only when
        // the wake phrase arrives.
        rig.voice->start();
        ASSERT_EQ(rig.recognizer.last(), QStringLiteral("wake"));
        Q_EMIT rig.recognizer.wake(QStringLiteral("hey pemble"));
        EXPECT_EQ(rig.voice->phase(), row.phase);
        // A refused wake phrase leaves the recogniser back on the wake phrase rather than stopping
        // it.
        if (row.phase == Phase::off) {
            EXPECT_EQ(rig.recognizer.last(), QStringLiteral("wake"));
        }
    }
}

TEST(VoiceState, ANewWakePhraseDuringTheCloseDelayOpensListeningAgain)
{
    VoiceRig rig;
    rig.say(QStringLiteral("what time is it"));
    rig.endSpeech();
    // One second is inside the close delay that follows the end of speech, so the panel is still
    // showing the answer when talk is pressed.
    rig.delays.advance(1.0);
    rig.voice->talk();
    EXPECT_EQ(rig.voice->phase(), Phase::listening);
    // Five seconds is past that delay; listening survives, so the close that was pending is
    // dropped when listening reopens.
    rig.delays.advance(5);
    EXPECT_EQ(rig.voice->phase(), Phase::listening);
}

TEST(VoiceState, ARequestHeardAfterSignOutOrCloseEndsListening)
{
    VoiceRig rig;
    rig.voice->talk();
    // Signing out while a request is being heard means its result is dropped when it arrives: no
    // reply and nothing spoken.
    rig.signedIn = false;
    Q_EMIT rig.recognizer.finished(QStringLiteral("what time is it"));
    EXPECT_EQ(rig.voice->phase(), Phase::off);
    EXPECT_TRUE(rig.output.said.empty());

    rig.signedIn = true;
    rig.voice->talk();
    // The same applies after a close: a late final result neither reopens the panel nor speaks.
    rig.voice->close();
    rig.recognizer.calls.clear();
    Q_EMIT rig.recognizer.finished(QStringLiteral("what time is it"));
    EXPECT_EQ(rig.voice->phase(), Phase::off);
    EXPECT_TRUE(rig.output.said.empty());
}

TEST(VoiceState, ARequestThatSavesNothingIsAFailure)
{
    VoiceRig rig;
    // A note of blanks (typed, or a recogniser's stray words) is not kept.
    const auto answer = rig.voice->perform(
        corvel::VoiceIntent::withText(corvel::VoiceIntent::Kind::note, " \t "), QStringLiteral("note"));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->success);
    EXPECT_EQ(answer->text, QStringLiteral("What should the note say?"));
    EXPECT_EQ(rig.notes.count(), 0);
    rig.voice->handle(QStringLiteral("take a note buy milk"), VoiceState::Source::typed);
    // Confirmed once the note is on disk, which the app's writer does off the GUI thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.voice->phase() == Phase::done; }, patienceMs));
    EXPECT_EQ(rig.voice->reply(), QStringLiteral("Saved to your notes."));
    EXPECT_EQ(rig.notes.count(), 1);
    // A second NotesState reading the same file proves the note was written before the reply
    // claimed it.
    NotesState read(rig.dir.path() / "notes.json");
    EXPECT_EQ(read.count(), 1) << "on disk when it was said to be";
}

// A note that is not on disk is never answered as saved: the answer says it
// is kept only until Quelby quits, and why.
TEST(VoiceState, ANoteThatCannotBeSavedIsSaidToBeKeptOnlyUntilQuit)
{
    // Each case keeps the note in memory but cannot write it, and each gives the reply its own
    // reason.
    enum class Trouble { folderRefusedAtTheLoad, folderGoneSince, diskFull };
    struct Row {
        const char* name;
        Trouble trouble;
        const char* reply;
    };
    const Row rows[] = {
        {"the notes folder a link to a disk not mounted at the load", Trouble::folderRefusedAtTheLoad,
         "Your note is kept only until Quelby quits: your notes folder could not be used when Quelby "
         "started."},
        {"the disk gone since the load", Trouble::folderGoneSince,
         "Your note is kept only until Quelby quits: it could not be saved (No such file or directory)."},
        {"a full disk", Trouble::diskFull,
         "Your note is kept only until Quelby quits: it could not be saved (No space left on device)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<SmallTmpfs> tmpfs;
        TempDir dir;
        fs::path folder = dir / "Corvel";
        switch (row.trouble) {
        case Trouble::folderRefusedAtTheLoad:
            // The link points at a directory that does not exist, so the folder is already
            // unusable when NotesState loads.
            fs::create_directory_symlink(dir / "disk", folder);
            break;
        case Trouble::folderGoneSince:
            // Here the target exists at load time and is renamed away after the assistant is set
            // up, so the save fails with "No such file or directory".
            fs::create_directory(dir / "disk");
            fs::create_directory_symlink(dir / "disk", folder);
            break;
        case Trouble::diskFull:
            tmpfs.emplace();
            // Mounting a small tmpfs may not be possible where the test runs; the case is skipped
            // with the reason given.
            if (!tmpfs->mounted())
                GTEST_SKIP() << tmpfs->reason();
            folder = tmpfs->path();
            break;
        }
        VoiceRig rig;
        // The NotesState is built after the folder trouble is set up, so the refused-at-load case
        // fails while loading and the others fail only when saving.
        NotesState notes{folder / "notes.json"};
        VoiceState::Targets targets;
        targets.notes = &notes;
        rig.voice->setTargets(targets);
        if (row.trouble == Trouble::folderGoneSince)
            fs::rename(dir / "disk", dir / "away");
        if (row.trouble == Trouble::diskFull) {
            // The disk is filled after loading and before the request, so the save meets "No space
            // left on device".
            ASSERT_TRUE(tmpfs->fill());
        }

        rig.voice->handle(QStringLiteral("take a note buy milk"), VoiceState::Source::typed);
        EXPECT_TRUE(QTest::qWaitFor([&] { return rig.voice->phase() == Phase::error; }, patienceMs))
            << rig.voice->reply().toStdString();
        EXPECT_EQ(rig.voice->reply(), QString::fromUtf8(row.reply));
        // Whatever the failure, the note is still counted in memory, which is what the reply
        // promises.
        EXPECT_EQ(notes.count(), 1) << "kept in memory";
    }
}

// A disk that hangs (frozen, dying, a stalled share) holds a note's save:
// after a short wait the user hears why nothing is said yet, never that it
// was saved, and the panel stays open for the outcome of the save.
TEST(VoiceState, ANoteOnAHangingDiskIsSaidToBeStillSavingUntilItsSaveLands)
{
    struct Row {
        const char* name;
        bool diskGoneMeanwhile;
        Phase phase;
        const char* reply;
    };
    const Row rows[] = {
        {"the save lands", false, Phase::done, "Saved to your notes."},
        {"the save fails", true, Phase::error,
         "Your note is kept only until Quelby quits: it could not be saved (No such file or directory)."},
    };
    // The interim reply spoken once a held save passes `slowSaveDelay`.
    const QString slow = QStringLiteral("Your disk is slow, so your note is still being saved.");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        fs::create_directory(dir / "disk");
        fs::create_directory_symlink(dir / "disk", dir / "Corvel");
        VoiceRig rig;
        NotesState notes{dir / "Corvel" / "notes.json"};
        VoiceState::Targets targets;
        targets.notes = &notes;
        rig.voice->setTargets(targets);
        // The writer is held until `release`, so the note's save cannot finish before the test
        // lets it.
        HeldWriter writer;

        rig.voice->handle(QStringLiteral("take a note buy milk"), VoiceState::Source::typed);
        // Just under the slow-save delay nothing has been answered yet; 0.2 seconds later the slow
        // reply has been set and spoken, and the phase stays working.
        rig.delays.advance(VoiceState::slowSaveDelay - 0.1);
        EXPECT_TRUE(rig.voice->reply().isEmpty()) << rig.voice->reply().toStdString();
        rig.delays.advance(0.2);
        EXPECT_EQ(rig.voice->phase(), Phase::working);
        EXPECT_EQ(rig.voice->reply(), slow);
        ASSERT_EQ(rig.output.said.size(), 1u);
        EXPECT_EQ(rig.output.said[0].text, slow);
        rig.endSpeech();
        // Unlike a finished answer, the slow reply leaves the panel open: thirty seconds after its
        // speech ends it is still working.
        rig.delays.advance(30);
        EXPECT_EQ(rig.voice->phase(), Phase::working) << "open for the answer still to come";

        // The folder is moved away before the writer is let go, so the held save then fails.
        if (row.diskGoneMeanwhile)
            fs::rename(dir / "disk", dir / "away");
        writer.release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rig.voice->phase() == row.phase; }, patienceMs))
            << rig.voice->reply().toStdString();
        EXPECT_EQ(rig.voice->reply(), QString::fromUtf8(row.reply));
        // The save's outcome is spoken as a second utterance after the slow reply.
        ASSERT_EQ(rig.output.said.size(), 2u);
        EXPECT_EQ(rig.output.said[1].text, rig.voice->reply());
        // Reading the file afresh checks that the disk agrees with the reply: one note when saved,
        // none when it failed.
        EXPECT_EQ(NotesState(dir / "Corvel" / "notes.json").count(), row.diskGoneMeanwhile ? 0 : 1)
            << "on disk only when it was said to be";
        rig.endSpeech();
        // After the final answer the normal close delay applies, and the panel closes.
        rig.delays.advance(VoiceState::closeDelay + 0.1);
        EXPECT_EQ(rig.voice->phase(), Phase::off);
    }
}

// Anything answered or begun after a note (a newer request, an agent's
// summary, the wake phrase, a card waiting for the user) or a close ends the
// wait for the note's save: neither the slow answer nor the save's outcome
// comes after it, while the note itself is still saved.
TEST(VoiceState, ANewerRequestOrACloseDropsTheWaitForASlowSave)
{
    // An agent run begun before the note, still going when the note is taken.
    const auto agentRunning = [](VoiceRig& rig) {
        // A starter that returns no value lets the routine go on as an agent run, leaving the
        // phase at thinking.
        rig.voice->agentStarter = [](const QString&, VoiceState::Source) { return std::optional<QString>(); };
        rig.voice->routineFor = [](const QString& text) {
            return text == QLatin1String("start my day") ? std::optional(Routine::templates().front())
                                                         : std::nullopt;
        };
        rig.voice->handle(QStringLiteral("start my day"), VoiceState::Source::voice);
        ASSERT_EQ(rig.voice->phase(), Phase::thinking);
    };
    const auto agentEnds = [](VoiceRig& rig) {
        rig.voice->agentFinished(QStringLiteral("Your day is set."), true, 4);
    };
    const auto wakeListening = [](VoiceRig& rig) {
        rig.voice->start();
        ASSERT_EQ(rig.recognizer.last(), QStringLiteral("wake"));
    };
    const auto wakePhrase = [](VoiceRig& rig) { Q_EMIT rig.recognizer.wake(QStringLiteral("hey pemble")); };
    struct Row {
        const char* name;
        // The rows use 1.0 and 2.5 seconds as times before and after the slow reply, so
        // `slowSaveDelay` falls between them.
        double before; // seconds after the note
        std::function<void(VoiceRig&)> then;
        Phase phase;
        const char* reply;
        // Runs before the note is taken, to put the assistant in a state (an agent run, wake
        // listening) that the later event comes from.
        std::function<void(VoiceRig&)> first = {}; // before the note
    };
    const Row rows[] = {
        {"closed before the slow answer", 1.0, [](VoiceRig& rig) { rig.voice->close(); }, Phase::off, ""},
        {"closed after the slow answer", 2.5, [](VoiceRig& rig) { rig.voice->talk(); }, Phase::off,
         "Your disk is slow, so your note is still being saved."},
        {"a newer request before the slow answer", 1.0,
         [](VoiceRig& rig) {
             rig.voice->handle(QStringLiteral("cancel the timer"), VoiceState::Source::typed);
         },
         Phase::done, "There's no timer running."},
        // Regression: an agent's summary left the wait in place, and the save's answer replaced it.
        {"an agent's summary before the slow answer", 1.0, agentEnds, Phase::done, "Your day is set.",
         agentRunning},
        {"an agent's summary after the slow answer", 2.5, agentEnds, Phase::done, "Your day is set.",
         agentRunning},
        // Regression: the save's answer came over the user's next request as it was spoken.
        {"the wake phrase before the slow answer", 1.0, wakePhrase, Phase::listening, "", wakeListening},
        {"the wake phrase after the slow answer", 2.5, wakePhrase, Phase::listening, "", wakeListening},
        {"a card waiting for the user before the slow answer", 1.0,
         [](VoiceRig& rig) {
             // A card asking the user a question keeps the agent's panel working with an empty
             // reply, and the note's wait is dropped.
             rig.voice->setCard(ComputerCard::asking(QStringLiteral("Which day is the dentist?")).toMap());
         },
         Phase::working, "", agentRunning},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VoiceRig rig;
        if (row.first)
            row.first(rig);
        // The writer sits in an optional so that `reset` lets the held save go at the point the
        // test chooses, after the interrupting event.
        std::optional<HeldWriter> writer(std::in_place);
        rig.voice->handle(QStringLiteral("take a note buy milk"), VoiceState::Source::typed);
        rig.delays.advance(row.before);
        row.then(rig);
        // The count is taken after the interrupting event, so any slow reply or save outcome
        // spoken later would show up as an extra utterance.
        const std::size_t said = rig.output.said.size();
        // A full slow-save delay passes, which is when a slow reply would have come if the wait
        // had been kept.
        rig.delays.advance(VoiceState::slowSaveDelay);

        // Registered after the assistant's own watch, so it hears the outcome after it.
        QFutureWatcher<std::error_code> saved;
        QSignalSpy landed(&saved, &QFutureWatcherBase::finished);
        saved.setFuture(rig.notes.lastSave());
        writer.reset();
        // The spy fires only after the assistant's own watcher has seen the outcome, so the checks
        // below see whatever it did with that outcome.
        ASSERT_TRUE(landed.wait(patienceMs));
        EXPECT_EQ(rig.voice->phase(), row.phase);
        EXPECT_EQ(rig.voice->reply(), QString::fromUtf8(row.reply));
        EXPECT_EQ(rig.output.said.size(), said) << "nothing said after it";
        // Dropping the wait changes only what is said; the note still reaches the file.
        EXPECT_EQ(NotesState(rig.dir.path() / "notes.json").count(), 1) << "the note is saved all the same";
    }
}

TEST(VoiceState, ImmediateRepliesOfTheBuiltInIntents)
{
    struct Row {
        const char* request;
        const char* reply;
    };
    const Row rows[] = {
        {"cancel the timer", "There's no timer running."},
        {"set a timer for ten seconds", "Timer set for 10 seconds."},
        {"cancel the timer", "Timer cancelled."},
    };
    // One rig serves every row, so order matters: the first cancel finds no timer, the set starts
    // one, and the second cancel stops it.
    VoiceRig rig;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request);
        rig.voice->handle(QString::fromUtf8(row.request), VoiceState::Source::typed);
        EXPECT_EQ(rig.voice->reply(), QString::fromUtf8(row.reply));
    }
}

TEST(VoiceState, ARoutineGoesToTheAgentAndWithoutOneIsARefusal)
{
    VoiceRig rig;
    Routine routine = Routine::templates().front();
    // A 1500-character goal is passed to the agent as its first 1000 characters, as `given` shows
    // below.
    routine.goal = QString(1500, QLatin1Char('x'));
    rig.voice->routineFor = [routine](const QString&) { return std::optional(routine); };
    rig.voice->handle(QStringLiteral("start my day"), VoiceState::Source::voice);
    // With no `agentStarter` set, a routine cannot run and ends in error instead of thinking.
    EXPECT_EQ(rig.voice->phase(), Phase::error); // no agent here: never counted as a run

    QString given;
    rig.voice->agentStarter = [&given](const QString& goal, VoiceState::Source) {
        given = goal;
        return std::optional<QString>();
    };
    rig.voice->handle(QStringLiteral("start my day"), VoiceState::Source::voice);
    EXPECT_EQ(rig.voice->phase(), Phase::thinking);
    EXPECT_EQ(given.size(), 1000);
}

TEST(VoiceState, OnlyWebAndMailLinksAreOpened)
{
    // Only https, http and mailto are allowed; file, javascript and smb are refused whatever the
    // rest of the URL says.
    const std::pair<const char*, bool> rows[] = {
        {"https://example.org/a", true}, {"http://example.org", true},   {"mailto:a@example.org", true},
        {"file:///etc/passwd", false},   {"javascript:alert(1)", false}, {"smb://host/share", false},
    };
    for (const auto& [url, allowed] : rows)
        EXPECT_EQ(VoiceState::openableScheme(QUrl(QString::fromUtf8(url))), allowed) << url;
}

TEST(VoiceState, TheWakeSwitchIsStoredAndNeedsPermission)
{
    VoiceRig rig;
    // With an empty in-memory store, the wake switch starts out on.
    EXPECT_TRUE(rig.voice->wakeEnabled());
    rig.voice->toggleWake();
    EXPECT_FALSE(rig.voice->wakeEnabled());
    // Turning it off is stored under "voice.wake" and stops the recogniser.
    EXPECT_EQ(rig.defaults->boolean(QStringLiteral("voice.wake")), false);
    EXPECT_EQ(rig.recognizer.last(), QStringLiteral("stop"));
    rig.authorized = false;
    // Turning it back on without permission leaves it off and sets a problem for the user.
    rig.voice->toggleWake();
    EXPECT_FALSE(rig.voice->wakeEnabled());
    EXPECT_FALSE(rig.voice->problem().isEmpty());
}

// Each step carries when it was finished, so a row built just after pops its
// tick: an agent's step when the next one starts or the answer comes, a
// computer step at once; a step finished before keeps its time.
TEST(VoiceState, StepsCarryTheMomentTheyWereFinished)
{
    VoiceRig rig;
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000);
    // The assistant is rebuilt with a clock the test controls, so every step time below is an
    // exact sum of the offsets added to `now`.
    rig.voice = std::make_unique<VoiceState>([&] {
        VoiceState::Services services;
        services.recognizer = &rig.recognizer;
        services.output = &rig.output;
        services.delays = &rig.delays;
        services.defaults = rig.defaults.get();
        services.now = [&now] { return now; };
        return services;
    }());
    const auto doneAt = [&](int index) {
        return rig.voice->steps().at(index).toMap().value(QStringLiteral("doneAt")).toDouble();
    };
    const auto done = [&](int index) { return rig.voice->steps().at(index).toMap().value(QStringLiteral("done")).toBool(); };
    const double start = double(now.toMSecsSinceEpoch());

    rig.voice->agentStep(QStringLiteral("Opening Notes"), std::nullopt);
    EXPECT_FALSE(done(0));
    // An open step's finishing time is far in the past (more than 1e9 ms before the start), so no
    // "just finished" tick is shown for it.
    EXPECT_LT(doneAt(0), start - 1e9) << "an open step has no recent finishing time";
    now = now.addMSecs(700);
    rig.voice->agentStep(QStringLiteral("Writing the note"), std::nullopt);
    EXPECT_TRUE(done(0));
    // Starting the next agent step finishes the previous one at that moment: 700 ms after the
    // start.
    EXPECT_EQ(doneAt(0), start + 700);
    EXPECT_FALSE(done(1));
    now = now.addMSecs(300);
    rig.voice->computerStepDone(QStringLiteral("Pressed ctrl+n"));
    EXPECT_TRUE(done(2));
    // A computer step is finished as soon as it is added, at 700 + 300 = 1000 ms.
    EXPECT_EQ(doneAt(2), start + 1000);
    now = now.addMSecs(500);
    // Finishing the run closes the still-open agent step at 1500 ms and leaves steps that were
    // already finished as they were.
    rig.voice->finish(QStringLiteral("Saved."), true);
    EXPECT_EQ(doneAt(0), start + 700) << "finished before: its time stays";
    EXPECT_EQ(doneAt(1), start + 1500);
    EXPECT_EQ(doneAt(2), start + 1000);
    QSet<QString> ids;
    for (const QVariant& step : rig.voice->steps())
        ids.insert(step.toMap().value(QStringLiteral("id")).toString());
    EXPECT_EQ(ids.size(), 3) << "every step has an id of its own";
}

TEST(VoiceState, ADemonstrationNeverRestartsWakeListening)
{
    VoiceRig rig;
    // The "working" demonstration puts the panel in the working phase with three steps.
    rig.voice->loadDemo(QStringLiteral("working"));
    EXPECT_EQ(rig.voice->phase(), Phase::working);
    EXPECT_EQ(rig.voice->steps().size(), 3);
    // Closing a demonstration stops the recogniser instead of returning it to the wake phrase.
    rig.voice->close();
    EXPECT_EQ(rig.recognizer.last(), QStringLiteral("stop"));
}

} // namespace
