/*
 * Checks WakeWord::command, which finds a greeting followed by a wake name and returns the words
 * after it, and checks that every listed name and greeting wakes.
 */
#include <CorvelCore/WakeWord.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace corvel;

// Only the words after the last wake phrase count. A wake phrase with nothing after it gives an
// empty command, unlike no wake phrase, which gives nullopt. The name may be fused to the
// greeting, but a name without a greeting does not wake.
TEST(WakeWord, Command)
{
    struct Case {
        const char* transcript;
        std::optional<std::string> command;
    };
    const Case cases[] = {
        {"hey pemble what time is it", "what time is it"},
        {"Hey Pemble, play music!", "play music"},
        {"ok pemble", ""},
        {"heypemble open mail", "open mail"},
        {"hi pebble lock", "lock"},
        {"hey pemble stop hey pemble play", "play"},
        {"pemble what time is it", std::nullopt},
        {"hello there pemble", std::nullopt},
        {"hey", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WakeWord::command(c.transcript), c.command) << c.transcript;
}

// Each name is at least five bytes long and must wake whether or not a space follows the greeting.
TEST(WakeWord, EveryNameAndGreetingWakes)
{
    EXPECT_EQ(WakeWord::name, "Pemble");
    EXPECT_TRUE(WakeWord::names().contains("pemble"));
    EXPECT_TRUE(WakeWord::names().contains("pembles"));
    for (const std::string& name : WakeWord::names()) {
        EXPECT_GE(name.size(), 5u) << name;
        EXPECT_EQ(WakeWord::command("hey " + name + " go"), "go") << name;
        EXPECT_EQ(WakeWord::command("hey" + name + " go"), "go") << name;
    }
    for (const std::string& greeting : WakeWord::greetings())
        EXPECT_EQ(WakeWord::command(greeting + " Pemble go"), "go") << greeting;
}
