/*
 * Tests JsonText: parsing with a fixed nesting limit, refusing raw NUL bytes, typed readers that
 * yield a value only for a member of the matching kind, and parseObjectToRewrite. That last
 * function accepts only an object that can be written back without change. It refuses repeated
 * keys at any depth and numbers whose printed form would differ from their source text, and it
 * names one problem when several are present.
 */
#include <CorvelCore/Json.h>

#include <gtest/gtest.h>

#include <limits>

using namespace corvel;

TEST(JsonText, ParsesWithinTheNestingLimit)
{
    // nested(d) gives d opening then d closing brackets, for example nested(2) is "[[]]".
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Exactly maxDepth levels parse, and one more is refused.
    EXPECT_TRUE(JsonText::parse(nested(JsonText::maxDepth)));
    EXPECT_FALSE(JsonText::parse(nested(JsonText::maxDepth + 1)));
    // 100000 levels are refused without exhausting the stack.
    EXPECT_FALSE(JsonText::parse(nested(100000))) << "no stack exhaustion";
    EXPECT_FALSE(JsonText::parse("{\"a\":"));
    EXPECT_FALSE(JsonText::parse(""));
    EXPECT_FALSE(JsonText::parseObject("[1]"));
    EXPECT_TRUE(JsonText::parseObject("{\"a\":[{}]}"));
    // Brackets inside strings, escaped quotes among them, do not nest.
    const std::string deepText = "[\"\\\"" + nested(JsonText::maxDepth + 5) + "\"]";
    EXPECT_TRUE(JsonText::parse(deepText));
    // The outer bracket plus maxDepth nested ones makes maxDepth + 1, and the "]" inside the
    // string closes nothing.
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

// Each reader gives its value only for a member of its own kind within range;
// anything else, the whole document included, reads as missing and nothing throws.
TEST(JsonText, TypedReadersTakeOnlyTheirOwnKind)
{
    // big is 2^64 - 1, which fits no int64, and beyondInt is 2^32, which fits int64 but not int.
    const Json document = Json::parse(R"({"text": "a", "whole": 7, "wholeFloat": 7.0, "fraction": 7.5,
        "big": 18446744073709551615, "huge": 1e300, "negative": -3, "yes": true, "nothing": null,
        "list": [1], "object": {"x": 1}, "beyondInt": 4294967296})");
    struct Row {
        const char* key;
        std::optional<std::string> string;
        std::optional<std::int64_t> integer;
        std::optional<int> smallInteger;
        std::optional<double> number;
        std::optional<bool> boolean;
        std::optional<double> seconds;
    };
    // wholeFloat 7.0 reads as the integer 7, while fraction 7.5 has no integer reading. big and
    // huge read only as numbers, and seconds refuses them too.
    const Row rows[] = {
        {"text", "a", {}, {}, {}, {}, {}},
        {"whole", {}, 7, 7, 7.0, {}, 7.0},
        {"wholeFloat", {}, 7, 7, 7.0, {}, 7.0},
        {"fraction", {}, {}, {}, 7.5, {}, 7.5},
        {"big", {}, {}, {}, 18446744073709551615.0, {}, {}},
        {"huge", {}, {}, {}, 1e300, {}, {}},
        {"negative", {}, -3, -3, -3.0, {}, -3.0},
        {"yes", {}, {}, {}, {}, true, {}},
        {"nothing", {}, {}, {}, {}, {}, {}},
        {"list", {}, {}, {}, {}, {}, {}},
        {"object", {}, {}, {}, {}, {}, {}},
        {"beyondInt", {}, 4294967296, {}, 4294967296.0, {}, {}},
        {"missing", {}, {}, {}, {}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const Json* member = JsonText::member(document, row.key);
        // member returns null only for an absent key; a JSON null member is still present.
        EXPECT_EQ(member == nullptr, std::string_view(row.key) == "missing");
        EXPECT_EQ(JsonText::string(member), row.string);
        EXPECT_EQ(JsonText::string(document, row.key), row.string);
        EXPECT_EQ(JsonText::integer(member), row.integer);
        EXPECT_EQ(JsonText::smallInteger(member), row.smallInteger);
        EXPECT_EQ(JsonText::number(member), row.number);
        EXPECT_EQ(JsonText::boolean(member), row.boolean);
        const auto seconds = JsonText::seconds(member);
        EXPECT_EQ(seconds.has_value(), row.seconds.has_value());
        if (seconds && row.seconds) {
            EXPECT_EQ(std::chrono::duration<double>(*seconds).count(), *row.seconds);
        }
    }
    // member returns nullptr for any non-object without throwing.
    for (const Json& notAnObject : {Json::array({1}), Json("text"), Json(nullptr), Json(3)})
        EXPECT_EQ(JsonText::member(notAnObject, "text"), nullptr) << notAnObject.dump();
    // Every time of this century plus a century stays within the clock.
    EXPECT_TRUE(JsonText::seconds(4e9));
    // The seconds limit lies between 4e9 and 4.1e9, and infinite or NaN values are refused.
    EXPECT_FALSE(JsonText::seconds(4.1e9));
    EXPECT_FALSE(JsonText::seconds(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(JsonText::seconds(std::numeric_limits<double>::quiet_NaN()));
}

TEST(JsonText, ANulByteIsDamageNotTheEnd)
{
    // The reader stops at a NUL as if the text ended there: every reader must refuse it instead.
    using namespace std::string_literals;
    // A raw NUL after the object, between two objects, before it, or inside a string: each is
    // refused.
    const std::string cases[] = {
        "{\"a\":1}\0"s, "{\"a\":1}\0{\"b\":2}"s, "{\"a\":1}\n\0 trailing notes"s,
        "\0{\"a\":1}"s, "{\"a\":\"x\0y\"}"s,
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_EQ(JsonText::parse(text), std::nullopt);
        EXPECT_EQ(JsonText::parseObject(text), std::nullopt);
        const JsonText::RewritableObject rewrite = JsonText::parseObjectToRewrite(text);
        EXPECT_EQ(rewrite.object, std::nullopt);
        // Every reader refuses such text, parseObjectToRewrite included, and reports it as
        // notJson.
        EXPECT_EQ(rewrite.problem, JsonText::RewriteProblem::notJson);
    }
    EXPECT_EQ(JsonText::parse(R"({"a":"x\u0000y"})"), (Json{{"a", "x\0y"s}})) << "an escaped NUL is text";
}

TEST(JsonText, RewritableObjects)
{
    using Problem = JsonText::RewriteProblem;
    struct Case {
        const char* name;
        const char* text;
        std::optional<Problem> problem; // nothing: accepted
    };
    // A number is accepted only if printing it again gives the same text. So 0.1, 1.0, -0.0 and
    // 1e+22 pass, while -0, 1.50, 1e3 and 1E+22 do not.
    const Case cases[] = {
        {"plain settings", R"({"model": "opus", "hooks": {"Stop": [{"hooks": []}]}})", std::nullopt},
        {"a key repeated at the top", R"({"hooks": {}, "hooks": {"Stop": []}})", Problem::repeatedKey},
        {"a key repeated deep in a list",
         R"({"hooks": {"Stop": [{"hooks": [{"command": "a", "command": "b"}]}]}})", Problem::repeatedKey},
        {"a key repeated through an escape", R"({"a": 1, "\u0061": 2})", Problem::repeatedKey},
        {"the same key in sibling objects", R"({"a": {"x": 1}, "b": {"x": 2}, "c": [{"x": 3}, {"x": 4}]})",
         std::nullopt},
        {"the same key at two depths", R"({"x": {"x": {"x": 1}}})", std::nullopt},
        {"a key again after its object closed", R"({"a": {"b": 1}, "b": 2})", std::nullopt},
        {"numbers printed as written",
         R"({"i": 0, "n": -42, "u": 18446744073709551615, "min": -9223372036854775808, "f": 0.1, "w": 1.0,
             "z": -0.0, "e": 1e+22, "t": 5e-324, "l": [1, -2.5, 3]})",
         std::nullopt},
        {"minus zero", R"({"a": -0})", Problem::inexactNumber},
        {"a trailing zero", R"({"a": 1.50})", Problem::inexactNumber},
        {"an exponent of a whole number", R"({"a": 1e3})", Problem::inexactNumber},
        {"a capital exponent", R"({"a": 1E+22})", Problem::inexactNumber},
        {"an integer beyond 64 bits", R"({"a": 12345678901234567890123})", Problem::inexactNumber},
        {"below the least 64-bit integer", R"({"a": -9223372036854775809})", Problem::inexactNumber},
        {"a changed number inside a list", R"({"a": [1, 2, 0.50]})", Problem::inexactNumber},
        {"number-like text in strings", R"({"-0": "1.50", "b": "1e3 \"-0\" \\", "c": 7})", std::nullopt},
        {"a changed number after an escaped backslash", R"({"a": "\\", "b": -0})", Problem::inexactNumber},
        {"literals", R"({"a": true, "b": false, "c": null})", std::nullopt},
        {"not an object", "[1]", Problem::notAnObject},
        {"not JSON", R"({"a": )", Problem::notJson},
        // With several problems, the one to mend first is named.
        {"a repeated key, then a syntax error", R"({"a": 1, "a": 2, )", Problem::notJson},
        {"a repeated key and a changed number", R"({"a": 1.50, "a": 2})", Problem::repeatedKey},
        {"a list holding a repeated key", R"([{"a": 1, "a": 2}])", Problem::notAnObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonText::RewritableObject parsed = JsonText::parseObjectToRewrite(c.text);
        EXPECT_EQ(parsed.problem, c.problem);
        EXPECT_EQ(parsed.object.has_value(), !c.problem.has_value());
        if (parsed.object) {
            // An accepted object must equal the library's own parse of the same text.
            EXPECT_EQ(*parsed.object, Json::parse(c.text));
        }
    }

    // The enclosing object adds one level, so depth arrays give depth + 1 levels in total.
    const auto nested = [](int depth) {
        return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    // maxDepth - 1 arrays plus the object is exactly maxDepth levels, which is accepted; one array
    // more is refused.
    EXPECT_TRUE(JsonText::parseObjectToRewrite(nested(JsonText::maxDepth - 1)));
    EXPECT_FALSE(JsonText::parseObjectToRewrite(nested(JsonText::maxDepth))) << "the nesting limit holds";
}
