// The reply speaker and the speech listener on a fake recogniser, a fake
// speech output and delays the test advances.
#include "Base/Defaults.h"
#include "ManualDelays.h"
#include "Modules/Pemble/PembleSettings.h"
#include "Modules/Voice/Speaker.h"
#include "Modules/Voice/SpeechListener.h"
#include "VoiceFakes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace corvel::test;

namespace {

struct SpeakerRig {
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    PembleSettings settings{*defaults};
    FakeOutput output;
    int starts = 0;
    int finishes = 0;
    std::unique_ptr<Speaker> speaker;

    explicit SpeakerRig(bool quiet = false)
    {
        speaker = std::make_unique<Speaker>(output, settings, quiet);
        speaker->onStart = [this] { ++starts; };
        speaker->onFinish = [this] { ++finishes; };
    }
};

TEST(Speaker, AnEmptyOrMutedReplyEndsAtOnceWithoutSpeaking)
{
    SpeakerRig rig;
    rig.speaker->say(QString());
    EXPECT_EQ(rig.starts, 0);
    EXPECT_EQ(rig.finishes, 1);
    EXPECT_FALSE(rig.speaker->speaking());

    SpeakerRig muted(true);
    muted.speaker->say(QStringLiteral("Timer set."));
    EXPECT_TRUE(muted.output.said.empty());
    EXPECT_EQ(muted.finishes, 1);
}

TEST(Speaker, TheEndOfACutOffUtteranceDoesNotEndTheNewOne)
{
    SpeakerRig rig;
    rig.speaker->say(QStringLiteral("First."));
    rig.speaker->say(QStringLiteral("Second."));
    ASSERT_EQ(rig.output.said.size(), 2u);
    EXPECT_EQ(rig.starts, 2);
    EXPECT_EQ(rig.output.stops, 1); // the first was cut off
    Q_EMIT rig.output.ended(rig.output.said[0].tag);
    EXPECT_TRUE(rig.speaker->speaking());
    EXPECT_EQ(rig.finishes, 0);
    Q_EMIT rig.output.ended(rig.output.said[1].tag);
    EXPECT_FALSE(rig.speaker->speaking());
    EXPECT_EQ(rig.finishes, 1);
    Q_EMIT rig.output.ended(rig.output.said[1].tag); // a repeated report changes nothing
    EXPECT_EQ(rig.finishes, 1);
}

TEST(Speaker, SpeaksAtThePersonasSpeed)
{
    SpeakerRig rig;
    rig.settings.setSpeed(0.62);
    rig.speaker->say(QStringLiteral("Hello."));
    ASSERT_EQ(rig.output.said.size(), 1u);
    EXPECT_NEAR(rig.output.said[0].rate, 0.24, 1e-9);
}

struct ListenerRig {
    FakeRecognizer recognizer;
    ManualDelays delays;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    PembleSettings settings{*defaults};
    SpeechListener listener{recognizer, delays};
    QStringList events;

