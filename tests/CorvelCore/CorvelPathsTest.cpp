#include <CorvelCore/CorvelPaths.h>

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace corvel;
using test::ScopedEnv;

TEST(CorvelPaths, SupportAndRuntimeFolders)
{
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv data("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(CorvelPaths::supportDirectory(), "/home/tester/.local/share/Corvel");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ(CorvelPaths::supportDirectory(), "/home/tester/.local/share/Corvel");
    }
    ScopedEnv data("XDG_DATA_HOME", "/data");
    EXPECT_EQ(CorvelPaths::supportDirectory(), "/data/Corvel");
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
        EXPECT_EQ(CorvelPaths::runtimeDirectory(), "/run/user/1000/Corvel");
    }
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(CorvelPaths::runtimeDirectory(), "/data/Corvel/run") << "never a predictable path in /tmp";
}

TEST(CorvelPaths, SocketPathOverride)
{
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    {
        ScopedEnv socket("CORVEL_SOCKET", "");
        EXPECT_EQ(CorvelPaths::socketPath(), "/run/user/1000/Corvel/corvel.sock");
    }
    const std::string tooLong = "/x/" + std::string(200, 'a');
    ScopedEnv socket("CORVEL_SOCKET", tooLong);
    EXPECT_EQ(CorvelPaths::socketPath(), tooLong) << "taken unchanged, even when too long";
}

TEST(CorvelPaths, HookFiles)
{
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv claude("CORVEL_CLAUDE_SETTINGS", std::nullopt);
        EXPECT_EQ(CorvelPaths::claudeSettingsURL(), "/home/tester/.claude/settings.json");
    }
    ScopedEnv claude("CORVEL_CLAUDE_SETTINGS", "/elsewhere/settings.json");
    EXPECT_EQ(CorvelPaths::hookFileURL(spec(AgentKind::claude), "/ignored"), "/elsewhere/settings.json");
    EXPECT_EQ(CorvelPaths::hookFileURL(spec(AgentKind::copilotCLI), "/h"), "/h/.copilot/hooks/corvel.json");
    EXPECT_EQ(CorvelPaths::hookFileURL(spec(AgentKind::zed), "/h"), std::nullopt);
}
