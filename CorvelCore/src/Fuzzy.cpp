#include "CorvelCore/Fuzzy.h"

#include "CommandText.h"
#include "CorvelCore/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace corvel::Fuzzy {

namespace {

using Characters = std::vector<icu::UnicodeString>;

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

// User-perceived characters, so that a letter with a combining accent counts once.
Characters characters(const std::string& text)
{
    const icu::UnicodeString u = CommandText::toUnicode(text);
    Characters out;
    icu::BreakIterator* iterator = characterIterator();
    if (!iterator) {
        for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1))
            out.emplace_back(u, i, u.moveIndex32(i, 1) - i);
        return out;
    }
    iterator->setText(u);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next())
        out.emplace_back(u, start, end - start);
    return out;
}

bool isWordCharacter(const icu::UnicodeString& character)
{
    return u_isalnum(character.char32At(0));
}

bool beginsWith(const Characters& text, const Characters& prefix)
{
    return prefix.size() <= text.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

// The maximal runs of letters and digits.
std::vector<Characters> words(const Characters& text)
{
    std::vector<Characters> out;
    bool inWord = false;
    for (const icu::UnicodeString& character : text) {
        if (!isWordCharacter(character)) {
            inWord = false;
            continue;
        }
        if (!inWord)
            out.emplace_back();
        out.back().push_back(character);
        inWord = true;
    }
    return out;
}

bool inOrder(const Characters& text, const Characters& wanted)
{
    auto next = wanted.begin();
    for (auto it = text.begin(); it != text.end() && next != wanted.end(); ++it) {
        if (*it == *next)
            ++next;
    }
    return next == wanted.end();
}

} // namespace

struct Prepared::Data {
    std::string lowered;
    Characters characters;
    std::vector<Characters> words;
    Characters initials;
};

Prepared::Prepared() = default;
Prepared::~Prepared() = default;
Prepared::Prepared(const Prepared&) = default;
Prepared& Prepared::operator=(const Prepared&) = default;

Prepared prepareQuery(std::string_view query)
{
    auto data = std::make_shared<Prepared::Data>();
    data->lowered = std::string(CommandText::trimSpacesAndTabs(Text::lower(query)));
    data->characters = characters(data->lowered);
    Prepared prepared;
    prepared.m_data = std::move(data);
    return prepared;
}

Prepared prepareCandidate(std::string_view candidate)
{
    auto data = std::make_shared<Prepared::Data>();
    data->lowered = Text::lower(candidate);
    data->characters = characters(data->lowered);
    data->words = words(data->characters);
    for (const Characters& word : data->words)
        data->initials.push_back(word.front());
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
    std::optional<int> base;
    if (beginsWith(c.characters, q.characters))
        base = 800;
    else if (std::any_of(c.words.begin(), c.words.end(), [&](const Characters& word) { return beginsWith(word, q.characters); }))
        base = 600;
    else if (c.initials.size() >= 2 && beginsWith(c.initials, q.characters))
        base = 500;
    else if (CommandText::contains(c.characters, q.characters))
        base = 400;
    else if (inOrder(c.characters, q.characters))
        base = 200;
    if (!base)
        return std::nullopt;
    return *base - static_cast<int>(c.characters.size());
}

std::optional<int> score(std::string_view query, std::string_view candidate)
{
    return score(prepareQuery(query), prepareCandidate(candidate));
}

} // namespace corvel::Fuzzy
