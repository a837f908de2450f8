#include "CorvelCore/Fuzzy.h"

#include "CommandText.h"
#include "CorvelCore/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvel::Fuzzy {

namespace {

// A text kept as its lower-cased UTF-8 bytes with where each user-perceived
// character starts, rather than as one string per character: a long list of
// names (every file of a folder tree) stays a few bytes of overhead a name.
// Plain ASCII without carriage returns needs no offsets at all, as every byte
// is one character there ("\r\n" is the one ASCII pair that makes one).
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

// The byte offset of each character's start in `text` (valid UTF-8: it is
// always the output of lower-casing), and the text's length last.
std::vector<std::uint32_t> characterBounds(std::string_view text)
{
    std::vector<std::uint32_t> bounds;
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
    if (bounds.empty() || U_FAILURE(status)) {
        // Without the break rules: one character per code point.
        bounds.clear();
        const auto length = static_cast<int32_t>(text.size());
        int32_t at = 0;
        while (at < length) {
            bounds.push_back(static_cast<std::uint32_t>(at));
            UChar32 ignored = 0;
            U8_NEXT(text.data(), at, length, ignored);
        }
        bounds.push_back(static_cast<std::uint32_t>(length));
    }
    bounds.shrink_to_fit();
    return bounds;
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
    if (text.ascii() && wanted.ascii()) {
        const std::string_view t = text.bytes();
        std::size_t at = 0;
        for (const char c : wanted.bytes()) {
            at = t.find(c, at);
            if (at == std::string_view::npos)
                return false;
            ++at;
        }
        return true;
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size() && next < wanted.size(); ++i) {
        if (text[i] == wanted[next])
            ++next;
    }
    return next == wanted.size();
}

bool contains(const Characters& text, const Characters& wanted)
{
    if (text.ascii() && wanted.ascii())
        return CommandText::contains(text.bytes(), wanted.bytes());
    return CommandText::contains(text, wanted);
}

bool startsWord(std::string_view character)
{
    UChar32 first = 0;
    int32_t at = 0;
    U8_NEXT(character.data(), at, static_cast<int32_t>(character.size()), first);
    return u_isalnum(first);
}

bool asciiAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

struct Prepared::Data {
    std::string lowered;
    // Where each character starts in `lowered`, and its end: empty when each
    // byte is one character.
    std::vector<std::uint32_t> bounds;
    // The maximal runs of letters and digits, as [first, end) character
    // indices one after the other; a candidate's only.
    std::vector<std::uint32_t> words;

    Characters characters() const
    {
        if (bounds.empty())
            return {lowered, nullptr, lowered.size()};
        return {lowered, bounds.data(), bounds.size() - 1};
    }

    void readCharacters()
    {
        if (!oneBytePerCharacter(lowered))
            bounds = characterBounds(lowered);
    }

    void readWords()
    {
        const Characters all = characters();
        bool inWord = false;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const bool wordCharacter = all.ascii() ? asciiAlphanumeric(lowered[i]) : startsWord(all[i]);
            if (wordCharacter && !inWord)
                words.push_back(static_cast<std::uint32_t>(i));
            else if (!wordCharacter && inWord)
                words.push_back(static_cast<std::uint32_t>(i));
            inWord = wordCharacter;
        }
        if (inWord)
            words.push_back(static_cast<std::uint32_t>(all.size()));
        words.shrink_to_fit();
    }
};

Prepared::Prepared() = default;
Prepared::~Prepared() = default;
Prepared::Prepared(const Prepared&) = default;
Prepared& Prepared::operator=(const Prepared&) = default;

Prepared prepareQuery(std::string_view query)
{
    auto data = std::make_shared<Prepared::Data>();
    data->lowered = std::string(CommandText::trimSpacesAndTabs(Text::lower(query)));
    data->readCharacters();
    Prepared prepared;
    prepared.m_data = std::move(data);
    return prepared;
}

Prepared prepareCandidate(std::string_view candidate)
{
    auto data = std::make_shared<Prepared::Data>();
    data->lowered = Text::lower(candidate);
    data->readCharacters();
    data->readWords();
    Prepared prepared;
    prepared.m_data = std::move(data);
    return prepared;
}

std::optional<int> score(const Prepared& query, const Prepared& candidate)
{
    if (!query.m_data || query.m_data->lowered.empty())
        return 0;
    if (!candidate.m_data)
        return std::nullopt;
    const Prepared::Data& q = *query.m_data;
    const Prepared::Data& c = *candidate.m_data;
    if (c.lowered == q.lowered)
        return 1000;
    const Characters text = c.characters();
    const Characters wanted = q.characters();
    // Every tier below matches the query's characters in order, so most
    // candidates of a long list are turned away by this one cheap pass.
    if (!inOrder(text, wanted))
        return std::nullopt;
    const auto wordCount = c.words.size() / 2;
    const auto wordAt = [&](std::size_t w) { return text.slice(c.words[2 * w], c.words[2 * w + 1]); };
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
            if (text[c.words[2 * i]] != wanted[i])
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
    else if (contains(text, wanted))
        base = 400;
    return base - static_cast<int>(text.size());
}

std::optional<int> score(std::string_view query, std::string_view candidate)
{
    return score(prepareQuery(query), prepareCandidate(candidate));
}

} // namespace corvel::Fuzzy
