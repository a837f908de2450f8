#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Unicode-aware text helpers on ICU. All take and give UTF-8; invalid bytes
// are read as U+FFFD.
namespace corvel::Text {

// Pieces between runs of Unicode white space (spaces, tabs, line breaks, ...),
// empty pieces dropped.
std::vector<std::string> splitWhitespace(std::string_view text);

// User-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);

// The first `count` user-perceived characters.
std::string graphemePrefix(std::string_view text, std::size_t count);

// Case-insensitive containment by full Unicode case folding.
bool containsFolded(std::string_view haystack, std::string_view needle);

// Full case folding, for comparisons that ignore case.
std::string fold(std::string_view text);

// Lower case in the root locale.
std::string lower(std::string_view text);

// The longest start of `text` that takes at most `maxBytes` bytes and ends
// on a character boundary (a multi-byte UTF-8 sequence is never split).
std::string utf8Prefix(std::string_view text, std::size_t maxBytes);

// The last component of a file path: "/a/b/" gives "b", "/" gives "/", "" gives "".
std::string lastPathComponent(std::string_view path);

} // namespace corvel::Text
