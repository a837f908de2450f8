#include <CorvelCore/Fuzzy.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace corvel;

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
    EXPECT_EQ(Fuzzy::score("q", longName), 800 - 901) << "long candidates may score below zero";
}

TEST(Fuzzy, LengthCountsCharactersNotBytes)
{
    // "Café Noir" with a combining accent: nine characters, eleven bytes.
    EXPECT_EQ(Fuzzy::score("caf", "Cafe\xCC\x81 Noir"), 800 - 9);
    EXPECT_EQ(Fuzzy::score("\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9 indien"), 800 - 10)
        << "non-ASCII lower-casing";
}
