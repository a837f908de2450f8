/*
 * Checks that LazySpeechOutput calls its factory only when a call needs an engine, then passes
 * say, stop, voices and the engine's ended signal through to the one engine it made. A stop before
 * anything was said makes nothing, while available() on its own does call the factory. When the
 * factory returns null, the output reports itself unavailable, lists no voices and still emits
 * ended for each utterance, though only on a later event-loop turn.
 */
#include "Platform/LazySpeechOutput.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// An engine that records what it is asked and ends an utterance when told.
class RecordingOutput final : public SpeechOutput {
public:
    bool available() const override { return true; }
    QList<SpeechVoice> voices() override { return {SpeechVoice{.name = QStringLiteral("Alba"), .language = QStringLiteral("en-GB")}}; }
    // Keeps each tag and text it receives so the test can check what the wrapper passed on; the
    // style is ignored.
    void say(int tag, const QString& text, const SpeechStyle&) override { said.push_back({tag, text}); }
    void stop() override { ++stops; }

    std::vector<std::pair<int, QString>> said;
    int stops = 0;
};

} // namespace

TEST(LazySpeechOutput, MakesTheEngineWhenFirstAskedAndPassesItsEndsOn)
{
    int made = 0;
    RecordingOutput* engine = nullptr;
    // The factory counts its calls and keeps a raw pointer to the engine, while the unique_ptr
    // hands ownership to the output.
    LazySpeechOutput output([&]() -> std::unique_ptr<SpeechOutput> {
        ++made;
        auto recording = std::make_unique<RecordingOutput>();
        engine = recording.get();
        return recording;
    });
    QSignalSpy ended(&output, &SpeechOutput::ended);
    output.stop();
    EXPECT_EQ(made, 0) << "stopping before anything was said starts no engine";
    EXPECT_FALSE(output.made());

    output.say(7, QStringLiteral("Hello"), {});
    ASSERT_EQ(made, 1);
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->said.size(), 1u);
    EXPECT_EQ(engine->said.front(), std::make_pair(7, QStringLiteral("Hello")));
    EXPECT_TRUE(output.available());
    output.stop();
    EXPECT_EQ(engine->stops, 1);
    // Stands in for the engine finishing an utterance; the wrapper must re-emit ended with the
    // same tag, 7.
    Q_EMIT engine->ended(7);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.front().front().toInt(), 7);
    ASSERT_EQ(output.voices().size(), 1);
    EXPECT_EQ(output.voices().front().name, QStringLiteral("Alba"));
    // A second utterance reuses the engine, so the factory count stays at 1.
    output.say(8, QStringLiteral("Again"), {});
    EXPECT_EQ(made, 1) << "one engine for the run";
}

TEST(LazySpeechOutput, WithoutAnEngineItIsSilentAndEndsEachUtterance)
{
    int made = 0;
    LazySpeechOutput output([&]() -> std::unique_ptr<SpeechOutput> {
        ++made;
        return nullptr;
    });
    // Unlike stop, asking whether speech is available is enough to call the factory.
    EXPECT_FALSE(output.available());
    EXPECT_EQ(made, 1);
    QSignalSpy ended(&output, &SpeechOutput::ended);
    EXPECT_TRUE(output.voices().isEmpty());
    output.say(3, QStringLiteral("Nobody hears this"), {});
    EXPECT_EQ(ended.count(), 0) << "the end comes on a later turn, as a real engine's would";
    // Runs the event loop for up to 1000 ms so the deferred ended can arrive.
    ASSERT_TRUE(ended.wait(1000));
    EXPECT_EQ(ended.front().front().toInt(), 3);
    EXPECT_FALSE(output.available());
    EXPECT_EQ(made, 1) << "asked once, even when it made nothing";
}
