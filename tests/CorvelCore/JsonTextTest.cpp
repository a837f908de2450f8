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
    // Brackets inside strings, escaped quotes among them, do not nest.
    const std::string deepText = "[\"\\\"" + nested(JsonText::maxDepth + 5) + "\"]";
    EXPECT_TRUE(JsonText::parse(deepText));
    EXPECT_FALSE(JsonText::parse("[" + nested(JsonText::maxDepth) + ", \"]\"]"));
}

TEST(JsonText, StringMember)
{
    const Json object = {{"s", "text"}, {"n", 3}};
    EXPECT_EQ(JsonText::string(object, "s"), "text");
    EXPECT_EQ(JsonText::string(object, "n"), std::nullopt);
    EXPECT_EQ(JsonText::string(object, "missing"), std::nullopt);
    EXPECT_EQ(JsonText::string(Json::array(), "s"), std::nullopt);
}

TEST(JsonText, RewritableObjects)
{
    struct Case {
        const char* name;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"plain settings", R"({"model": "opus", "hooks": {"Stop": [{"hooks": []}]}})", true},
        {"a key repeated at the top", R"({"hooks": {}, "hooks": {"Stop": []}})", false},
        {"a key repeated deep in a list",
         R"({"hooks": {"Stop": [{"hooks": [{"command": "a", "command": "b"}]}]}})", false},
        {"a key repeated through an escape", R"({"a": 1, "\u0061": 2})", false},
        {"the same key in sibling objects", R"({"a": {"x": 1}, "b": {"x": 2}, "c": [{"x": 3}, {"x": 4}]})",
         true},
        {"the same key at two depths", R"({"x": {"x": {"x": 1}}})", true},
        {"a key again after its object closed", R"({"a": {"b": 1}, "b": 2})", true},
        {"numbers printed as written",
         R"({"i": 0, "n": -42, "u": 18446744073709551615, "min": -9223372036854775808, "f": 0.1, "w": 1.0,
             "z": -0.0, "e": 1e+22, "t": 5e-324, "l": [1, -2.5, 3]})",
         true},
        {"minus zero", R"({"a": -0})", false},
        {"a trailing zero", R"({"a": 1.50})", false},
        {"an exponent of a whole number", R"({"a": 1e3})", false},
        {"a capital exponent", R"({"a": 1E+22})", false},
        {"an integer beyond 64 bits", R"({"a": 12345678901234567890123})", false},
        {"below the least 64-bit integer", R"({"a": -9223372036854775809})", false},
        {"a changed number inside a list", R"({"a": [1, 2, 0.50]})", false},
        {"number-like text in strings", R"({"-0": "1.50", "b": "1e3 \"-0\" \\", "c": 7})", true},
        {"a changed number after an escaped backslash", R"({"a": "\\", "b": -0})", false},
        {"literals", R"({"a": true, "b": false, "c": null})", true},
        {"not an object", "[1]", false},
        {"not JSON", R"({"a": )", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Json> parsed = JsonText::parseObjectToRewrite(c.text);
        EXPECT_EQ(parsed.has_value(), c.accepted);
        if (parsed) {
            EXPECT_EQ(*parsed, Json::parse(c.text));
        }
    }

    const auto nested = [](int depth) {
        return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    EXPECT_TRUE(JsonText::parseObjectToRewrite(nested(JsonText::maxDepth - 1)));
    EXPECT_FALSE(JsonText::parseObjectToRewrite(nested(JsonText::maxDepth))) << "the nesting limit holds";
}
