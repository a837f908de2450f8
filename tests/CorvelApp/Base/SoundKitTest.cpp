/*
 * Tests the synthesis of cue sounds into 44.1 kHz sample buffers, their conversion to 16-bit PCM,
 * and the WAV header layout. It then tests SoundKit, which on the first enabled play writes all
 * ten cue files off the GUI thread into its folder, registers them with a player, and plays by
 * registered id. `SilentSoundPlayer` records registrations and plays, and can refuse registration.
 * The tests check that missing files are recreated while existing ones are kept, that disabled or
 * quiet kits do nothing, that refusals are retried, that an unwritable folder or a full disk
 * leaves no torn files, and that the folders are private.
 */
#include "Base/SoundKit.h"
#include "Platform/QtSoundPlayer.h"
#include "Platform/SilentSoundPlayer.h"

#include "SmallTmpfs.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sys/stat.h>

namespace fs = std::filesystem;
using corvel::test::TempDir;
using Cue = SoundKit::Cue;

namespace {

// Reads the whole file as bytes; a missing file yields an empty string.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Assembles from byte 3 down to byte 0, so the byte at `at` is least significant; for example 2C
// 00 00 00 gives 44.
std::uint32_t le32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint16_t le16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

struct CueRow {
    Cue cue;
    const char* raw;
    std::size_t samples;
};

// The buffer lengths in samples, seconds x 44100 truncated.
constexpr CueRow cueRows[] = {
    {Cue::tap, "tap", 1543},          {Cue::on, "on", 7056},          {Cue::off, "off", 7056},
    {Cue::open, "open", 5292},        {Cue::close, "close", 4410},    {Cue::page, "page", 2205},
    {Cue::success, "success", 30869}, {Cue::unlock, "unlock", 19845}, {Cue::listen, "listen", 17640},
    {Cue::heard, "heard", 13230},
};

// `folder` does not exist until a kit prepares it.
class SoundKitTest : public ::testing::Test {
protected:
    TempDir support;
    fs::path folder = support / "sounds-v1";

    // The raw pointer is taken before ownership moves into the kit, and it stays valid while the
    // kit lives.
    std::pair<std::unique_ptr<SoundKit>, SilentSoundPlayer*> makeKit()
    {
        auto player = std::make_unique<SilentSoundPlayer>();
        SilentSoundPlayer* raw = player.get();
        return {std::make_unique<SoundKit>(folder, std::move(player)), raw};
    }
};

} // namespace

TEST(SoundSynthesisTest, CueNamesAndLengths)
{
    // The table must list the cues in the same order as `allCues`.
    ASSERT_EQ(std::size(cueRows), SoundKit::allCues.size());
    for (std::size_t i = 0; i < std::size(cueRows); ++i) {
        const CueRow& row = cueRows[i];
        EXPECT_EQ(SoundKit::allCues[i], row.cue) << row.raw;
        EXPECT_EQ(SoundKit::rawValue(row.cue), row.raw);
        EXPECT_EQ(SoundKit::cueFromRaw(row.raw), row.cue);
        EXPECT_EQ(SoundSynthesis::samples(row.cue).size(), row.samples) << row.raw;
    }
    // Cue names are case-sensitive, and an empty name is rejected.
    EXPECT_FALSE(SoundKit::cueFromRaw("Tap").has_value());
    EXPECT_FALSE(SoundKit::cueFromRaw("").has_value());
    // 0.045 × 44100 = 1984.5, truncated to 1984. The double nearest 0.35 lies just below 0.35, so
    // 15435 truncates to 15434.
    EXPECT_EQ(SoundSynthesis::sampleCount(0.045), 1984u);
    EXPECT_EQ(SoundSynthesis::sampleCount(0.35), 15434u);
    EXPECT_EQ(SoundSynthesis::sampleCount(0.7), 30869u) << "0.7 x 44100 lies just under 30870";
}

