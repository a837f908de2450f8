/*
 * Checks Fuzzy::score on query and candidate pairs, on Unicode text, and in the order a palette
 * would show. Expected scores are a tier's base minus the candidate's length in characters: 800
 * for a prefix, 600 for a word prefix, 500 for initials, 400 for a substring and 200 for
 * characters in order. An exact match scores a flat 1000, no match gives nullopt, and an empty or
 * blank query gives 0. Each Unicode row is scored both from plain strings and from prepareQuery
 * and prepareCandidate output.
 */
#include <CorvelCore/Fuzzy.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace corvel;

// The highest tier that applies decides the score. "vsd" against "Visual Studio Code" is no
// prefix, word prefix, initials or substring, but its letters appear in order, so it scores 200 -
// 18 = 182. Case is ignored, and the query's spaces and tabs are trimmed, so a blank query acts
// like an empty one.
TEST(Fuzzy, Tiers)
{
    struct Case {
        const char* name;
        const char* query;
        const char* candidate;
        std::optional<int> score;
    };
    const Case cases[] = {
        {"exact, ignoring case", "Firefox", "firefox", 1000},
        {"prefix", "fir", "Firefox", 800 - 7},
        {"query is trimmed", "  fir\t", "Firefox", 800 - 7},
        {"word prefix", "code", "Visual Studio Code", 600 - 18},
        {"any separator splits words", "chrome", "google-chrome", 600 - 13},
        {"initials", "vsc", "Visual Studio Code", 500 - 18},
        {"two initials", "gc", "Google Chrome", 500 - 13},
        {"substring", "dio", "Visual Studio Code", 400 - 18},
        {"characters in order", "vsd", "Visual Studio Code", 200 - 18},
        {"characters out of order", "xof", "Firefox", std::nullopt},
        {"no match", "xyz", "Firefox", std::nullopt},
        {"empty query", "", "Firefox", 0},
        {"blank query", " \t", "Firefox", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fuzzy::score(c.query, c.candidate), c.score) << c.name;

    const std::string longName = "q" + std::string(900, 'a');
    // The q plus 900 letters make 901 characters, so the prefix scores 800 - 901 = -101: scores
    // are not clamped, and only nullopt means no match.
    EXPECT_EQ(Fuzzy::score("q", longName), 800 - 901) << "long candidates may score below zero";
}

TEST(Fuzzy, LengthCountsCharactersNotBytes)
{
    // "Café Noir" with a combining accent: nine characters, eleven bytes.
    EXPECT_EQ(Fuzzy::score("caf", "Cafe\xCC\x81 Noir"), 800 - 9);
    // Lower-casing reaches beyond ASCII, and the subtracted length is the candidate's ten
    // characters, not its byte count.
    EXPECT_EQ(Fuzzy::score("\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9 indien"), 800 - 10)
        << "non-ASCII lower-casing";
}

// Characters are user-perceived ones compared exactly after lower-casing: no
// accent or width folding, and a character never matches part of another (a
// letter without its combining accent, an emoji without its skin tone, one
// flag's half). Scores from plain text and from prepared text agree.
TEST(Fuzzy, UnicodeCharacters)
{
    struct Case {
        const char* name;
        const char* query;
        const char* candidate;
        std::optional<int> score;
    };
    // A query character matches only a whole candidate character, so a letter without its
    // combining accent, or an emoji without its skin tone, finds nothing. An invalid byte counts
    // as one character, so that row's candidate is six long. In "aaab" the query "aab" fails on
    // its third letter at position 0, and the search must resume at position 1 to score 400 - 4.
    // "banana" has three a's, so "aaa" is in order but "aaaa" is not.
    const Case cases[] = {
        {"accented prefix", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89 INDIEN", 800 - 10},
        {"accented query, plain candidate", "cafe", "Caf\xC3\xA9", std::nullopt},
        {"plain query, accented candidate", "caf\xC3\xA9", "Cafe", std::nullopt},
        {"precomposed query, combining candidate", "caf\xC3\xA9", "Cafe\xCC\x81 Noir", std::nullopt},
        {"combining query, combining candidate", "cafe\xCC\x81", "Cafe\xCC\x81 Noir", 800 - 9},
        {"base letter is not the accented one", "e", "E\xCC\x81" "clair", std::nullopt},
        {"plain letters after a combining accent", "cl", "E\xCC\x81" "clair", 400 - 6},
        {"combining accent as initial", "e\xCC\x81" "b", "E\xCC\x81t\xC3\xA9 Br\xC3\xBBlant", 500 - 11},
        {"ascii word in accented name", "noir", "Caf\xC3\xA9 Noir", 600 - 9},
        {"upper-case accented exact", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", 1000},
        {"sharp s does not fold to ss", "strasse", "Stra\xC3\x9F" "e", std::nullopt},
        {"sharp s prefix", "stra\xC3\x9F", "STRA\xC3\x9F" "E", 800 - 6},
        {"dotted capital I lowers to i and a combining dot", "i", "\xC4\xB0stanbul", std::nullopt},
        {"dotted capital I, same on both sides", "\xC4\xB0st", "\xC4\xB0stanbul", 800 - 8},
        {"greek final sigma", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", std::nullopt},
        {"greek prefix", "\xCE\xBF\xCE\xB4", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", 800 - 4},
        {"cjk prefix", "\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC", 800 - 5},
        {"cjk word prefix", "\xE3\x82\xBF\xE3\x83\xAF", "\xE6\x9D\xB1\xE4\xBA\xAC \xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC", 600 - 6},
        {"cjk substring", "\xE4\xBA\xAC\xE3\x82\xBF", "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC", 400 - 5},
        {"cjk initials", "\xE6\x9D\xB1\xE4\xB8\x8A", "\xE6\x9D\xB1\xE4\xBA\xAC \xE4\xB8\x8A\xE6\xB5\xB7", 500 - 5},
        {"cjk in order", "\xE6\x9D\xB1\xE3\x83\xBC", "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC", 200 - 5},
        {"hangul prefix", "\xED\x95\x9C", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEC\x82\xAC\xEC\xA0\x84", 800 - 6},
        {"emoji prefix", "\xF0\x9F\x94\xA5", "\xF0\x9F\x94\xA5 Fire", 800 - 6},
        {"an emoji separates words", "fire", "\xF0\x9F\x94\xA5" "Fire", 600 - 5},
        {"emoji without its skin tone", "\xF0\x9F\x91\x8D", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok", std::nullopt},
        {"emoji with its skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok", 800 - 4},
        {"one person of a family", "\xF0\x9F\x91\xA9", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 family", std::nullopt},
        {"flag pairs are not re-paired", "\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", std::nullopt},
        {"whole flag substring", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 400 - 2},
        {"carriage return and line feed are one character", "e\r", "Line\r\nTwo", std::nullopt},
        {"invalid bytes", "\xFF", "name \xFF", 400 - 6},
        {"word starts after any separator", "studio", "visual-studio_code", 600 - 18},
        {"no word start inside camel case", "code", "VSCode", 400 - 6},
        {"digits start words", "2", "Top 2 Hits", 600 - 10},
        {"initials need two words", "vs", "Visual", 200 - 6},
        {"initials over punctuation", "gcb", "google-chrome (beta)", 500 - 20},
        {"initials shorter than the query", "gcbx", "google-chrome (beta)", std::nullopt},
        {"initials beat substring", "sc", "Studio Code", 500 - 11},
        {"query with a space in order", "vis code", "Visual Studio Code", 200 - 18},
        {"query with a space as substring", "o c", "Studio Code", 400 - 11},
        {"repeated letters in order", "aaa", "banana", 200 - 6},
        {"repeated letters not enough", "aaaa", "banana", std::nullopt},
        {"kmp fallback", "aab", "aaab", 400 - 4},
        {"query longer than candidate", "firefoxes", "Firefox", std::nullopt},
        {"hangul spelled in loose jamo is one character", "\xE1\x84\x92", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", std::nullopt},
        {"whole jamo syllable", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB\xEA\xB8\x80", 800 - 2},
        {"a syllable with a trailing jamo is one character", "\xEA\xB0\x80", "\xEA\xB0\x80\xE1\x86\xA8 \xEA\xB0\x80", 600 - 3},
        {"a spacing vowel sign joins its consonant", "\xE0\xB8\x81", "\xE0\xB8\x81\xE0\xB8\xB3", std::nullopt},
        {"carriage return and line feed beside accented letters", "x", "\xC3\xA9\r\nx", 600 - 3},
        {"long query and long name", "visual studio code insiders edition", "Visual Studio Code Insiders Edition", 1000},
        {"31-letter query, 32-letter name", "abcdefghijklmnopqrstuvwxyzabcde", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF", 800 - 32},
        {"word prefix deep in a long name", "rep", "2024 quarterly budget draft final-report.pdf", 600 - 44},
        {"initials of a long name", "qbdf", "quarterly budget draft final version two", 500 - 40},
    };
    // Both the plain and the prepared path must give the expected score.
    for (const Case& c : cases) {
        EXPECT_EQ(Fuzzy::score(c.query, c.candidate), c.score) << c.name;
        EXPECT_EQ(Fuzzy::score(Fuzzy::prepareQuery(c.query), Fuzzy::prepareCandidate(c.candidate)), c.score)
            << c.name << " (prepared)";
    }
}

// The order a palette shows: best score first, ties in the candidates' order.
TEST(Fuzzy, RankingOrder)
{
    const std::vector<std::string> names = {
        "Calendar", "Color Picker", "Contacts", "Visual Studio Code", "Code", "Disco", "C\xC5\x93ur de Lion",
        "\xC3\x89" "coute", "Cocoa Console", "Clock", "\xF0\x9F\x8E\xA8 Colors", "Tic Tac",
    };
    // Candidates are prepared once and reused for every query; only the query is prepared on each
    // call to ranked.
    std::vector<Fuzzy::Prepared> prepared;
    for (const std::string& name : names)
        prepared.push_back(Fuzzy::prepareCandidate(name));
    // Drops candidates that score nullopt and sorts by descending score with std::stable_sort, so
    // ties keep the order of names.
    const auto ranked = [&](const char* query) {
        const Fuzzy::Prepared typed = Fuzzy::prepareQuery(query);
        std::vector<std::pair<int, std::string>> rows;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (const auto score = Fuzzy::score(typed, prepared[i]))
                rows.emplace_back(*score, names[i]);
        }
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::string> order;
        for (const auto& row : rows)
            order.push_back(row.second);
        return order;
    };
    using Names = std::vector<std::string>;
    // Prefixes come first: Code 800 - 4 = 796, Contacts 792, Color Picker 788, Cocoa Console 787.
    // Then come word prefixes such as Visual Studio Code at 582, substrings such as Disco at 395,
    // and letters in order such as Clock at 195.
    EXPECT_EQ(ranked("co"), (Names{"Code", "Contacts", "Color Picker", "Cocoa Console", "\xF0\x9F\x8E\xA8 Colors",
                                   "Visual Studio Code", "Disco", "\xC3\x89" "coute", "Clock", "C\xC5\x93ur de Lion"}));
    // Calendar and Contacts both score 800 - 8 = 792 and keep their list order. Tic Tac only
    // contains the letter, 400 - 7 = 393, and comes last.
    EXPECT_EQ(ranked("c"), (Names{"Code", "Clock", "Calendar", "Contacts", "Color Picker", "C\xC5\x93ur de Lion",
                                  "Cocoa Console", "\xF0\x9F\x8E\xA8 Colors", "Visual Studio Code", "Disco",
                                  "\xC3\x89" "coute", "Tic Tac"}));
    // Only names with two c's match: Cocoa Console by initials at 500 - 13 = 487, then by letters
    // in order Clock 195, Tic Tac 193, Contacts 192 and Color Picker 188. Code, Calendar, Disco
    // and Visual Studio Code have one c and drop out.
    EXPECT_EQ(ranked("cc"), (Names{"Cocoa Console", "Clock", "Tic Tac", "Contacts", "Color Picker"}));
    EXPECT_EQ(ranked("\xC3\xA9" "c"), (Names{"\xC3\x89" "coute"}));
}
