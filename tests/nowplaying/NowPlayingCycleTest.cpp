// The library's cycle without a bus: line text, the write rule, artwork and
// the choice of player.
extern "C" {
#include "np_artwork.h"
#include "np_cycle.h"
#include "np_text.h"
}

#include "TempDir.h"

#include <gtest/gtest.h>
#include <malloc.h>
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

// Bytes that begin as a PNG file does, followed by `rest`.
std::string png(const std::string& rest)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + rest;
}

std::string base64(const std::string& bytes)
{
    np_buf b{};
    np_base64(&b, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::string text = str(b);
    np_buf_free(&b);
    return text;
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
    writeFile(dir.path() / "my cover.png", png("BYTES"));
    writeFile(dir.path() / "big.png", png(std::string(100, 'x')));
    writeFile(dir.path() / "id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n");
    writeFile(dir.path() / "cover.jpg", "\xff\xd8\xff\xe0JFIF");
    writeFile(dir.path() / "short", "\x89PNG");
    const std::string folder = dir.path().string();
    struct Row {
        const char* name;
        std::string url;
        std::string bytes; // empty: none
    } rows[] = {
        {"file, percent-encoded", "file://" + folder + "/my%20cover.png", png("BYTES")},
        {"file on localhost", "file://localhost" + folder + "/my%20cover.png", png("BYTES")},
        {"a JPEG file", "file://" + folder + "/cover.jpg", "\xff\xd8\xff\xe0JFIF"},
        // A player may name any file: one that does not begin as an image is never read.
        {"a private key is no image", "file://" + folder + "/id_ed25519", ""},
        {"a cut signature is no image", "file://" + folder + "/short", ""},
        {"a bad escape", "file://" + folder + "/my%2", ""},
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

TEST(NowPlayingArtwork, ImageSignatures)
{
    const struct Row {
        const char* name;
        std::string head;
        bool image;
    } rows[] = {
        {"PNG", png(""), true},
        {"JPEG", "\xff\xd8\xff", true},
        {"GIF 89a", "GIF89a", true},
        {"GIF 87a", "GIF87a", true},
        {"WebP", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), true},
        {"BMP", std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14), true},
        {"TIFF, little-endian", std::string("II*\0", 4), true},
        {"TIFF, big-endian", std::string("MM\0*", 4), true},
        {"AVIF", std::string("\0\0\0\x1c" "ftypavif", 12), true},
        {"HEIC", std::string("\0\0\0\x18" "ftypheic", 12), true},
        {"empty", "", false},
        {"a PNG signature cut short", "\x89PNG\r\n", false},
        {"a private key", "-----BEGIN OPENSSH PRIVATE KEY-----", false},
        {"plain text beginning with BM", "BMW service history", false},
        {"RIFF of another kind", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), false},
        {"an MP4 box", std::string("\0\0\0\x18" "ftypisom", 12), false},
        {"an ELF file", "\x7f" "ELF\x02\x01\x01", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(np_is_image(reinterpret_cast<const unsigned char*>(row.head.data()), row.head.size()) == 1,
                  row.image);
    }
}

// A file address with a bad escape once left its half-decoded path behind on
// every look, which a stream does once a second.
TEST(NowPlayingArtwork, ABadEscapeLeavesNothingBehind)
{
    const std::string url = "file:///" + std::string(8 * 1024, 'a') + "%zz";
    const auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd; // the heap's blocks and the mapped ones
    };
    np_art_identity id;
    np_buf bytes{};
    ASSERT_EQ(np_art_identity_of(url.c_str(), &id), 0);
    const size_t before = inUse();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(np_art_identity_of(url.c_str(), &id), 0);
        np_art_identity_free(&id);
        EXPECT_EQ(np_artwork_load(url.c_str(), &bytes, NP_ARTWORK_MAX), 0);
    }
    np_buf_free(&bytes);
    // 200 looks at an 8 KB path would hold over 3 MB; allow the allocator some slack.
    EXPECT_LT(inUse(), before + 1024 * 1024);
}

