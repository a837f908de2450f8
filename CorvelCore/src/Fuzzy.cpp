#include "CorvelCore/Fuzzy.h"

#include "CommandText.h"
#include "CorvelCore/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <vector>

namespace corvel::Fuzzy {

namespace {

// A prepared text is one block of 32-bit words, shared by the copies of a
// Prepared: its byte count, its character count, then (unless each byte is
// one character) where each character starts and where the text ends, then
// the lower-cased UTF-8 bytes. A long list of names (every file of a folder
// tree) costs one small allocation a name.
constexpr std::size_t sizeWord = 0;
constexpr std::size_t countWord = 1;
constexpr std::size_t headerWords = 2;

// Plain ASCII without carriage returns: every byte is one character there
// ("\r\n" is the one ASCII pair that makes one), and case needs no tables.
bool oneBytePerCharacter(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; });
}

// The palette scores every candidate on each keystroke, so each thread keeps one
// character iterator instead of creating one per call.
icu::BreakIterator* characterIterator()
{
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            created.reset();
        return created;
    }();
    return iterator.get();
}

// Whether each code point of `text` (valid UTF-8) is a character of its own.
// Code points that never join a neighbour into one user-perceived character
// (letters, ideographs, most symbols and emoji, whole Hangul syllables that
// no loose jamo follows) break everywhere; combining marks, joiners, flags'
// halves, loose jamo and controls are left to the break rules.
bool codePointsAreCharacters(std::string_view text)
{
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(text.data(), at, length, c);
        if (c < 0)
            return false;
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                return false;
            continue;
        }
        switch (u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
        case U_GCB_OTHER:
        case U_GCB_LV:
        case U_GCB_LVT:
            break;
        default:
            return false;
        }
    }
    return true;
}

// The byte offset of each character's start in `text` (valid UTF-8: it is
// always the output of lower-casing), and the text's length last.
void characterBounds(std::string_view text, std::vector<std::uint32_t>& bounds)
{
    bounds.clear();
    const auto length = static_cast<int32_t>(text.size());
    const auto byCodePoint = [&] {
        bounds.clear();
        for (int32_t at = 0; at < length;) {
            bounds.push_back(static_cast<std::uint32_t>(at));
            U8_FWD_1(text.data(), at, length);
        }
        bounds.push_back(static_cast<std::uint32_t>(length));
    };
    if (codePointsAreCharacters(text)) {
        byCodePoint();
        return;
    }
    icu::BreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    if (iterator)
        utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator && U_SUCCESS(status)) {
        // Indices over UTF-8 text are byte offsets. The iterator keeps pointing
        // into `text` afterwards, but is given a new text before every use.
        iterator->setText(&utext, status);
        if (U_SUCCESS(status)) {
            for (int32_t at = iterator->first(); at != icu::BreakIterator::DONE; at = iterator->next())
                bounds.push_back(static_cast<std::uint32_t>(at));
        }
    }
    utext_close(&utext);
    // Without the break rules: one character per code point.
    if (bounds.empty() || U_FAILURE(status))
        byCodePoint();
}

// A run of characters of a prepared text, compared character by character as
// byte strings (both sides are valid UTF-8 from the same lower-casing, so equal
// bytes are equal characters).
class Characters {
public:
    Characters(std::string_view text, const std::uint32_t* bounds, std::size_t count)
        : m_text(text), m_bounds(bounds), m_count(count)
    {}

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    bool ascii() const { return m_bounds == nullptr; }

    std::string_view operator[](std::size_t i) const
    {
        if (!m_bounds)
            return m_text.substr(i, 1);
        return m_text.substr(m_bounds[i], m_bounds[i + 1] - m_bounds[i]);
    }

    // The characters [first, end).
    Characters slice(std::size_t first, std::size_t end) const
    {
        if (!m_bounds)
            return {m_text.substr(first, end - first), nullptr, end - first};
        return {m_text, m_bounds + first, end - first};
    }

    // The bytes, when each is one character.
    std::string_view bytes() const { return m_text.substr(0, m_count); }

private:
    std::string_view m_text;
    const std::uint32_t* m_bounds;
    std::size_t m_count;
};

