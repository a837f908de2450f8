// The recogniser and the speech output on a PulseAudio daemon of the test's
// own: a clip played into the virtual microphone is heard by the worker
// thread's pocketsphinx; flite speaks to its end; and, run by its own test
// entry, no sound server gives the "No microphone" path.
#include "PrivatePulse.h"

#include "Platform/QtSpeechOutput.h"
#include "Platform/SphinxSpeechRecognizer.h"

#include <CorvelCore/VoiceIntent.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

using corvel::test::PrivatePulse;

namespace {

// The wake phrase, a comma's pause and the request: without the pause this
// voice's keyphrase scores near the wake threshold on some alignments with
// the recogniser's 10 ms frames, and a played clip lands on any of them.
const QString wakeTimerClip = QStringLiteral(SPEECH_CLIPS "/wake-pause-timer.wav");

class SpeechLiveTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!PrivatePulse::installed())
            GTEST_SKIP() << "pulseaudio, pactl and paplay are not installed (scripts/install-deps.sh)";
        QString log;
        ASSERT_TRUE(pulse.start(&log)) << log.toStdString();
        qputenv("PULSE_SERVER", pulse.server().toLocal8Bit());
    }
    void TearDown() override { qunsetenv("PULSE_SERVER"); }

    PrivatePulse pulse;
};

TEST_F(SpeechLiveTest, AClipIntoTheMicrophoneWakesAndBecomesARequest)
{
    auto recognizer = SphinxSpeechRecognizer::make();
    ASSERT_TRUE(recognizer->available());
    ASSERT_TRUE(recognizer->hasMicrophone());
    QSignalSpy wakes(recognizer.get(), &SpeechRecognizer::wake);
    QSignalSpy finished(recognizer.get(), &SpeechRecognizer::finished);
    QSignalSpy failures(recognizer.get(), &SpeechRecognizer::failed);
    QSignalSpy levels(recognizer.get(), &SpeechRecognizer::level);
    // The request search starts as soon as the wake phrase is heard, as the listener does.
    QObject::connect(recognizer.get(), &SpeechRecognizer::wake, recognizer.get(),
                     [r = recognizer.get()] { r->listenForCommand(); });
    recognizer->listenForWake({{QStringLiteral("hey pemble"), 1e-27}});
    // Let the microphone open before speaking into it.
    ASSERT_TRUE(PrivatePulse::waitUntil([&] { return levels.count() > 0; })) << failures.count();
    ASSERT_TRUE(pulse.playIntoMicrophone(wakeTimerClip));
    const bool woke = PrivatePulse::waitUntil([&] { return wakes.count() > 0; });
    double loudest = 0;
    for (const auto& level : levels)
        loudest = std::max(loudest, level.front().toDouble());
    ASSERT_TRUE(woke) << "loudest level " << loudest << " of " << levels.count();
    EXPECT_EQ(wakes.front().front().toString(), QStringLiteral("hey pemble"));
    PrivatePulse::waitUntil([] { return false; }, 1500); // the pause after the request
    recognizer->finishCommand();
    ASSERT_TRUE(PrivatePulse::waitUntil([&] { return finished.count() > 0; }));
    const QString text = finished.front().front().toString();
    EXPECT_EQ(corvel::VoiceIntent::parse(text.toStdString()).seconds, 1500) << text.toStdString();
    EXPECT_EQ(failures.count(), 0);
}

// Run by its own test entry: Qt's sound server connection lasts for the
// process, so each daemon of the test gets a process of its own.
TEST_F(SpeechLiveTest, FliteSpeaksToTheEnd)
{
    if (qEnvironmentVariable("QUELBY_TEST_ENTRY") != QLatin1String("flite"))
        GTEST_SKIP() << "runs by its own test entry (app_speech_flite)";
    // speech-dispatcher is not running here, so the output falls back to flite.
    auto output = QtSpeechOutput::make();
    ASSERT_TRUE(output) << "no Qt speech engine is installed";
    // flite's voices, all American English; the one asked for is the one that speaks.
    QStringList names;
    for (const SpeechVoice& voice : output->voices()) {
        names << voice.name;
        EXPECT_EQ(voice.language, QStringLiteral("en-US")) << voice.name.toStdString();
    }
    ASSERT_TRUE(names.contains(QStringLiteral("slt")) && names.contains(QStringLiteral("awb")))
        << names.join(QLatin1Char(' ')).toStdString();
    QSignalSpy ended(output.get(), &SpeechOutput::ended);
    output->say(7, QStringLiteral("Timer set for 25 minutes."),
                SpeechStyle{0.04, 0.057, QStringLiteral("slt"), QString()});
    EXPECT_EQ(output->currentVoice(), QStringLiteral("slt"));
    ASSERT_TRUE(PrivatePulse::waitUntil([&] { return ended.count() > 0; }, 20000))
        << output->engine().toStdString();
    EXPECT_EQ(ended.front().front().toInt(), 7);
    EXPECT_EQ(ended.count(), 1);
}

// Run by its own test entry with PULSE_SERVER naming a socket where nothing listens.
TEST(SpeechWithoutServer, ARequestEndsEmptyAfterNoMicrophone)
{
    if (!qEnvironmentVariable("PULSE_SERVER").startsWith(QStringLiteral("unix:/nonexistent")))
        GTEST_SKIP() << "needs PULSE_SERVER=unix:/nonexistent/... (its own test entry sets it)";
    auto recognizer = SphinxSpeechRecognizer::make();
    EXPECT_FALSE(recognizer->hasMicrophone());
    EXPECT_FALSE(QtSpeechOutput::make()); // nothing to be heard on: the silent output instead
    QSignalSpy finished(recognizer.get(), &SpeechRecognizer::finished);
    QSignalSpy failures(recognizer.get(), &SpeechRecognizer::failed);
    recognizer->listenForCommand();
    ASSERT_TRUE(PrivatePulse::waitUntil([&] { return finished.count() > 0; }));
    EXPECT_EQ(finished.front().front().toString(), QString());
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.front().front().toString(), QStringLiteral("No microphone"));
}

} // namespace
