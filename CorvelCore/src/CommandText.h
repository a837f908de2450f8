#pragma once

#include "IcuText.h"

// Small text helpers shared by the command, calculator and voice parsers.

#include <unicode/unistr.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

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

using IcuText::toUnicode;
using IcuText::toUtf8;

} // namespace corvel::CommandText
