/*
 * Turns an IPA transcription in UTF-8 into a string of CMU phones separated by spaces. fromIpa
 * walks the text from left to right. At each point it skips whitespace, drops any stress, length
 * or syllable mark, or takes the first table entry the remaining text starts with. It then appends
 * that entry's one or two phones, and returns nullopt if any symbol is unknown or no phone
 * results.
 */
#include "CorvelCore/Phonemes.h"

#include <array>
#include <utility>
#include <vector>

namespace corvel::Phonemes {

namespace {

// IPA (UTF-8) to CMU phones, longest first so that digraphs and diphthongs win
// over their first letter.
constexpr std::array<std::pair<std::string_view, std::string_view>, 67> table{{
    // Syllabic consonants carry the schwa the dictionary writes.
    {"n\u0329", "AH N"},
    {"l\u0329", "AH L"},
    {"m\u0329", "AH M"},
    {"t\u0361\u0283", "CH"},
    {"d\u0361\u0292", "JH"},
    {"t\u0283", "CH"},
    {"d\u0292", "JH"},
    {"a\u026a", "AY"},
    {"a\u028a", "AW"},
    {"\u0254\u026a", "OY"},
    {"e\u026a", "EY"},
    {"o\u028a", "OW"},
    {"\u025c\u02d0", "ER"},
    {"\u0251\u02d0", "AA"},
    {"\u0254\u02d0", "AO"},
    {"o\u02d0", "AO"},
    {"i\u02d0", "IY"},
    {"u\u02d0", "UW"},
    {"\u026a\u0259", "IY AH"},
    // Vowels.
    {"\u025a", "ER"},
    {"\u025d", "ER"},
    {"\u025c", "ER"},
    {"\u0251", "AA"},
    {"\u0252", "AA"},
    {"\u0254", "AO"},
    {"\u00e6", "AE"},
    {"a", "AE"},
    {"\u028c", "AH"},
    {"\u0259", "AH"},
    {"\u0250", "AH"},
    {"\u025b", "EH"},
    {"e", "EH"},
    {"\u026a", "IH"},
    {"\u1d7b", "IH"},
    {"i", "IY"},
    {"\u028a", "UH"},
    {"u", "UW"},
    {"o", "OW"},
    // Consonants; the flap and the glottal stop are the T they stand for.
    {"p", "P"},
    {"b", "B"},
    {"t", "T"},
    {"d", "D"},
    {"k", "K"},
    {"\u0261", "G"},
    {"g", "G"},
    {"f", "F"},
    {"v", "V"},
    {"\u03b8", "TH"},
    {"\u00f0", "DH"},
    {"s", "S"},
    {"z", "Z"},
    {"\u0283", "SH"},
    {"\u0292", "ZH"},
    {"h", "HH"},
    {"x", "K"},
    {"m", "M"},
    {"n", "N"},
    {"\u014b", "NG"},
    {"l", "L"},
    {"\u026b", "L"},
    {"\u0279", "R"},
    {"r", "R"},
    {"j", "Y"},
    {"w", "W"},
    {"\u028d", "W"},
    {"\u027e", "T"},
    {"\u0294", "T"},
}};

// Stress, length, linking and syllable marks: nothing of the sounds themselves.
constexpr std::array<std::string_view, 10> dropped{
    "\u02c8", "\u02cc", "\u02d0", "\u02d1", "\u203f", "\u0361", "\u0329", "-", ".", "|",
};

// CMU vowel phones start with A, E, I, O or U and no consonant phone in the table does; phone must
// be non-empty, which every table value guarantees.
bool isVowel(std::string_view phone)
{
    return std::string_view("AEIOU").find(phone.front()) != std::string_view::npos;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::optional<std::string> fromIpa(std::string_view ipa)
{
    std::vector<std::string_view> phones;
    std::size_t at = 0;
    while (at < ipa.size()) {
        if (isSpace(ipa[at])) {
            ++at;
            continue;
        }
        const std::string_view rest = ipa.substr(at);
        bool matched = false;
        // Marks are only tested at the current position, so a tie bar or length mark inside a
        // table entry such as t͡ʃ or iː is consumed with that entry, and only a stray one is
        // skipped here.
        for (const std::string_view mark : dropped) {
            if (rest.starts_with(mark)) {
                at += mark.size();
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        // The first match wins, so table order decides: "aɪ" becomes AY, never AE followed by IH.
        for (const auto& [symbol, cmu] : table) {
            if (!rest.starts_with(symbol))
                continue;
            at += symbol.size();
            matched = true;
            // A phone string holds one or two phones ("AH N").
            std::string_view left = cmu;
            // For "bʌtn̩" this gives B, AH, T, then AH and N from n̩, so the output is "B AH T AH
            // N".
            while (!left.empty()) {
                const std::size_t space = left.find(' ');
                const std::string_view phone = left.substr(0, space);
                // The dictionary writes a doubled consonant once.
                if (phones.empty() || phones.back() != phone || isVowel(phone))
                    phones.push_back(phone);
                // A space at npos means this was the last phone of the value.
                left = space == std::string_view::npos ? std::string_view() : left.substr(space + 1);
            }
            break;
        }
        // One unknown symbol makes the whole conversion fail.
        if (!matched)
            return std::nullopt;
    }
    // Input holding only spaces and marks yields nullopt rather than an empty string.
    if (phones.empty())
        return std::nullopt;
    // Since whitespace was skipped, a consonant repeated across words collapses too: "ɪt tuː"
    // gives "IH T UW".
    std::string out;
    for (const std::string_view phone : phones) {
        if (!out.empty())
            out += ' ';
        out += phone;
    }
    return out;
}

} // namespace corvel::Phonemes
