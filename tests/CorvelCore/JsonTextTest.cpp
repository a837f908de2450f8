#include <CorvelCore/Json.h>

#include <gtest/gtest.h>

using namespace corvel;

TEST(JsonText, ParsesWithinTheNestingLimit)
{
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(JsonText::parse(nested(JsonText::maxDepth)));
    EXPECT_FALSE(JsonText::parse(nested(JsonText::maxDepth + 1)));
    EXPECT_FALSE(JsonText::parse(nested(100000))) << "no stack exhaustion";
    EXPECT_FALSE(JsonText::parse("{\"a\":"));
    EXPECT_FALSE(JsonText::parse(""));
    EXPECT_FALSE(JsonText::parseObject("[1]"));
    EXPECT_TRUE(JsonText::parseObject("{\"a\":[{}]}"));
}

TEST(JsonText, StringMember)
{
    const Json object = {{"s", "text"}, {"n", 3}};
    EXPECT_EQ(JsonText::string(object, "s"), "text");
    EXPECT_EQ(JsonText::string(object, "n"), std::nullopt);
    EXPECT_EQ(JsonText::string(object, "missing"), std::nullopt);
    EXPECT_EQ(JsonText::string(Json::array(), "s"), std::nullopt);
}