TEST(NowPlayingText, Utf8PrefixesEndOnACharacter)
{
    const struct Row {
        const char* name;
        std::string text;
        size_t max;
        size_t length;
    } rows[] = {
        {"shorter than the cap", "abc", 8, 3},
        {"as long as the cap", "abcd", 4, 4},
        {"ASCII cut", "abcdef", 4, 4},
        {"a two-byte character is not split", "ab\xc3\xb3", 3, 2},
        {"a two-byte character that fits", "ab\xc3\xb3z", 4, 4},
        {"a four-byte character is not split", "a\xf0\x9f\x8e\xb5", 4, 1},
        {"nothing fits", "\xf0\x9f\x8e\xb5", 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(np_utf8_prefix(row.text.c_str(), row.max), row.length);
        char* copy = np_strdup_capped(row.text.c_str(), row.max);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::string(copy), row.text.substr(0, row.length));
        free(copy);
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
    writeFile(a, png("AAAA"));
    writeFile(b, png("BBBB")); // the same length as a
    Session s;
    Player p("org.mpris.MediaPlayer2.a", NP_PAUSED, "One");
    p.art("file://" + a.string());

    json line = json::parse(s.cycle(&p.p));
    EXPECT_EQ(line["artwork"], base64(png("AAAA")));
    EXPECT_EQ(s.cycle(&p.p), "") << "sent once, not with every line";

    // Same length, other bytes: new artwork.
    p.art("file://" + b.string());
    line = json::parse(s.cycle(&p.p));
    EXPECT_EQ(line["artwork"], base64(png("BBBB")));

    // A new track with the same cover gets it again: the reader dropped its
    // artwork with the old title.
    free(p.p.title);
    p.p.title = dup("Two");
    line = json::parse(s.cycle(&p.p));
    EXPECT_EQ(line["title"], "Two");
    EXPECT_EQ(line["artwork"], base64(png("BBBB")));

    // Artwork that goes and comes back for the same track is not sent again.
    free(p.p.art_url);
    p.p.art_url = nullptr;
    EXPECT_NE(s.cycle(&p.p), "") << "the artwork's absence changes the signature";
    p.art("file://" + b.string());
    line = json::parse(s.cycle(&p.p));
    EXPECT_FALSE(line.contains("artwork"));

    // The file rewritten in place with other bytes is new artwork.
    writeFile(b, png("CCCCCC"));
    line = json::parse(s.cycle(&p.p));
    EXPECT_EQ(line["artwork"], base64(png("CCCCCC")));
}

// The library fetches nothing from the web: an https address goes to the app.
TEST(NowPlayingCycle, AWebArtworkAddressIsPassedOnNotFetched)
{
    const struct Row {
        const char* name;
        std::string url;
        bool passed;
    } rows[] = {
        {"https", "https://covers.example/a.jpg", true},
        {"plain http", "http://covers.example/a.jpg", false},
        {"a file", "file:///tmp/a.png", false},
        {"longer than an address may be", "https://covers.example/" + std::string(5000, 'a'), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Session s;
        Player p("org.mpris.MediaPlayer2.a", NP_PAUSED, "Song");
        p.art(row.url);
        const json line = json::parse(s.cycle(&p.p));
        EXPECT_FALSE(line.contains("artwork"));
        EXPECT_EQ(line.contains("artworkURL"), row.passed);
        if (row.passed) {
            EXPECT_EQ(line["artworkURL"], row.url);
        }
    }
    // A new address while paused writes a line.
    Session s;
    Player p("org.mpris.MediaPlayer2.a", NP_PAUSED, "Song");
    p.art("https://covers.example/a.jpg");
    EXPECT_NE(s.cycle(&p.p), "");
    EXPECT_EQ(s.cycle(&p.p), "");
    p.art("https://covers.example/b.jpg");
    EXPECT_EQ(json::parse(s.cycle(&p.p))["artworkURL"], "https://covers.example/b.jpg");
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
