#include <CorvelCore/HookEnvelope.h>

#include <gtest/gtest.h>

using namespace corvel;
using nlohmann::json;

TEST(HookEnvelope, EncodeWritesOneLine)
{
    const json payload = {{"hook_event_name", "Stop"}, {"nested", {{"a", {1, 2}}}}};
    const auto line = HookEnvelope::encode("claude", payload, std::nullopt);
    ASSERT_TRUE(line);
    ASSERT_EQ(line->back(), '\n');
    EXPECT_EQ(line->find('\n'), line->size() - 1) << "exactly one line feed";
    const json back = json::parse(line->substr(0, line->size() - 1));
    EXPECT_EQ(back, (json{{"source", "claude"}, {"event", payload}})) << "no origin key without an origin";

    const auto withOrigin = HookEnvelope::encode("codex", payload, "com.microsoft.VSCode");
    EXPECT_EQ(json::parse(*withOrigin).at("origin"), "com.microsoft.VSCode");

    EXPECT_EQ(HookEnvelope::encode("claude", json::array(), std::nullopt), std::nullopt);
}

TEST(HookEnvelope, DecodeSkipsBadLinesAndKeepsOrder)
{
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
    EXPECT_EQ(messages[0], (HookEnvelope::Message{"codex", json{{"n", 1}}, "o"}));
    EXPECT_EQ(messages[1], (HookEnvelope::Message{"claude", json{{"n", 2}}, std::nullopt}));
    EXPECT_EQ(messages[2], (HookEnvelope::Message{"claude", json{{"n", 3}}, std::nullopt}))
        << "the last line needs no line feed";

    EXPECT_TRUE(HookEnvelope::decode("").empty());
    EXPECT_TRUE(HookEnvelope::decode("\n\n\n").empty());
}

TEST(HookEnvelope, RoundTrip)
{
    const json payload = {{"prompt", "line one\nline two \u00e9"}, {"n", 1.5}};
    const auto line = HookEnvelope::encode("gemini", payload, "origin");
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
    EXPECT_TRUE(HookEnvelope::decode(deep).empty());
}
