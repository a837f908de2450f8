#pragma once

#include <optional>
#include <string_view>

// How well a typed or spoken name matches a candidate name, ignoring case.
namespace corvel::Fuzzy {

// 1000 for an exact match; otherwise a tier (800 prefix, 600 word prefix, 500 initials,
// 400 substring, 200 in-order characters) less the candidate's length in characters,
// so it may be negative. 0 for an empty query, nothing when the query does not match.
std::optional<int> score(std::string_view query, std::string_view candidate);

} // namespace corvel::Fuzzy