// A prepared block read back.
struct View {
    std::string_view text;
    Characters characters;
};

View view(const std::uint32_t* block)
{
    const std::size_t size = block[sizeWord];
    const std::size_t count = block[countWord];
    const bool bounded = count != size;
    const std::uint32_t* bounds = bounded ? block + headerWords : nullptr;
    const auto* bytes = reinterpret_cast<const char*>(block + headerWords + (bounded ? count + 1 : 0));
    const std::string_view text(bytes, size);
    return {text, Characters(text, bounds, count)};
}

bool beginsWith(const Characters& text, const Characters& prefix)
{
    if (prefix.size() > text.size())
        return false;
    if (text.ascii() && prefix.ascii())
        return text.bytes().starts_with(prefix.bytes());
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] != prefix[i])
            return false;
    }
    return true;
}

bool inOrder(const Characters& text, const Characters& wanted)
{
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size() && next < wanted.size(); ++i) {
        if (text[i] == wanted[next])
            ++next;
    }
    return next == wanted.size();
}

bool asciiAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The score's tiers when both texts are one byte a character, as most names
// and every typed query are: the same rules as below, read byte by byte.
std::optional<int> asciiScore(std::string_view text, std::string_view wanted)
{
    std::size_t at = 0;
    for (const char c : wanted) {
        at = text.find(c, at);
        if (at == std::string_view::npos)
            return std::nullopt;
        ++at;
    }
    const auto score = [&](int base) { return base - static_cast<int>(text.size()); };
    if (text.starts_with(wanted))
        return score(800);
    // Words are runs of letters and digits, so only such a query begins one.
    const bool wordQuery = std::all_of(wanted.begin(), wanted.end(), asciiAlphanumeric);
    std::size_t words = 0;
    std::size_t initials = 0; // how many of the first words begin with the query's characters in turn
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!asciiAlphanumeric(text[i]) || (i > 0 && asciiAlphanumeric(text[i - 1])))
            continue;
        if (wordQuery && text.compare(i, wanted.size(), wanted) == 0)
            return score(600);
        if (initials == words && words < wanted.size() && text[i] == wanted[words])
            ++initials;
        ++words;
    }
    if (words >= 2 && initials == wanted.size())
        return score(500);
    if (CommandText::contains(text, wanted))
        return score(400);
    return score(200);
}

// Letters and digits make words; a character counts by its first code point.
bool wordCharacter(std::string_view character)
{
    if (character.size() == 1)
        return asciiAlphanumeric(character.front());
    UChar32 first = 0;
    int32_t at = 0;
    U8_NEXT(character.data(), at, static_cast<int32_t>(character.size()), first);
    return u_isalnum(first);
}

// The maximal runs of word characters, as [first, end) character indices
// one after the other. Only candidates that have the query's characters in
// order get this far, so their words are found here rather than kept.
void readWords(const Characters& text, std::vector<std::uint32_t>& words)
{
    words.clear();
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool word = wordCharacter(text[i]);
        if (word != inWord)
            words.push_back(static_cast<std::uint32_t>(i));
        inWord = word;
    }
    if (inWord)
        words.push_back(static_cast<std::uint32_t>(text.size()));
}

} // namespace

Prepared::Prepared() = default;
Prepared::~Prepared() = default;
Prepared::Prepared(const Prepared&) = default;
Prepared& Prepared::operator=(const Prepared&) = default;
Prepared::Prepared(Prepared&&) noexcept = default;
Prepared& Prepared::operator=(Prepared&&) noexcept = default;

