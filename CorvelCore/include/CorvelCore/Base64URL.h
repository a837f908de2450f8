#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

using Bytes = std::vector<std::uint8_t>;

// URL-safe Base64 without padding (RFC 4648, section 5).
namespace Base64URL {

std::string encode(const Bytes& bytes);
std::string encode(std::string_view bytes);
// Reads the URL-safe and the standard alphabet, padded or not; nothing for
// other characters, misplaced padding or a length of 1 modulo 4.
std::optional<Bytes> decode(std::string_view text);

} // namespace Base64URL

// Proof Key for Code Exchange (RFC 7636), S256.
namespace PKCE {

std::string challenge(std::string_view verifier);
std::string makeVerifier(); // 43 characters
std::string makeState();    // 22 characters

} // namespace PKCE
} // namespace corvel