    ListenerRig()
    {
        listener.matcher = [this](const QString& text) -> std::optional<QString> {
            const auto found = WakeMatcher::match(text, settings.wakeConfig());
            return found ? std::optional(found->command) : std::nullopt;
        };
        listener.onWake = [this] { events << QStringLiteral("wake"); };
        listener.onPartial = [this](const QString& t) { events << QStringLiteral("partial:") + t; };
        listener.onFinal = [this](const QString& t) { events << QStringLiteral("final:") + t; };
    }
};

TEST(SpeechListener, AWakePhraseAloneWaitsSevenSecondsForWords)
{
    ListenerRig rig;
    rig.listener.begin(SpeechListener::Mode::wake);
    Q_EMIT rig.recognizer.wake(QStringLiteral("hey pemble"));
    EXPECT_EQ(rig.listener.mode(), SpeechListener::Mode::command);
    EXPECT_EQ(rig.events, (QStringList{QStringLiteral("wake"), QStringLiteral("partial:")}));
    rig.delays.advance(6.9);
    EXPECT_EQ(rig.recognizer.last(), QStringLiteral("command"));
    rig.delays.advance(0.2);
    EXPECT_EQ(rig.recognizer.last(), QStringLiteral("finish"));
    Q_EMIT rig.recognizer.finished(QString());
    EXPECT_EQ(rig.events.back(), QStringLiteral("final:"));
    EXPECT_EQ(rig.listener.mode(), SpeechListener::Mode::off);
}

TEST(SpeechListener, ARequestEndsAPauseAfterItsLastChange)
{
    ListenerRig rig;
    rig.listener.begin(SpeechListener::Mode::wake);
    Q_EMIT rig.recognizer.wake(QStringLiteral("hey pemble"));
    Q_EMIT rig.recognizer.partial(QStringLiteral("open"));
    rig.delays.advance(1.0);
    Q_EMIT rig.recognizer.partial(QStringLiteral("open mail"));
    rig.delays.advance(1.0);
    Q_EMIT rig.recognizer.partial(QStringLiteral("open mail")); // unchanged: the pause keeps running
    rig.delays.advance(0.39);
    EXPECT_NE(rig.recognizer.last(), QStringLiteral("finish"));
    rig.delays.advance(0.02);
    EXPECT_EQ(rig.recognizer.last(), QStringLiteral("finish"));
    // The final pass keeps only what follows a repeated wake phrase.
    Q_EMIT rig.recognizer.finished(QStringLiteral("hey pemble open mail"));
    EXPECT_EQ(rig.events.back(), QStringLiteral("final:open mail"));
}

TEST(SpeechListener, LateResultsAndTimersOfAStoppedListenerChangeNothing)
{
    ListenerRig rig;
    rig.listener.begin(SpeechListener::Mode::command);
    rig.listener.stop();
    Q_EMIT rig.recognizer.partial(QStringLiteral("open mail"));
    Q_EMIT rig.recognizer.finished(QStringLiteral("open mail"));
    rig.delays.advance(60);
    EXPECT_TRUE(rig.events.isEmpty());
    rig.listener.finishNow(); // off: nothing
    EXPECT_EQ(rig.recognizer.last(), QStringLiteral("stop"));
}

TEST(SpeechListener, WakeListeningIsRenewedAndTheTestModeNeverOpensARequest)
{
    ListenerRig rig;
    rig.listener.wakePhrases = [] {
        return QList<SpeechRecognizer::WakePhrase>{{QStringLiteral("hey pemble"), 1e-25}};
    };
    rig.listener.testOnly = true;
    rig.listener.begin(SpeechListener::Mode::wake);
    rig.delays.advance(50);
    EXPECT_EQ(rig.recognizer.calls.count(QStringLiteral("wake")), 2);
    EXPECT_EQ(rig.recognizer.lastPhrases.size(), 1);
    Q_EMIT rig.recognizer.wake(QStringLiteral("hey pemble"));
    EXPECT_EQ(rig.events, QStringList{QStringLiteral("wake")});
    EXPECT_EQ(rig.listener.mode(), SpeechListener::Mode::wake);
    // A phrase the matcher refuses opens nothing.
    rig.listener.testOnly = false;
    rig.settings.setAcceptOkay(false);
    Q_EMIT rig.recognizer.wake(QStringLiteral("okay pemble"));
    EXPECT_EQ(rig.listener.mode(), SpeechListener::Mode::wake);
}

TEST(SpeechListener, ACommandWithoutAMicrophoneEndsEmptyOnce)
{
    ListenerRig rig;
    rig.listener.begin(SpeechListener::Mode::command);
    Q_EMIT rig.recognizer.failed(QStringLiteral("No microphone"));
    Q_EMIT rig.recognizer.finished(QString());
    Q_EMIT rig.recognizer.finished(QString());
    EXPECT_EQ(rig.events, QStringList{QStringLiteral("final:")});
    EXPECT_EQ(rig.listener.mode(), SpeechListener::Mode::off);
}

} // namespace
