#include <CorvelCore/Text.h>

#include <gtest/gtest.h>

using namespace corvel;

TEST(Text, SplitWhitespaceIsUnicodeAware)
{
    // U+00A0 no-break space and U+2003 em space count as white space too.
    EXPECT_EQ(Text::splitWhitespace(" a\tb\n\xC2\xA0" "c\xE2\x80\x83 d "),
              (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(Text::splitWhitespace(" \n\t").empty());
}

TEST(Text, GraphemesAndFolding)
{
    EXPECT_EQ(Text::graphemeCount("e\xCC\x81t\xC3\xA9"), 3u) << "a combining accent is part of its letter";
    EXPECT_EQ(Text::graphemePrefix("e\xCC\x81t\xC3\xA9", 1), "e\xCC\x81");
    EXPECT_EQ(Text::graphemePrefix("ab", 5), "ab");
    EXPECT_TRUE(Text::containsFolded("Needs PERMISSION now", "permission"));
    EXPECT_TRUE(Text::containsFolded("STRASSE", "stra\xC3\x9F" "e")) << "full folding: sharp s is ss";
    EXPECT_FALSE(Text::containsFolded("permit", "permission"));
}

TEST(Text, PlainAsciiTakesTheSameRulesAsUnicode)
{
    // Each pair: plain ASCII (read without tables) and the same text with one
    // non-ASCII letter, which goes through ICU; the answers must agree.
    EXPECT_EQ(Text::lower("Call MOM at 5PM"), "call mom at 5pm");
    EXPECT_EQ(Text::lower("Call MOM at 5PM \xC3\x89"), "call mom at 5pm \xC3\xA9");
    EXPECT_EQ(Text::graphemeCount("a\tb\nc"), 5u);
    EXPECT_EQ(Text::graphemeCount("a\tb\nc\xC3\xA9"), 6u);
    EXPECT_EQ(Text::graphemeCount("a\r\nb"), 3u) << "a CR LF pair is one character";
    EXPECT_EQ(Text::graphemePrefix("#tag", 1), "#");
    EXPECT_EQ(Text::splitWhitespace("\va\fb\x1c c"), (std::vector<std::string>{"a", "b\x1c", "c"}))
        << "vertical tab and form feed are white space, the file separator is not";
    EXPECT_EQ(Text::splitWhitespace("\va\fb\x1c c\xC3\xA9"), (std::vector<std::string>{"a", "b\x1c", "c\xC3\xA9"}));
}

TEST(Text, LowerCaseOfWellFormedAndBrokenText)
{
    // Well-formed text is lower-cased as UTF-8 directly, broken text after its
    // bad bytes became U+FFFD; both must give what full Unicode lower-casing
    // in the root locale gives.
    struct Case {
        const char* name;
        const char* text;
        const char* lower;
    };
    const Case cases[] = {
        {"final sigma at a word's end only", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\x9F\xCE\xA3\xCE\x91",
         "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82 \xCE\xBF\xCF\x83\xCE\xB1"},
        {"dotted capital I grows a combining dot", "\xC4\xB0stanbul", "i\xCC\x87stanbul"},
        {"capital sharp s", "\xE1\xBA\x9E" "E", "\xC3\x9F" "e"},
        {"an emoji with its skin tone is kept", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD OK", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok"},
        {"a stray byte", "A\xFF" "B", "a\xEF\xBF\xBD" "b"},
        {"a sequence cut at the end", "\xC3\x89T\xC3", "\xC3\xA9t\xEF\xBF\xBD"},
        {"an encoded surrogate, byte by byte", "X\xED\xA0\x80Y", "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::lower(c.text), c.lower) << c.name;
}

TEST(Text, LastPathComponent)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"/", "/"}, {"//", "/"}, {"/a/b", "b"}, {"/a/b/", "b"}, {"name", "name"}};
    for (const auto& [path, last] : cases)
        EXPECT_EQ(Text::lastPathComponent(path), last) << path;
}
