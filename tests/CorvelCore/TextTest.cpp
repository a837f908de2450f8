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

TEST(Text, LastPathComponent)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"/", "/"}, {"//", "/"}, {"/a/b", "b"}, {"/a/b/", "b"}, {"name", "name"}};
    for (const auto& [path, last] : cases)
        EXPECT_EQ(Text::lastPathComponent(path), last) << path;
}
