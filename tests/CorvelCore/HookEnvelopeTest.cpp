/*
 * Tests HookEnvelope, which wraps an agent's hook payload as one line of JSON holding source,
 * event and an optional origin, and decodes a byte stream of such lines. encode takes a parsed
 * payload, while encodeText takes the agent's raw text and compacts it without reparsing its
 * numbers. decode skips lines it cannot use and keeps the order of the rest, so encoded lines can
 * be concatenated and read back.
 */
#include <CorvelCore/HookEnvelope.h>

#include <gtest/gtest.h>

using namespace corvel;
using nlohmann::json;

TEST(HookEnvelope, EncodeWritesOneLine)
{
    const json payload = {{"hook_event_name", "Stop"}, {"nested", {{"a", {1, 2}}}}};
    // The origin is optional; when it is nullopt the origin key is left out entirely.
    const auto line = HookEnvelope::encode("claude", payload, std::nullopt);
    ASSERT_TRUE(line);
    // The line ends in its one line feed, which is the separator decode splits on.
    ASSERT_EQ(line->back(), '\n');
    EXPECT_EQ(line->find('\n'), line->size() - 1) << "exactly one line feed";
    const json back = json::parse(line->substr(0, line->size() - 1));
    EXPECT_EQ(back, (json{{"source", "claude"}, {"event", payload}})) << "no origin key without an origin";

    const auto withOrigin = HookEnvelope::encode("codex", payload, "com.microsoft.VSCode");
    EXPECT_EQ(json::parse(*withOrigin).at("origin"), "com.microsoft.VSCode");

    // Only an object payload is encoded; an array gives nullopt.
    EXPECT_EQ(HookEnvelope::encode("claude", json::array(), std::nullopt), std::nullopt);
}

TEST(HookEnvelope, DecodeSkipsBadLinesAndKeepsOrder)
{
    // Blank lines, a string or array event, text that is not JSON and a top-level array are all
    // skipped.
    const std::string bytes = "\n\n"
                              R"({"source":"codex","event":{"n":1},"origin":"o"})"
                              "\n"
                              R"({"source":"x","event":"string"})"
                              "\n"
                              R"({"source":"x","event":[1]})"
                              "\nnot json\n"
                              R"([1,2])"
                              "\n"
                              R"({"event":{"n":2},"origin":5})"
                              "\n"
                              R"({"source":7,"event":{"n":3}})";
    const auto messages = HookEnvelope::decode(bytes);
    ASSERT_EQ(messages.size(), 3u);
    // A string origin is kept as given.
    EXPECT_EQ(messages[0], (HookEnvelope::Message{"codex", json{{"n", 1}}, "o"}));
    // A missing source defaults to "claude", and a non-string origin is dropped rather than
    // rejecting the line.
    EXPECT_EQ(messages[1], (HookEnvelope::Message{"claude", json{{"n", 2}}, std::nullopt}));
    // A non-string source also becomes "claude".
    EXPECT_EQ(messages[2], (HookEnvelope::Message{"claude", json{{"n", 3}}, std::nullopt}))
        << "the last line needs no line feed";

    EXPECT_TRUE(HookEnvelope::decode("").empty());
    EXPECT_TRUE(HookEnvelope::decode("\n\n\n").empty());
}

TEST(HookEnvelope, RoundTrip)
{
    const json payload = {{"prompt", "line one\nline two \u00e9"}, {"n", 1.5}};
    const auto line = HookEnvelope::encode("gemini", payload, "origin");
    // Two lines run together with no gap between them decode as two messages in order.
    const auto messages = HookEnvelope::decode(*line + *line);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], (HookEnvelope::Message{"gemini", payload, "origin"}));
}

TEST(HookEnvelope, DeeplyNestedLineIsRefused)
{
    std::string deep = R"({"source":"claude","event":{"x":)";
    for (int i = 0; i < 5000; ++i)
        deep += "[";
    for (int i = 0; i < 5000; ++i)
        deep += "]";
    deep += "}}\n";
    // The 5000 nested arrays go past the parser's nesting limit, so the line is dropped instead of
    // parsed.
    EXPECT_TRUE(HookEnvelope::decode(deep).empty());
}

TEST(HookEnvelope, EncodeTextKeepsTheAgentsJsonCompact)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"pretty printed", "{\n  \"hook_event_name\": \"Stop\",\n\t\"n\": [ 1 , 2 ]\r\n}\n"},
        {"spaces inside strings stay", R"({"prompt":"a  b \" c\\"  ,  "x":"\n"})"},
        {"numbers as written", R"({"big":1e5,"small":-0.50,"e":2E-3})"},
        {"byte order mark", "\xEF\xBB\xBF{\"a\":1}"},
        {"escaped backslash before a quote", R"({"p":"C:\\" , "q" : 1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = HookEnvelope::encodeText("cursor", c.text, "com.microsoft.VSCode");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->find('\n'), line->size() - 1) << "exactly one line feed";
        // envelopeBytes bounds the added overhead, since compacting removes whitespace but never
        // adds any.
        EXPECT_LE(line->size(), c.text.size() + HookEnvelope::envelopeBytes);
        const auto messages = HookEnvelope::decode(*line);
        ASSERT_EQ(messages.size(), 1u);
        // A byte order mark is stripped before the text is embedded, so the expectation parses the
        // text without it.
        const std::string_view body = std::string_view(c.text).starts_with("\xEF\xBB\xBF")
                                          ? std::string_view(c.text).substr(3)
                                          : std::string_view(c.text);
        EXPECT_EQ(messages[0], (HookEnvelope::Message{"cursor", json::parse(body), "com.microsoft.VSCode"}));
    }
    // The number keeps its written spelling, 1e5, instead of being reprinted.
    EXPECT_NE(HookEnvelope::encodeText("claude", R"({"big": 1e5})", std::nullopt)->find("1e5"),
              std::string::npos);
    // A source name of envelopeBytes characters is refused, so the source's length counts against
    // that bound.
    EXPECT_EQ(HookEnvelope::encodeText(std::string(HookEnvelope::envelopeBytes, 's'), "{}", std::nullopt),
              std::nullopt);
}
