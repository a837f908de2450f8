// The reply speaker and the speech listener on a fake recogniser, a fake
// speech output and delays the test advances.
#include "Base/Defaults.h"
#include "ManualDelays.h"
#include "Modules/Pemble/PembleSettings.h"
#include "Modules/Voice/Speaker.h"
#include "Modules/Voice/SpeakingVoice.h"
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

SpeechVoice v(const char* name, const char* language)
{
    return {QString::fromUtf8(name), QString::fromUtf8(language)};
}

// The default voice over lists of voices as the speech services offer them.
TEST(SpeakingVoice, TheDefaultIsTheBestEnglishVoiceInstalled)
{
    using Choice = SpeakingVoice::Choice;
    const Choice enUS{QString(), QStringLiteral("en-US")};
    struct Row {
        const char* name;
        QList<SpeechVoice> voices;
        Choice expected;
    };
    const Row rows[] = {
        // flite through Qt: its clearest recorded voice (20 + 4 + 2) over the others (24) and the 8 kHz kal.
        {"flite", {v("kal", "en-US"), v("rms", "en-US"), v("kal16", "en-US"), v("slt", "en-US"), v("awb", "en-US")},
         {QStringLiteral("slt"), QString()}},
        // espeak-ng through speech-dispatcher: effect variants are left out, America beats Britain.
        {"espeak-ng",
         {v("English (America)+whisper", "en-US"), v("French", "fr-FR"), v("English (Great Britain)", "en-GB"),
          v("English (America)", "en-US"), v("English (Scotland)", "en-GB")},
         {QStringLiteral("English (America)"), QString()}},
        // A neural American voice (30 + 4) over a recorded Indian English one (20 + 5).
        {"neural over recorded",
         {v("kal16", "en-IN"), v("en_US-lessac-medium", "en-US")},
         {QStringLiteral("en_US-lessac-medium"), QString()}},
        // The clear-voice bonus counts once, on the speaker's own name.
        {"neural speaker bonus",
         {v("en_GB-alan-medium", "en-GB"), v("en_GB-amy-low", "en-GB"), v("en_US-amy-medium", "en-US")},
         {QStringLiteral("en_US-amy-medium"), QString()}},
        // Equal scores: the earlier voice in the service's order.
        {"tie", {v("rms", "en-US"), v("awb", "en-US")}, {QStringLiteral("rms"), QString()}},
        // Language tags written with an underscore still count.
        {"underscore tag", {v("English", "en"), v("Pico", "en_GB")}, {QStringLiteral("Pico"), QString()}},
        // No English voice, or none at all: the service's voice for "en-US".
        {"no English", {v("slt", "fr-FR"), v("German", "de-DE")}, enUS},
        {"nothing installed", {}, enUS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SpeakingVoice::defaultVoice(row.voices), row.expected);
    }
}

TEST(Speaker, SpeaksInTheChosenVoiceElseTheDefaultAtARaisedPitch)
{
    SpeakerRig rig;
    rig.output.installed = {v("kal", "en-US"), v("slt", "en-US"), v("awb", "en-US")};
    rig.speaker->say(QStringLiteral("Hello."));
    ASSERT_EQ(rig.output.said.size(), 1u);
    EXPECT_EQ(rig.output.said[0].style.voice, QStringLiteral("slt"));
    // 1.04 times the voice's pitch, on the scale where 1 is an octave up.
    EXPECT_NEAR(rig.output.said[0].style.pitch.value_or(0), 0.0566, 1e-4);

    // "pemble.voice" names an installed voice: that one, read at each reply.
    rig.settings.setVoiceID(QStringLiteral("awb"));
    rig.speaker->say(QStringLiteral("Again."));
    EXPECT_EQ(rig.output.said.back().style.voice, QStringLiteral("awb"));
    // A voice that is not installed falls back to the default.
    rig.settings.setVoiceID(QStringLiteral("Samantha"));
    rig.speaker->say(QStringLiteral("Once more."));
    EXPECT_EQ(rig.output.said.back().style.voice, QStringLiteral("slt"));
    EXPECT_EQ(rig.output.voiceReads, 1) << "the installed voices are read once";

    // The stored setting is what a new speaker starts from.
    std::unique_ptr<Defaults> stored{Defaults::inMemory()};
    stored->setString(QStringLiteral("pemble.voice"), QStringLiteral("kal"));
    PembleSettings settings(*stored);
    FakeOutput output;
    output.installed = rig.output.installed;
    Speaker speaker(output, settings, false);
    speaker.say(QStringLiteral("Hi."));
    ASSERT_EQ(output.said.size(), 1u);
    EXPECT_EQ(output.said[0].style.voice, QStringLiteral("kal"));

    // Nothing installed: the service's voice for American English.
    FakeOutput bare;
    Speaker plain(bare, rig.settings, false);
    plain.say(QStringLiteral("Hi."));
    EXPECT_EQ(bare.said[0].style.voice, QString());
    EXPECT_EQ(bare.said[0].style.language, QStringLiteral("en-US"));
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