TEST(SoundSynthesisTest, SamplesAreAudibleAndStayInRange)
{
    for (const CueRow& row : cueRows) {
        const auto samples = SoundSynthesis::samples(row.cue);
        double peak = 0;
        for (double s : samples)
            peak = std::max(peak, std::abs(s));
        // Peaks stay below 0.9, so no cue reaches the clamp in `pcm16`.
        EXPECT_GT(peak, 0.05) << row.raw;
        EXPECT_LT(peak, 0.9) << row.raw;
        // Every cue starts from sin(0) at t = 0.
        EXPECT_EQ(samples.front(), 0.0) << row.raw << " starts from silence";
    }
}

namespace {

// Reference values written straight from the cue descriptions.
double note(double f, double length, double amplitude, std::size_t k)
{
    const double t = static_cast<double>(k) / 44100.0;
    const double twoPi = 2 * std::numbers::pi;
    return amplitude *
           (std::sin(twoPi * f * t) + 0.32 * std::sin(twoPi * 2 * f * t) +
            0.12 * std::sin(twoPi * 3.01 * f * t)) *
           std::min(t / 0.004, 1.0) * std::exp(-t / (0.28 * length));
}

} // namespace

TEST(SoundSynthesisTest, CuesFollowTheirDescriptions)
{
    const auto page = SoundSynthesis::samples(Cue::page);
    // Sample 44 is about 1 ms in, still inside the attack; sample 441 is 10 ms in.
    EXPECT_NEAR(page[44], note(2093, 0.05, 0.12, 44), 1e-12) << "inside the 4 ms attack";
    EXPECT_NEAR(page[441], note(2093, 0.05, 0.12, 441), 1e-12) << "decaying";

    // on: the second note starts at sample 1984 (0.045 s) and is summed with the first.
    const auto on = SoundSynthesis::samples(Cue::on);
    // Sample 1000 comes before 1984, so only the first note sounds.
    EXPECT_NEAR(on[1000], note(1046.5, 0.09, 0.22, 1000), 1e-12);
    EXPECT_NEAR(on[3000], note(1046.5, 0.09, 0.22, 3000) + note(1568, 0.11, 0.20, 3000 - 1984), 1e-12);
    // The first note lasts 0.09 s, or 3969 samples, so by 5000 only the second note remains.
    EXPECT_NEAR(on[5000], note(1568, 0.11, 0.20, 5000 - 1984), 1e-12) << "the first note has ended";

    // open: a sweep over the whole 0.12 s; at its middle the envelope is 1.
    const auto open = SoundSynthesis::samples(Cue::open);
    // Sample 2646 is 0.06 s, half of the 5292-sample cue, so the frequency term is 420 + 1400 ×
    // 0.5 Hz.
    EXPECT_NEAR(open[2646], 0.16 * std::sin(2 * std::numbers::pi * (420 + 1400 * 0.5) * 0.06), 1e-12);

    const auto tap = SoundSynthesis::samples(Cue::tap);
    const double t = 100.0 / 44100.0;
    // Tap is a chirp falling from 1900 Hz, with a 6 ms exponential decay.
    EXPECT_NEAR(tap[100],
                0.42 * std::sin(2 * std::numbers::pi * (1900 - 9000 * t) * t) * std::exp(-t / 0.006), 1e-12);
}

