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

std::optional<int> tier(const Characters& q, const Characters& c)
{
    if (beginsWith(c, q))
        return 800;
    const std::vector<Characters> cWords = words(c);
    if (std::any_of(cWords.begin(), cWords.end(),
                    [&](const Characters& word) { return beginsWith(word, q); }))
        return 600;
    Characters initials;
    for (const Characters& word : cWords)
        initials.push_back(word.front());
    if (initials.size() >= 2 && beginsWith(initials, q))
        return 500;
    if (CommandText::contains(c, q))
        return 400;
    if (inOrder(c, q))
        return 200;
    return std::nullopt;
}

} // namespace

std::optional<int> score(std::string_view query, std::string_view candidate)
{
    const std::string q(CommandText::trimSpacesAndTabs(Text::lower(query)));
    if (q.empty())
        return 0;
    const std::string c = Text::lower(candidate);
    if (c == q)
        return 1000;
    const Characters cCharacters = characters(c);
    const std::optional<int> base = tier(characters(q), cCharacters);
    if (!base)
        return std::nullopt;
    return *base - static_cast<int>(cCharacters.size());
}

} // namespace corvel::Fuzzy
