// The ambient player's life cycle on an audio output that records its streams.
#include "Modules/Focus/AmbientPlayer.h"
#include "Platform/AudioOutput.h"

#include "ManualDelays.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using corvel::test::ManualDelays;

namespace {

// Records what the player does with the output. opened counts start calls, open counts the streams
// alive right now, and render and fail keep the last callbacks so a test can pull samples or
// report a failure itself.
struct Streams {
    int opened = 0;
    int open = 0;
    AudioOutput::Render render;
    AudioOutput::Failure fail;
};

// Each start call returns a Stream tied to the shared Streams and ignores its first argument.
class RecordingOutput final : public AudioOutput {
public:
    explicit RecordingOutput(Streams& streams) : m_streams(streams) {}

    std::unique_ptr<AudioStream> start(int, Render render, Failure failed) override
    {
        ++m_streams.opened;
        m_streams.render = std::move(render);
        m_streams.fail = std::move(failed);
        return std::make_unique<Stream>(m_streams);
    }

private:
    class Stream final : public AudioStream {
    public:
        // Construction and destruction change open, so open reaches 0 exactly when the player
        // destroys its stream.
        explicit Stream(Streams& s) : m_s(s) { ++m_s.open; }
        ~Stream() override { --m_s.open; }

    private:
        Streams& m_s;
    };
    Streams& m_streams;
};

// streams and delays are declared before player, so they are built first and destroyed after it.
// The player's Stream can therefore still decrement open during teardown, and delays only advance
// when the test calls advance.
struct PlayerFixture : ::testing::Test {
    Streams streams;
    ManualDelays delays;
    AmbientPlayer player{std::make_unique<RecordingOutput>(streams), &delays};
};

} // namespace

TEST_F(PlayerFixture, AVolumeChangeGlidesOnTheSameStream)
{
    player.play(AmbientSound::rain, 0.5);
    ASSERT_TRUE(player.generator());
    // Volume 0.5 gives a target of 0.35 and volume 1 gives 0.7, so the target is 0.7 times the
    // volume.
    EXPECT_FLOAT_EQ(player.generator()->target(), 0.35f);
    EXPECT_EQ(player.generator()->gain(), 0.0f); // it fades in from silence
    player.play(AmbientSound::rain, 1);
    // A change of volume alone keeps the single stream, so opened stays 1.
    EXPECT_EQ(streams.opened, 1);
    EXPECT_FLOAT_EQ(player.generator()->target(), 0.7f);
    EXPECT_EQ(player.sound(), AmbientSound::rain);
    EXPECT_TRUE(player.isRunning());
}

TEST_F(PlayerFixture, VolumesOutsideZeroToOneAreClamped)
{
    player.play(AmbientSound::pink, 2);
    // 2 is clamped to 1, giving 0.7, and -1 is clamped to 0, giving 0.
    EXPECT_FLOAT_EQ(player.generator()->target(), 0.7f);
    player.play(AmbientSound::pink, -1);
    EXPECT_FLOAT_EQ(player.generator()->target(), 0.0f);
    EXPECT_EQ(streams.open, 1); // silent, but the stream runs
}

TEST_F(PlayerFixture, StoppingFadesOutAndReleasesTheOutputLater)
{
    player.play(AmbientSound::rain, 1);
    player.play(AmbientSound::off, 1);
    EXPECT_EQ(player.sound(), AmbientSound::off);
    EXPECT_FALSE(player.isRunning());
    EXPECT_FLOAT_EQ(player.generator()->target(), 0.0f);
    // Stopping only sets the target to zero, so the stream lives on through the fade.
    EXPECT_EQ(streams.open, 1);
    // The release is scheduled between 1.69 and 1.71 seconds after the stop.
    delays.advance(1.69);
    EXPECT_EQ(streams.open, 1);
    delays.advance(0.02);
    EXPECT_EQ(streams.open, 0);
    EXPECT_FALSE(player.generator());
    // A stop after the release schedules nothing.
    player.stop(); // halted: nothing to do
    EXPECT_EQ(delays.pending(), 0);
}

TEST_F(PlayerFixture, PlayingDuringTheFadeStartsAfresh)
{
    player.play(AmbientSound::rain, 1);
    player.stop();
    // One second into the fade the old stream is still open, so the next play has to replace it.
    delays.advance(1);
    player.play(AmbientSound::rain, 1);
    // A second stream is opened and the old one is closed, and the new generator starts again from
    // silence.
    EXPECT_EQ(streams.opened, 2);
    EXPECT_EQ(streams.open, 1);
    EXPECT_EQ(player.generator()->gain(), 0.0f);
    EXPECT_EQ(delays.pending(), 0); // the teardown was cancelled
    // Five seconds later nothing has torn the new stream down.
    delays.advance(5);
    EXPECT_TRUE(player.isRunning());
    EXPECT_EQ(streams.open, 1);
}

TEST_F(PlayerFixture, AnotherSoundReplacesTheStreamAtOnce)
{
    player.play(AmbientSound::rain, 1);
    player.play(AmbientSound::wind, 1);
    // A different sound opens a second stream and closes the first at once, so open stays 1
    // without waiting for a fade.
    EXPECT_EQ(streams.opened, 2);
    EXPECT_EQ(streams.open, 1);
    EXPECT_EQ(player.generator()->kind(), AmbientSound::wind);
}

TEST_F(PlayerFixture, TheStreamRendersTheGenerator)
{
    player.play(AmbientSound::brown, 1);
    std::vector<float> samples(4096);
    // Calling the recorded callback, as the audio system would, fills the buffer from the
    // generator and raises its gain above zero.
    streams.render(samples.data(), samples.size());
    EXPECT_GT(player.generator()->gain(), 0.0f);
    EXPECT_NE(samples.back(), 0.0f);
}

TEST(AmbientPlayer, WithoutAnAudioOutputItStaysSilentAndTriesAgainNextTime)
{
    ManualDelays delays;
    // With SilentAudioOutput the failure is reported asynchronously, so the test waits up to two
    // seconds for failures() to count it.
    AmbientPlayer player(std::make_unique<SilentAudioOutput>(), &delays);
    player.play(AmbientSound::rain, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.failures() == 1; }, 2000));
    EXPECT_FALSE(player.isRunning());
    EXPECT_FALSE(player.hasStream());
    player.play(AmbientSound::rain, 1);
    // The next play tries again and counts as running until its own failure arrives.
    EXPECT_TRUE(player.isRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.failures() == 2; }, 2000));
}
