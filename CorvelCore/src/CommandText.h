#pragma once

#include "IcuText.h"

// Small text helpers shared by the command, calculator and voice parsers.

#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace corvel::CommandText {

// A plain decimal: ASCII digits with at most one "." and at least one digit ("12",
// "1.5", ".5", "5."). Signs, exponents, "inf" and "nan" are not numbers here, and
// the reading ignores the process locale.
inline std::optional<double> readDecimal(std::string_view text)
{
    bool sawDigit = false;
    bool sawPoint = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            sawDigit = true;
        } else if (c == '.' && !sawPoint) {
            sawPoint = true;
        } else {
            return std::nullopt;
        }
    }
    if (!sawDigit)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

inline std::string_view trimSpacesAndTabs(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// `text` with each occurrence of `from` replaced by `to`, found left to right without
// overlap; a replacement is not searched again, so taking "ab" out of "aab" leaves "a".
// An empty `from` changes nothing. The character traits are a parameter so that a test
// can count the string work; callers use the default.
template <class Traits = std::char_traits<char>>
std::basic_string<char, Traits> replaceAll(std::type_identity_t<std::basic_string_view<char, Traits>> text,
                                           std::type_identity_t<std::basic_string_view<char, Traits>> from,
                                           std::type_identity_t<std::basic_string_view<char, Traits>> to)
{
    std::basic_string<char, Traits> out(text);
    if (from.empty())
        return out;
    for (std::size_t at = out.find(from); at != out.npos; at = out.find(from, at + to.size()))
        out.replace(at, from.size(), to);
    return out;
}

// Whether `part` occurs in `text` as one contiguous run of elements (an empty part always
// does). The comparison is a parameter so that a test can count it.
template <class Sequence, class Equal = std::equal_to<>>
bool contains(const Sequence& text, const Sequence& part, Equal equal = {})
{
    return part.empty() || std::search(text.begin(), text.end(), part.begin(), part.end(), equal) != text.end();
}

using IcuText::toUnicode;
using IcuText::toUtf8;

} // namespace corvel::CommandText
