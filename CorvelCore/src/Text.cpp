/*
 * These functions work on UTF-8 text: they split it on white space, count and cut user-perceived
 * characters (grapheme clusters), fold or lower its case, cut it to a byte limit and take a path's
 * last component. Most of them take a byte-wise path when plainAscii holds. Otherwise they convert
 * to an ICU UnicodeString, work in UTF-16 indices, and convert back with toUtf8. The grapheme
 * functions share each thread's single break iterator, which is re-pointed at every text it is
 * given. When ICU cannot create that iterator, they count code points instead.
 */
#include "CorvelCore/Text.h"

#include "IcuText.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace corvel::Text {

namespace {

using IcuText::toUnicode;
using IcuText::toUtf8;

// Parsers ask for characters many times per line, so each thread keeps one
// iterator instead of creating one per call.
icu::BreakIterator* graphemes(const icu::UnicodeString& text)
{
    // The lambda runs once per thread, so a failed creation leaves that thread with null for good.
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            created.reset();
        return created;
    }();
    // setText also rewinds the iterator to offset 0, so each caller's first next() gives the end
    // of the first cluster.
    if (iterator)
        iterator->setText(text);
    return iterator.get();
}

// Plain ASCII without carriage returns: every byte is one character (only
// "\r\n" joins two ASCII bytes into one), and case and white space need no tables.
bool plainAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r')
            return false;
    }
    return true;
}

bool validUtf8(std::string_view text)
{
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c = 0;
        // U8_NEXT advances at past the sequence and sets c negative when the sequence is
        // ill-formed.
        U8_NEXT(text.data(), at, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> splitWhitespace(std::string_view text)
{
    if (plainAscii(text)) {
        std::vector<std::string> pieces;
        std::size_t start = std::string_view::npos;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            // '\t' through '\r' takes in tab, line feed, vertical tab and form feed. The pass at i
            // == size closes the last piece, so "a  b\t" gives "a" and "b".
            const bool space = i == text.size() || text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r');
            if (space && start != std::string_view::npos) {
                pieces.emplace_back(text.substr(start, i - start));
                start = std::string_view::npos;
            } else if (!space && start == std::string_view::npos) {
                start = i;
            }
        }
        return pieces;
    }
    const icu::UnicodeString u = toUnicode(text);
    std::vector<std::string> pieces;
    int32_t start = -1;
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        const int32_t next = u.moveIndex32(i, 1);
        if (u_isUWhiteSpace(c)) {
            if (start >= 0)
                pieces.push_back(toUtf8(icu::UnicodeString(u, start, i - start)));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
        i = next;
    }
    if (start >= 0)
        pieces.push_back(toUtf8(icu::UnicodeString(u, start)));
    return pieces;
}

std::size_t graphemeCount(std::string_view text)
{
    if (plainAscii(text))
        return text.size();
    const icu::UnicodeString u = toUnicode(text);
    icu::BreakIterator* it = graphemes(u);
    if (!it)
        return static_cast<std::size_t>(u.countChar32());
    std::size_t count = 0;
    // Each boundary ends one cluster: "e" followed by a combining acute is two code points but
    // counts as 1.
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next())
        ++count;
    return count;
}

std::string graphemePrefix(std::string_view text, std::size_t count)
{
    if (plainAscii(text))
        return std::string(text.substr(0, count));
    const icu::UnicodeString u = toUnicode(text);
    icu::BreakIterator* it = graphemes(u);
    if (!it)
        return toUtf8(icu::UnicodeString(u, 0, u.moveIndex32(0, static_cast<int32_t>(count))));
    int32_t end = 0;
    for (std::size_t taken = 0; taken < count; ++taken) {
        const int32_t p = it->next();
        // Running out of boundaries keeps the whole text rather than failing.
        if (p == icu::BreakIterator::DONE)
            break;
        end = p;
    }
    return toUtf8(icu::UnicodeString(u, 0, end));
}

std::string fold(std::string_view text)
{
    icu::UnicodeString u = toUnicode(text);
    // Folding may change the length (ß becomes "ss"), so offsets in the result do not map back to
    // the input.
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return toUtf8(u);
}

std::string lower(std::string_view text)
{
    if (plainAscii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    // Well-formed text is mapped as UTF-8, without a round trip through
    // UTF-16; invalid bytes are read as U+FFFD first.
    if (validUtf8(text)) {
        std::string out;
        out.reserve(text.size());
        icu::StringByteSink<std::string> sink(&out);
        UErrorCode status = U_ZERO_ERROR;
        // The empty locale name means root rules. If ICU reports failure, the code falls through
        // to the UTF-16 path below.
        icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                                  sink, nullptr, status);
        if (U_SUCCESS(status))
            return out;
    }
    icu::UnicodeString u = toUnicode(text);
    u.toLower(icu::Locale::getRoot());
    return toUtf8(u);
}

bool containsFolded(std::string_view haystack, std::string_view needle)
{
    // An empty needle is always found, because find returns 0.
    return fold(haystack).find(fold(needle)) != std::string::npos;
}

std::string utf8Prefix(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t end = maxBytes;
    // Back to the lead byte of the character the cut falls in (a sequence is
    // at most four bytes: stray continuation bytes beyond that are cut as they are).
    for (int step = 0; step < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++step)
        --end;
    return std::string(text.substr(0, end));
}

std::string lastPathComponent(std::string_view path)
{
    if (path.empty())
        return {};
    std::size_t end = path.size();
    // end stays above 1, so "///" trims to "/" and is kept as the root.
    while (end > 1 && path[end - 1] == '/')
        --end;
    const std::string_view trimmed = path.substr(0, end);
    if (trimmed == "/")
        return "/";
    const std::size_t slash = trimmed.rfind('/');
    // "a/b/" gives "b", and a path with no slash is returned whole.
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

} // namespace corvel::Text
