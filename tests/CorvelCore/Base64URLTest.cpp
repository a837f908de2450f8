/*
 * Tests Base64url encoding and decoding, and the PKCE helpers that build on them. Encoding gives
 * unpadded URL-safe text. Decoding accepts both the URL-safe and the standard alphabet, with or
 * without padding. It returns nullopt for impossible lengths, misplaced or excess padding, and
 * characters outside both alphabets. The PKCE tests check the challenge against the published
 * example, and check that generated tokens have fixed lengths and use only URL-safe characters.
 */
#include <CorvelCore/Base64URL.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvel;

TEST(Base64URL, EncodeAndDecode)
{
    // 0xFB 0xFF is 11111011 11111111. Split into 6-bit groups this is 111110 (62, '-'), 111111
    // (63, '_') and 1111 padded to 111100 (60, '8'). No '=' follows because encoding is unpadded.
    EXPECT_EQ(Base64URL::encode(Bytes{0xFB, 0xFF}), "-_8");
    EXPECT_EQ(Base64URL::decode("-_8"), (Bytes{0xFB, 0xFF}));
    EXPECT_EQ(Base64URL::decode(""), Bytes{});
    // Five characters leave one character over a whole group of four, and one character holds only
    // 6 bits, less than a byte.
    EXPECT_EQ(Base64URL::decode("abcde"), std::nullopt) << "length 1 modulo 4";

    // Decoding maps the URL-safe characters onto the standard alphabet and
    // pads, so both spellings of the same bytes read alike.
    const std::pair<const char*, std::optional<Bytes>> readings[] = {
        {"-_8=", Bytes{0xFB, 0xFF}},
        {"+/8", Bytes{0xFB, 0xFF}},
        {"+/8=", Bytes{0xFB, 0xFF}},
        {"Zg==", Bytes{'f'}},
        {"Zg=", Bytes{'f'}},
        {"Zm9v", Bytes{'f', 'o', 'o'}},
        {"Z===", std::nullopt},
        {"Zg==Zg==", std::nullopt},
        {"Z=g=", std::nullopt},
        {"ab c", std::nullopt},
        {"ab.c", std::nullopt},
    };
    for (const auto& [text, bytes] : readings)
        EXPECT_EQ(Base64URL::decode(text), bytes) << text;

    // RFC 4648 test vectors, unpadded.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(Base64URL::encode(std::string_view(plain)), coded);
        // Each vector must survive a round trip: decoding the unpadded encoding gives back the
        // plain text.
        const auto back = Base64URL::decode(coded);
        ASSERT_TRUE(back) << coded;
        EXPECT_EQ(std::string(back->begin(), back->end()), plain);
    }
}

TEST(PKCE, ChallengeMatchesRfc7636AppendixB)
{
    // The appendix's verifier is the Base64url form of these 32 octets.
    const Bytes octets{116, 24,  223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186,
                       22,  212, 37,  77,  105, 214, 191, 240, 91, 88, 5,  88,  83,  132, 141, 121};
    const std::string verifier = Base64URL::encode(octets);
    EXPECT_EQ(verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ(PKCE::challenge(verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PKCE, RandomTokens)
{
    const std::string v1 = PKCE::makeVerifier();
    const std::string v2 = PKCE::makeVerifier();
    // 43 characters is the unpadded length of 32 bytes (256 bits / 6 rounded up), and 22 is the
    // length of 16 bytes. Two equal draws would show a fixed value.
    EXPECT_EQ(v1.size(), 43u);
    EXPECT_NE(v1, v2);
    EXPECT_TRUE(std::all_of(v1.begin(), v1.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    }));
    EXPECT_EQ(PKCE::makeState().size(), 22u);
}
