#pragma once

#include "IcuText.h"

// Small text helpers shared by the command, calculator and voice parsers.

#include <unicode/unistr.h>

#include <array>
#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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
    if (from.empty())
        return std::basic_string<char, Traits>(text);
    // Built by appending in one pass: editing in place would move the rest of the
    // text at every match, and the text may be a whole pasted document.
    std::basic_string<char, Traits> out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != text.npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

// Whether `wanted` occurs in `text` as one contiguous run of elements (an empty run always
// does). Knuth-Morris-Pratt: at most 2·(|text| + |wanted|) comparisons, where a plain
// search may compare |text|·|wanted| times on a long name. The comparison is a parameter
// so that a test can count it.
template <class Sequence, class Equal = std::equal_to<>>
bool contains(const Sequence& text, const Sequence& wanted, Equal equal = {})
{
    if (wanted.empty())
        return true;
    // fallback[i]: the length of the longest proper prefix of wanted[0..i] that also ends
    // it, where a partial match resumes after a mismatch. A typed query is short: its
    // table stays on the stack, as callers search many names for it.
    std::array<std::size_t, 64> shortTable;
    std::vector<std::size_t> longTable;
    if (wanted.size() > shortTable.size())
        longTable.resize(wanted.size());
    std::size_t* const fallback = longTable.empty() ? shortTable.data() : longTable.data();
    // Each entry is written before it is read, the first here.
    fallback[0] = 0;
    const auto extend = [&](const auto& element, std::size_t matched) {
        // Each pass compares once; a mismatch shortens the match, which only ever grew
        // by one per element, so the comparisons stay linear.
        for (;;) {
            if (equal(element, wanted[matched]))
                return matched + 1;
            if (matched == 0)
                return matched;
            matched = fallback[matched - 1];
        }
    };
    for (std::size_t i = 1, matched = 0; i < wanted.size(); ++i) {
        matched = extend(wanted[i], matched);
        fallback[i] = matched;
    }
    for (std::size_t i = 0, matched = 0; i < text.size(); ++i) {
        matched = extend(text[i], matched);
        if (matched == wanted.size())
            return true;
    }
    return false;
}

using IcuText::toUnicode;
using IcuText::toUtf8;

} // namespace corvel::CommandText