TEST(SoundSynthesisTest, PcmConversion)
{
    struct Row {
        double in;
        std::int16_t out;
    };
    // The scale is 32767 with truncation toward zero, so 0.5 gives 16383. Values beyond ±1 clamp
    // to ±32767, never -32768. Tiny values truncate to 0, and NaN gives 0.
    const Row rows[] = {{1.0, 32767},   {-1.0, -32767}, {0.5, 16383}, {-0.5, -16383}, {2.5, 32767},
                        {-3.0, -32767}, {0.0, 0},       {1e-6, 0},    {-1e-6, 0},     {NAN, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(SoundSynthesis::pcm16(row.in), row.out) << row.in;
}

TEST(SoundSynthesisTest, WavLayout)
{
    const std::vector<double> samples{0.0, 1.0, -1.0, 0.5};
    const QByteArray bytes = SoundSynthesis::wav(samples);
    const std::string b = bytes.toStdString();
    // A 44-byte header followed by 4 samples of 2 bytes each.
    ASSERT_EQ(b.size(), 44u + 8u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    // The RIFF size counts everything after its own field: 36 header bytes plus the data.
    EXPECT_EQ(le32(b, 4), 36u + 8u);
    EXPECT_EQ(b.substr(8, 4), "WAVE");
    EXPECT_EQ(b.substr(12, 4), "fmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    // Format 1 (PCM) and 1 channel; the byte rate 88200 is 44100 × 2, the block is 2 bytes, and
    // there are 16 bits per sample.
    EXPECT_EQ(le16(b, 20), 1u);
    EXPECT_EQ(le16(b, 22), 1u);
    EXPECT_EQ(le32(b, 24), 44100u);
    EXPECT_EQ(le32(b, 28), 88200u);
    EXPECT_EQ(le16(b, 32), 2u);
    EXPECT_EQ(le16(b, 34), 16u);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(le32(b, 40), 8u);
    EXPECT_EQ(le16(b, 44), 0u);
    EXPECT_EQ(le16(b, 46), 32767u);
    EXPECT_EQ(static_cast<std::int16_t>(le16(b, 48)), -32767);
    EXPECT_EQ(le16(b, 50), 16383u);
}

TEST_F(SoundKitTest, FirstPlayWritesEveryCueFile)
{
    auto [kit, player] = makeKit();
    EXPECT_FALSE(fs::exists(folder)) << "nothing is prepared before the first play";
    kit->play(Cue::open);
    // `play` returns before the files are written; `flush` waits for the writes.
    EXPECT_FALSE(kit->isPrepared()) << "the files are written off the GUI thread";
    kit->flush();
    ASSERT_TRUE(kit->isPrepared());
    for (const CueRow& row : cueRows) {
        const fs::path file = folder / (std::string(row.raw) + ".wav");
        const std::string bytes = readFile(file);
        ASSERT_EQ(bytes.size(), 44 + 2 * row.samples) << row.raw;
        EXPECT_EQ(le32(bytes, 4), 36 + 2 * row.samples) << row.raw;
        EXPECT_EQ(le32(bytes, 40), 2 * row.samples) << row.raw;
        EXPECT_EQ(bytes, SoundSynthesis::wav(SoundSynthesis::samples(row.cue)).toStdString()) << row.raw;
    }
    // Tap has 1543 samples, so 3086 data bytes and a RIFF size of 3086 + 36 = 3122.
    EXPECT_EQ(le32(readFile(folder / "tap.wav"), 40), 3086u);
    EXPECT_EQ(le32(readFile(folder / "tap.wav"), 4), 3122u);
    // All ten cues are registered on the first prepare, but only the requested one is played.
    EXPECT_EQ(player->added().size(), 10u);
    ASSERT_EQ(player->played().size(), 1u);
    EXPECT_EQ(player->played().front(), folder / "open.wav");

    kit->play(Cue::tap);
    // No cue is re-registered on later plays.
    EXPECT_EQ(player->addAttempts(), 10) << "later plays use the registered ids";
    ASSERT_EQ(player->played().size(), 2u);
    EXPECT_EQ(player->played().back(), folder / "tap.wav");
}

TEST_F(SoundKitTest, MissingFileIsRecreatedAndOthersKeptAsTheyAre)
{
    {
        auto [kit, player] = makeKit();
        kit->prepare();
    }
    const std::string pageBytes = readFile(folder / "page.wav");
    fs::remove(folder / "page.wav");
    std::ofstream(folder / "heard.wav", std::ios::binary | std::ios::trunc) << "damaged";

    auto [kit, player] = makeKit(); // a new run
    kit->play(Cue::tap);
    kit->flush();
    EXPECT_EQ(readFile(folder / "page.wav"), pageBytes);
    // Existing files are not checked against their expected bytes.
    EXPECT_EQ(readFile(folder / "heard.wav"), "damaged") << "an existing file is never rewritten";
    EXPECT_EQ(player->added().size(), 10u) << "the damaged file is still registered";
}

TEST_F(SoundKitTest, DisabledOrQuietPlaysNothingAndPreparesNothing)
{
    // The pairs cover disabled, quiet, and both; only enabled and not quiet would play.
    for (const auto& [enabled, quiet] :
         {std::pair{false, false}, std::pair{true, true}, std::pair{false, true}}) {
        auto [kit, player] = makeKit();
        kit->setEnabled(enabled);
        kit->setQuiet(quiet);
        kit->play(Cue::success);
        EXPECT_FALSE(fs::exists(folder)) << enabled << quiet;
        EXPECT_EQ(player->addAttempts(), 0);
        EXPECT_TRUE(player->played().empty());
    }
}

TEST_F(SoundKitTest, NothingRegisteredMeansTheNextPlayTriesAgain)
{
    auto [kit, player] = makeKit();
    // A refusing player rejects every registration, leaving the kit unprepared.
    player->setRefusing(true);
    kit->play(Cue::on);
    kit->flush();
    EXPECT_FALSE(kit->isPrepared());
    EXPECT_TRUE(fs::exists(folder / "on.wav")) << "files are written even without a player";
    EXPECT_EQ(player->addAttempts(), 10);

    player->setRefusing(false);
    kit->play(Cue::off);
    kit->flush();
    EXPECT_TRUE(kit->isPrepared());
    // The next play retries all ten registrations, bringing attempts to 20.
    EXPECT_EQ(player->addAttempts(), 20);
    ASSERT_EQ(player->played().size(), 1u);
    EXPECT_EQ(player->played().front(), folder / "off.wav");
}

TEST_F(SoundKitTest, UnwritableFolderLeavesCuesSilent)
{
    // A regular file at the folder's parent path prevents the folder from being created.
    std::ofstream(support / "blocker") << "a file where the folder should be";
    auto player = std::make_unique<SilentSoundPlayer>();
    SilentSoundPlayer* raw = player.get();
    SoundKit kit(support / "blocker" / "sounds-v1", std::move(player));
    kit.play(Cue::tap);
    kit.flush();
    EXPECT_FALSE(kit.isPrepared());
    EXPECT_TRUE(raw->played().empty());
}

TEST_F(SoundKitTest, QtPlayerWithoutUsableFileOrDeviceStaysSilent)
{
    QtSoundPlayer player;
    // A missing file is not registered, and playing the unregistered ids 0 and 42 must be
    // harmless.
    EXPECT_FALSE(player.add(support / "missing.wav").has_value());
    player.play(0);
    player.play(42);

    // Whether a file registers depends on the machine's audio output; either
    // way playing must not fail.
    auto [kit, silent] = makeKit();
    kit->prepare();
    kit->flush();
    if (const auto id = player.add(folder / "tap.wav"))
        player.play(*id);
}

TEST_F(SoundKitTest, FullDiskLeavesNoTornCueBehind)
{
    corvel::test::SmallTmpfs disk;
    // The small disk may not be mountable in this environment, so the test is skipped then.
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const fs::path cues = disk.path() / "sounds-v1";
    fs::create_directory(cues);
    ASSERT_TRUE(disk.fill());
    {
        SoundKit kit(cues, std::make_unique<SilentSoundPlayer>());
        kit.prepare();
    }
    for (const CueRow& row : cueRows)
        EXPECT_FALSE(fs::exists(cues / (std::string(row.raw) + ".wav"))) << row.raw << " was left torn";
    // Neither partial cue files nor temporary files remain.
    EXPECT_TRUE(fs::is_empty(cues)) << "no temporary file is left";

    // Once space is freed, a new kit writes every cue byte for byte.
    disk.empty();
    SoundKit kit(cues, std::make_unique<SilentSoundPlayer>());
    kit.prepare();
    kit.flush();
    for (const CueRow& row : cueRows)
        EXPECT_EQ(readFile(cues / (std::string(row.raw) + ".wav")),
                  SoundSynthesis::wav(SoundSynthesis::samples(row.cue)).toStdString())
            << row.raw;
}

TEST_F(SoundKitTest, FolderIsPrivate)
{
    const fs::path cues = support / "data" / "sounds-v1";
    SoundKit kit(cues, std::make_unique<SilentSoundPlayer>());
    kit.prepare();
    kit.flush();
    // Both the cue folder and the parent it created get mode 0700.
    for (const fs::path& folder : {cues, cues.parent_path()}) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0) << folder;
        EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
    }
}
