// The library's cycle without a bus: line text, the write rule, artwork and
// the choice of player.
extern "C" {
#include "np_artwork.h"
#include "np_cycle.h"
#include "np_text.h"
}

#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using nlohmann::json;

std::string str(const np_buf& b)
{
    return b.data ? std::string(b.data, b.len) : std::string();
}

char* dup(const char* s)
{
    return s ? strdup(s) : nullptr;
}

// A player as the bus would give it; owns its strings.
struct Player {
    np_player p{};
    Player(const char* name, int status, const char* title)
    {
        p.name = dup(name);
        p.status = status;
        p.title = dup(title);
        p.pid = 42;
    }
    ~Player() { np_player_free(&p); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    void art(const std::string& url)
    {
        free(p.art_url);
        p.art_url = dup(url.c_str());
    }
};

struct Session {
    np_session s{};
    ~Session() { np_session_free(&s); }
    // The line when the cycle writes one, else "".
    std::string cycle(const np_player* p, double now = 0)
    {
        return np_session_cycle(&s, p, now) ? str(s.line) : std::string();
    }
};

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(NowPlayingText, JsonStrings)
{
    struct Row {
        const char* name;
        const char* in;
        const char* out;
    } rows[] = {
        {"plain", "Weightless", R"("Weightless")"},
        {"line feed stays inside the line", "a\nb", R"("a\nb")"},
        {"quotes and backslashes", "say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
        {"other control characters", "a\x01\tb\r", R"("a\u0001\tb\r")"},
        {"UTF-8 passes as it is", "Sigur R\xc3\xb3s", "\"Sigur R\xc3\xb3s\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        np_buf b{};
        ASSERT_TRUE(np_json_string(&b, row.in));
        EXPECT_EQ(str(b), row.out);
        EXPECT_EQ(json::parse(str(b)).get<std::string>(), row.in);
        np_buf_free(&b);
    }
}

TEST(NowPlayingText, NumbersAreShortAndFinite)
{
    const std::pair<double, const char*> rows[] = {{12.5, "12.5"}, {0.1, "0.1"}, {200, "200"}, {-3, "-3"}};
    for (const auto& [value, text] : rows) {
        np_buf b{};
        ASSERT_TRUE(np_json_number(&b, value));
        EXPECT_EQ(str(b), text);
        np_buf_free(&b);
    }
    np_buf b{};
    EXPECT_FALSE(np_json_number(&b, NAN));
    EXPECT_FALSE(np_json_number(&b, INFINITY));
    EXPECT_EQ(b.len, 0u);
}

TEST(NowPlayingText, Base64BothWays)
{
    const std::pair<std::string, std::string> rows[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\x00", 2), "/wA="}};
    for (const auto& [bytes, text] : rows) {
        np_buf e{}, d{};
        ASSERT_TRUE(np_base64(&e, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        EXPECT_EQ(str(e), text);
        ASSERT_EQ(np_base64_decode(&d, text.data(), text.size()), 0);
        EXPECT_EQ(str(d), bytes);
        np_buf_free(&e);
        np_buf_free(&d);
    }
    for (const char* bad : {"Zm9", "Zm9v!A==", "=m9v"}) {
        np_buf d{};
        EXPECT_EQ(np_base64_decode(&d, bad, strlen(bad)), -1) << bad;
        np_buf_free(&d);
    }
}

TEST(NowPlayingArtwork, AddressesItReads)
{
    corvel::test::TempDir dir;
    writeFile(dir.path() / "my cover.png", "PNGBYTES");
    writeFile(dir.path() / "big.png", std::string(100, 'x'));
    const std::string folder = dir.path().string();
    struct Row {
        const char* name;
        std::string url;
        std::string bytes; // empty: none
    } rows[] = {
        {"file, percent-encoded", "file://" + folder + "/my%20cover.png", "PNGBYTES"},
        {"file on localhost", "file://localhost" + folder + "/my%20cover.png", "PNGBYTES"},
        {"data, Base64", "data:image/png;base64,UE5HQllURVM=", "PNGBYTES"},
        {"data, percent-encoded", "data:,a%2Cb", "a,b"},
        {"no network fetches", "https://example.invalid/cover.png", ""},
        {"missing file", "file://" + folder + "/gone.png", ""},
        {"a folder is no image", "file://" + folder, ""},
        {"larger than the limit", "file://" + folder + "/big.png", ""},
        {"bad Base64", "data:image/png;base64,@@@@", ""},
        {"relative path", "file://cover.png", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        np_buf out{};
        EXPECT_EQ(np_artwork_load(row.url.c_str(), &out, 64) == 1, !row.bytes.empty());
        EXPECT_EQ(str(out), row.bytes);
        np_buf_free(&out);
    }
}

TEST(NowPlayingCycle, NothingPlayingWritesOnceThenOnlyChanges)
{
    Session s;
    EXPECT_EQ(s.cycle(nullptr), R"({"playing":false,"pid":0})");
    EXPECT_EQ(s.cycle(nullptr), "");
    Player paused("org.mpris.MediaPlayer2.a", NP_PAUSED, "Song");
    EXPECT_EQ(s.cycle(&paused.p), R"({"playing":false,"pid":42,"title":"Song"})");
    EXPECT_EQ(s.cycle(&paused.p), "");
}

TEST(NowPlayingCycle, PlayingWritesEveryCycleWithTheElapsedTimeBroughtUpToNow)
{
    Session s;
    Player p("org.mpris.MediaPlayer2.a", NP_PLAYING, "Song");
    p.p.has_position = 1;
    p.p.position = 10;
    p.p.read_at = 100;
    p.p.has_rate = 1;
    p.p.rate = 2;
    p.p.has_duration = 1;
    p.p.duration = 200;
    const json first = json::parse(s.cycle(&p.p, 100.25));
    EXPECT_EQ(first["elapsed"], 10.5);
    EXPECT_EQ(first["duration"], 200);
    EXPECT_EQ(first["playing"], true);
    p.p.position = 12;
    EXPECT_EQ(json::parse(s.cycle(&p.p, 100))["elapsed"], 12) << "a line every cycle while playing";

    // Without a rate (or rate 0) the position is taken as read.
    p.p.rate = 0;
    EXPECT_EQ(json::parse(s.cycle(&p.p, 105))["elapsed"], 12);
    p.p.has_rate = 0;
    EXPECT_EQ(json::parse(s.cycle(&p.p, 105))["elapsed"], 12);
}

TEST(NowPlayingCycle, PausedChangesOutsideTheSignatureWriteNothing)
{
    Session s;
    Player p("org.mpris.MediaPlayer2.a", NP_PAUSED, "Song");
    p.p.has_position = 1;
    p.p.position = 3;
    EXPECT_NE(s.cycle(&p.p), "");
    p.p.position = 9;
    p.p.album = dup("Another album");
    EXPECT_EQ(s.cycle(&p.p), "");
    free(p.p.artist);
    p.p.artist = dup("Someone");
    EXPECT_NE(s.cycle(&p.p), "") << "the artist is part of the signature";
}

TEST(NowPlayingCycle, NonFiniteNumbersAreLeftOutNotTheLine)
{
    Session s;
    Player p("org.mpris.MediaPlayer2.a", NP_PLAYING, "Song");
    p.p.has_position = 1;
    p.p.position = NAN;
    p.p.has_duration = 1;
    p.p.duration = INFINITY;
    const json line = json::parse(s.cycle(&p.p));
    EXPECT_EQ(line["title"], "Song");
    EXPECT_FALSE(line.contains("elapsed"));
    EXPECT_FALSE(line.contains("duration"));
}

TEST(NowPlayingCycle, ArtworkIsToldApartByItsBytesAndSentAgainForANewTrack)
{
    corvel::test::TempDir dir;
    const auto a = dir.path() / "a.png";
    const auto b = dir.path() / "b.png";
    writeFile(a, "AAAA");
    writeFile(b, "BBBB"); // the same length as a
    Session s;
    Player p("org.mpris.MediaPlayer2.a", NP_PAUSED, "One");
    p.art("file://" + a.string());

    json line = json::parse(s.cycle(&p.p));
    EXPECT_EQ(line["artwork"], "QUFBQQ==");
    EXPECT_EQ(s.cycle(&p.p), "") << "sent once, not with every line";

    // Same length, other bytes: new artwork.
    p.art("file://" + b.string());
    line = json::parse(s.cycle(&p.p));
    EXPECT_EQ(line["artwork"], "QkJCQg==");

    // A new track with the same cover gets it again: the reader dropped its
    // artwork with the old title.
    free(p.p.title);
    p.p.title = dup("Two");
    line = json::parse(s.cycle(&p.p));
    EXPECT_EQ(line["title"], "Two");
    EXPECT_EQ(line["artwork"], "QkJCQg==");

    // Artwork that goes and comes back for the same track is not sent again.
    free(p.p.art_url);
    p.p.art_url = nullptr;
    EXPECT_NE(s.cycle(&p.p), "") << "the artwork's absence changes the signature";
    p.art("file://" + b.string());
    line = json::parse(s.cycle(&p.p));
    EXPECT_FALSE(line.contains("artwork"));

    // The file rewritten in place with other bytes is new artwork.
    writeFile(b, "CCCCCC");
    line = json::parse(s.cycle(&p.p));
    EXPECT_EQ(line["artwork"], "Q0NDQ0ND");
}

TEST(NowPlayingChoice, PlayingFirstElseMostRecentlyActive)
{
    np_tracker t{};
    np_player players[2]{};
    players[0].name = dup("org.mpris.MediaPlayer2.a");
    players[1].name = dup("org.mpris.MediaPlayer2.b");
    const auto step = [&](int a, int b) {
        players[0].status = a;
        players[1].status = b;
        np_tracker_update(&t, players, 2);
        return np_choose(&t, players, 2);
    };
    EXPECT_EQ(step(NP_PAUSED, NP_PLAYING), 1) << "the one that plays";
    EXPECT_EQ(step(NP_PAUSED, NP_PAUSED), 1) << "none plays: the one active last";
    EXPECT_EQ(step(NP_PLAYING, NP_PAUSED), 0);
    EXPECT_EQ(step(NP_PAUSED, NP_PAUSED), 0);
    EXPECT_EQ(step(NP_PLAYING, NP_PAUSED), 0);
    EXPECT_EQ(step(NP_PLAYING, NP_PLAYING), 1) << "both play: the one that started last";
    EXPECT_EQ(step(NP_PLAYING, NP_PLAYING), 1);
    EXPECT_EQ(step(NP_STOPPED, NP_STOPPED), -1) << "stopped players are never chosen";
    EXPECT_EQ(np_choose(nullptr, players, 0), -1);

    // A player that leaves is forgotten.
    np_tracker_update(&t, players, 1);
    EXPECT_EQ(t.n, 1u);
    np_tracker_free(&t);
    np_player_free(&players[0]);
    np_player_free(&players[1]);
}

} // namespace
