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

TEST(Text, LastPathComponent)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"/", "/"}, {"//", "/"}, {"/a/b", "b"}, {"/a/b/", "b"}, {"name", "name"}};
    for (const auto& [path, last] : cases)
        EXPECT_EQ(Text::lastPathComponent(path), last) << path;
}