namespace {

// One block for `size` bytes of text and, when the character count differs,
// count + 1 bounds; the caller writes the text into `bytes`.
std::shared_ptr<std::uint32_t[]> allocate(std::size_t size, std::size_t count, char*& bytes)
{
    const std::size_t boundWords = count != size ? count + 1 : 0;
    auto block = std::make_shared_for_overwrite<std::uint32_t[]>(headerWords + boundWords + (size + 3) / 4);
    block[sizeWord] = static_cast<std::uint32_t>(size);
    block[countWord] = static_cast<std::uint32_t>(count);
    bytes = reinterpret_cast<char*>(block.get() + headerWords + boundWords);
    return block;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

Prepared Prepared::fromLowered(std::string_view lowered)
{
    Prepared prepared;
    if (oneBytePerCharacter(lowered) && lowered.size() <= inlineCapacity) {
        prepared.m_inlineSize = static_cast<std::uint8_t>(lowered.size());
        std::copy(lowered.begin(), lowered.end(), prepared.m_inline);
        return prepared;
    }
    // Worked out in a list each thread keeps, then copied into the block.
    thread_local std::vector<std::uint32_t> bounds;
    bounds.clear();
    if (!oneBytePerCharacter(lowered))
        characterBounds(lowered, bounds);
    const std::size_t count = bounds.empty() ? lowered.size() : bounds.size() - 1;
    char* bytes = nullptr;
    auto block = allocate(lowered.size(), count, bytes);
    if (count != lowered.size())
        std::copy(bounds.begin(), bounds.end(), block.get() + headerWords);
    std::copy(lowered.begin(), lowered.end(), bytes);
    prepared.m_block = std::move(block);
    return prepared;
}

Prepared prepareQuery(std::string_view query)
{
    return Prepared::fromLowered(CommandText::trimSpacesAndTabs(Text::lower(query)));
}

Prepared prepareCandidate(std::string_view candidate)
{
    if (!oneBytePerCharacter(candidate))
        return Prepared::fromLowered(Text::lower(candidate));
    // Plain ASCII, lower-cased straight into its place.
    Prepared prepared;
    char* bytes = prepared.m_inline;
    if (candidate.size() <= Prepared::inlineCapacity)
        prepared.m_inlineSize = static_cast<std::uint8_t>(candidate.size());
    else
        prepared.m_block = allocate(candidate.size(), candidate.size(), bytes);
    std::transform(candidate.begin(), candidate.end(), bytes, asciiLower);
    return prepared;
}

std::optional<int> score(const Prepared& query, const Prepared& candidate)
{
    const auto read = [](const Prepared& prepared) -> std::optional<View> {
        if (prepared.m_inlineSize != Prepared::notInline) {
            const std::string_view text(prepared.m_inline, prepared.m_inlineSize);
            return View{text, Characters(text, nullptr, text.size())};
        }
        if (!prepared.m_block)
            return std::nullopt;
        return view(prepared.m_block.get());
    };
    const std::optional<View> q = read(query);
    if (!q || q->text.empty())
        return 0;
    const std::optional<View> c = read(candidate);
    if (!c)
        return std::nullopt;
    if (c->text == q->text)
        return 1000;
    const Characters& text = c->characters;
    const Characters& wanted = q->characters;
    if (text.ascii() && wanted.ascii())
        return asciiScore(text.bytes(), wanted.bytes());
    // Every tier below matches the query's characters in order, so most
    // candidates of a long list are turned away by this one cheap pass.
    if (!inOrder(text, wanted))
        return std::nullopt;
    thread_local std::vector<std::uint32_t> words;
    readWords(text, words);
    const auto wordCount = words.size() / 2;
    const auto wordAt = [&](std::size_t w) { return text.slice(words[2 * w], words[2 * w + 1]); };
    const auto isWordPrefix = [&] {
        for (std::size_t w = 0; w < wordCount; ++w) {
            if (beginsWith(wordAt(w), wanted))
                return true;
        }
        return false;
    };
    const auto isInitials = [&] {
        if (wordCount < 2 || wanted.size() > wordCount)
            return false;
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (text[words[2 * i]] != wanted[i])
                return false;
        }
        return true;
    };
    int base = 200;
    if (beginsWith(text, wanted))
        base = 800;
    else if (isWordPrefix())
        base = 600;
    else if (isInitials())
        base = 500;
    else if (CommandText::contains(text, wanted))
        base = 400;
    return base - static_cast<int>(text.size());
}

std::optional<int> score(std::string_view query, std::string_view candidate)
{
    return score(prepareQuery(query), prepareCandidate(candidate));
}

} // namespace corvel::Fuzzy
