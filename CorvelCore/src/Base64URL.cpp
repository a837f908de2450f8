/*
 * Encodes bytes as unpadded URL-safe Base64, and decodes both the URL-safe and the standard
 * alphabet, with or without padding. Random tokens come from OpenSSL's secure generator and are
 * encoded the same way. A PKCE verifier takes 32 random bytes and a state takes 16, while a
 * challenge is the encoded SHA-256 digest of the verifier.
 */
#include "CorvelCore/Base64URL.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

namespace corvel {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Accepts both alphabets: '-' and '+' are 62, '_' and '/' are 63, and -1 marks every other
// character, '=' included.
int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-' || c == '+')
        return 62;
    if (c == '_' || c == '/')
        return 63;
    return -1;
}

// Throws rather than return a weak token when RAND_bytes fails. A count of zero skips the call and
// gives an empty string.
std::string randomToken(std::size_t count)
{
    Bytes bytes(count);
    if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw std::runtime_error("the system's secure random generator failed");
    return Base64URL::encode(bytes);
}

} // namespace

namespace Base64URL {

std::string encode(std::string_view bytes)
{
    std::string out;
    // Four characters per three bytes, rounded up: 5 bytes reserve (20+2)/3 = 7, exactly the
    // unpadded length.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += alphabet[n >> 6 & 63];
        out += alphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One trailing byte gives two characters and two bytes give three; no '=' is written.
    if (rest == 1) {
        const std::uint32_t n = at(i) << 16;
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
    } else if (rest == 2) {
        const std::uint32_t n = at(i) << 16 | at(i + 1) << 8;
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += alphabet[n >> 6 & 63];
    }
    return out;
}

std::string encode(const Bytes& bytes)
{
    return encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<Bytes> decode(std::string_view text)
{
    // Both alphabets read the same ("-" is "+", "_" is "/"), and padding is
    // optional: the text is padded to whole quartets and then read as
    // standard Base64, where "=" may only close the last quartet.
    std::string padded(text);
    // Pads to whole quartets: 6 characters get 2 '='. A length of 4k+1 gets three, which the k < 2
    // check below rejects.
    padded.append((4 - padded.size() % 4) % 4, '=');
    // Empty text skips the loop and decodes to an empty byte vector.
    Bytes out;
    out.reserve(padded.size() / 4 * 3);
    for (std::size_t at = 0; at < padded.size(); at += 4) {
        const bool last = at + 4 == padded.size();
        int values[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = padded[at + k];
            if (c == '=') {
                if (!last || k < 2)
                    return std::nullopt;
                ++padding;
                values[k] = 0;
                continue;
            }
            if (padding > 0)
                return std::nullopt; // a character after the padding
            values[k] = valueOf(c);
            if (values[k] < 0)
                return std::nullopt;
        }
        const std::uint32_t n = static_cast<std::uint32_t>(values[0]) << 18 |
                                static_cast<std::uint32_t>(values[1]) << 12 |
                                static_cast<std::uint32_t>(values[2]) << 6 | static_cast<std::uint32_t>(values[3]);
        out.push_back(static_cast<std::uint8_t>(n >> 16 & 0xFF));
        // Each '=' drops one trailing byte: one '=' leaves two bytes from the quartet, two leave
        // one.
        if (padding < 2)
            out.push_back(static_cast<std::uint8_t>(n >> 8 & 0xFF));
        if (padding < 1)
            out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
    return out;
}

} // namespace Base64URL

namespace PKCE {

std::string challenge(std::string_view verifier)
{
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    // The 32-byte digest encodes to 43 characters.
    return Base64URL::encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// 32 random bytes encode to 43 characters, and 16 bytes to 22.
std::string makeVerifier() { return randomToken(32); }
std::string makeState() { return randomToken(16); }

} // namespace PKCE
} // namespace corvel
