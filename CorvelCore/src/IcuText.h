#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

// UTF-8 to ICU and back, for the core's ICU-based rules; invalid bytes become U+FFFD.
namespace corvel::IcuText {

inline icu::UnicodeString toUnicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string toUtf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace corvel::IcuText
