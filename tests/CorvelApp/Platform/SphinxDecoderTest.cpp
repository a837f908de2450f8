// The recogniser's decoder on the real pocketsphinx and its US English model,
// fed clips spoken by flite's kal16 voice (speech/make-clips.sh), a fresh
// decoder per test; a name the dictionary lacks is pronounced by espeak-ng.
#include "Platform/SphinxDecoder.h"
#include "Platform/EspeakPronouncer.h"

#include <CorvelCore/VoiceIntent.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The samples of a 16-bit mono WAV file (its "data" chunk).
std::vector<std::int16_t> readClip(const std::string& name)
{
    std::ifstream file(std::string(SPEECH_CLIPS) + "/" + name, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            std::vector<std::int16_t> samples(std::min<std::size_t>(size, bytes.size() - at - 8) / 2);
            std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// Feeds the clip in 100 ms pieces, as the microphone delivers it.
std::vector<SphinxDecoder::Event> feedClip(SphinxDecoder& decoder, const std::vector<std::int16_t>& clip)
{
    std::vector<SphinxDecoder::Event> events;
    for (std::size_t at = 0; at < clip.size(); at += 1600) {
        auto more = decoder.feed(clip.data() + at, std::min<std::size_t>(1600, clip.size() - at));
        events.insert(events.end(), more.begin(), more.end());
    }
    return events;
}

std::vector<std::string> wakes(const std::vector<SphinxDecoder::Event>& events)
{
    std::vector<std::string> found;
    for (const auto& event : events)
        if (event.kind == SphinxDecoder::Event::Kind::wake)
            found.push_back(event.text);
    return found;
}

class SphinxDecoderTest : public testing::Test {
protected:
    void SetUp() override
    {
        const auto model = SphinxDecoder::installedModel();
        ASSERT_TRUE(model) << "pocketsphinx-en-us is not installed";
        std::string error;
        decoder = SphinxDecoder::create(*model, &error);
        ASSERT_TRUE(decoder) << error;
    }
    std::unique_ptr<SphinxDecoder> decoder;
};

TEST_F(SphinxDecoderTest, WakeSearchFindsThePhraseAndRejectsANearMiss)
{
    struct Row {
        const char* clip;
        double threshold;
        std::vector<std::string> found;
    };
    const Row rows[] = {
        {"wake.wav", 1e-25, {"hey pemble"}},
        {"near-miss.wav", 1e-25, {}}, // "hey pebble" is another word
        {"near-miss.wav", 1e-27, {}},
        {"near-miss.wav", 1e-30, {"hey pemble"}}, // forgiving takes it
        {"timer.wav", 1e-25, {}},
        {"wake.wav", 1e-30, {"hey pemble"}},
        {"wake.wav", 1e-15, {}}, // strict asks for a closer match than this voice gives
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.clip) + " at " + std::to_string(row.threshold));
        // A fresh decoder: one that has adapted to earlier audio judges differently.
        auto fresh = SphinxDecoder::create(*SphinxDecoder::installedModel());
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(fresh->listenForWake({{"hey pemble", row.threshold}}));
        EXPECT_EQ(wakes(feedClip(*fresh, readClip(row.clip))), row.found);
    }
}

TEST_F(SphinxDecoderTest, AWakeSearchOnUnknownWordsIsRefused)
{
    EXPECT_FALSE(decoder->knows("zqxwvy"));
    EXPECT_FALSE(decoder->listenForWake({{"hey zqxwvy", 1e-25}}));
    EXPECT_FALSE(decoder->listenForWake({}));
    // A word given its phones becomes searchable.
    ASSERT_TRUE(decoder->addWord("zqxwvy", "Z IH K W IY"));
    EXPECT_TRUE(decoder->knows("zqxwvy"));
    EXPECT_TRUE(decoder->listenForWake({{"hey zqxwvy", 1e-25}}));
}

TEST_F(SphinxDecoderTest, AnInventedNameGetsEspeaksPronunciationAndWakes)
{
    decoder->setPronouncer(
        [](const std::string& word) { return EspeakPronouncer::phones(QString::fromStdString(word)); });
    ASSERT_FALSE(decoder->knows("quelby"));
    ASSERT_TRUE(decoder->listenForWake({{"hey quelby", 1e-25}}));
    EXPECT_TRUE(decoder->knows("quelby"));
    EXPECT_EQ(wakes(feedClip(*decoder, readClip("wake-quelby.wav"))), std::vector<std::string>{"hey quelby"});
    EXPECT_TRUE(wakes(feedClip(*decoder, readClip("wake.wav"))).empty()); // "hey pemble" names another
}

TEST_F(SphinxDecoderTest, ANewWordWithoutAPronunciationLeavesItsPhraseOut)
{
    decoder->setPronouncer([](const std::string&) { return std::nullopt; });
    EXPECT_FALSE(decoder->listenForWake({{"hey quelby", 1e-25}}));
    EXPECT_FALSE(decoder->knows("quelby"));
    // The other phrases are still searched.
    EXPECT_TRUE(decoder->listenForWake({{"hey quelby", 1e-25}, {"hey pemble", 1e-25}}));
    EXPECT_EQ(wakes(feedClip(*decoder, readClip("wake.wav"))), std::vector<std::string>{"hey pemble"});
}

TEST_F(SphinxDecoderTest, ARequestBecomesATimerOfFifteenHundredSeconds)
{
    decoder->listenForCommand();
    feedClip(*decoder, readClip("timer.wav"));
    const std::string text = decoder->finishCommand();
    EXPECT_EQ(text, "set a timer for twenty five minutes");
    const auto intent = corvel::VoiceIntent::parse(text);
    EXPECT_EQ(intent.kind, corvel::VoiceIntent::Kind::timer);
    EXPECT_EQ(intent.seconds, 1500);
}

TEST_F(SphinxDecoderTest, ARequestSaidInOneBreathWithTheWakePhraseKeepsItsFirstWords)
{
    const auto clip = readClip("wake-timer.wav");
    ASSERT_TRUE(decoder->listenForWake({{"hey pemble", 1e-25}}));
    // Feed until the wake phrase is found, as the live recogniser would.
    std::size_t at = 0;
    bool woke = false;
    for (; at < clip.size() && !woke; at += 1600)
        woke = !wakes(decoder->feed(clip.data() + at, std::min<std::size_t>(1600, clip.size() - at))).empty();
    ASSERT_TRUE(woke);
    decoder->listenForCommand();
    std::vector<std::int16_t> rest(clip.begin() + static_cast<std::ptrdiff_t>(std::min(at, clip.size())),
                                   clip.end());
    const auto events = feedClip(*decoder, rest);
    EXPECT_FALSE(events.empty()); // partial texts while the request goes on
    const std::string text = decoder->finishCommand();
    EXPECT_EQ(corvel::VoiceIntent::parse(text).seconds, 1500) << text;
}

TEST_F(SphinxDecoderTest, FinishingWithoutARequestSearchGivesNothing)
{
    EXPECT_EQ(decoder->finishCommand(), "");
    decoder->listenForCommand();
    const std::vector<std::int16_t> silence(16000, 0);
    decoder->feed(silence.data(), silence.size());
    EXPECT_EQ(decoder->finishCommand(), "");
}

} // namespace
