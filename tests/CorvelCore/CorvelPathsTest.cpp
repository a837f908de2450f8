/*
 * Tests how CorvelPaths derives the app's folders, socket and hook files from environment
 * variables, the passwd file and the effective user id. Nested ScopedEnv blocks limit each
 * setting, so checks after a block see the outer values again. sessionRuntimeFolder is called
 * directly, with a temporary tree passed as the users' root, to check which candidate folders it
 * accepts. passwdHome reads a written passwd file and is then compared with the system's getpwuid.
 */
#include <CorvelCore/CorvelPaths.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

using namespace corvel;
using test::ScopedEnv;

TEST(CorvelPaths, SupportAndRuntimeFolders)
{
    // HOME is fixed so that the fallback under .local/share has a known value.
    ScopedEnv home("HOME", "/home/tester");
    {
        // An unset XDG_DATA_HOME falls back to HOME plus .local/share.
        ScopedEnv data("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(CorvelPaths::supportDirectory(), "/home/tester/.local/share/Corvel");
    }
    {
        // A relative XDG_DATA_HOME is treated like an unset one: only an absolute value is used.
        ScopedEnv data("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ(CorvelPaths::supportDirectory(), "/home/tester/.local/share/Corvel");
    }
    // This setting stays for the rest of the test and also decides the last fallback below,
    // "/data/Corvel/run".
    ScopedEnv data("XDG_DATA_HOME", "/data");
    EXPECT_EQ(CorvelPaths::supportDirectory(), "/data/Corvel");
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
        EXPECT_EQ(CorvelPaths::runtimeDirectory(), "/run/user/1000/Corvel") << "as the session names it";
    }
    // Without one (su, env -i, cron), the user's own folder as the app finds
    // it, so the hook tool meets the session's copy; else never a predictable
    // path in /tmp.
    const std::optional<std::filesystem::path> own = CorvelPaths::sessionRuntimeFolder(nullptr, "/run/user", ::geteuid());
    // A null pointer means unset. Unset, empty and relative values all count as having no usable
    // XDG_RUNTIME_DIR.
    for (const char* unset : {static_cast<const char*>(nullptr), "", "relative"}) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", unset ? std::optional<std::string>(unset) : std::nullopt);
        // With no accepted private folder, the runtime folder is the support folder plus "run", so
        // the path never lands in /tmp.
        EXPECT_EQ(CorvelPaths::runtimeDirectory(), own ? *own / "Corvel" : "/data/Corvel/run");
    }
}

TEST(CorvelPaths, TheSessionRuntimeFolderIsTheEnvironmentsElseTheUsersPrivateOne)
{
    test::TempDir dir;
    const uid_t me = ::geteuid();
    const auto users = dir / "user";
    // The user's candidate folder is the users root plus the decimal uid, for example users/1000
    // for uid 1000.
    const auto mine = users / std::to_string(me);
    const auto named = dir / "named";
    std::filesystem::create_directories(named);
    // The mode decides the outcome: a 0700 folder is accepted and a 0755 one is refused as open to
    // others.
    const auto makeMine = [&](mode_t mode) {
        std::filesystem::create_directories(mine);
        ::chmod(mine.c_str(), mode);
    };
    struct Row {
        const char* name;
        std::optional<std::string> xdg;
        std::function<void()> setUp;
        uid_t uid;
        std::optional<std::filesystem::path> folder;
    };
    // Each row gives the XDG value, the setup of the users tree, the uid asked for and the folder
    // expected.
    const Row rows[] = {
        {"the environment's folder", named.string(), [&] { makeMine(0700); }, me, named},
        {"unset: the user's private folder", std::nullopt, [&] { makeMine(0700); }, me, mine},
        {"empty: the same", std::string(), [&] { makeMine(0700); }, me, mine},
        {"relative: the same", std::string("run"), [&] { makeMine(0700); }, me, mine},
        {"missing: the same", (dir / "gone").string(), [&] { makeMine(0700); }, me, mine},
        {"unset, and the user's folder open to others", std::nullopt, [&] { makeMine(0755); }, me, std::nullopt},
        {"unset, and no folder of the user's", std::nullopt, [] {}, me, std::nullopt},
        {"unset, and the folder another user's", std::nullopt,
         [&] {
             // The test's own user creates this folder. Asking for uid me+1 then yields nothing,
             // so a folder that exists with mode 0700 is still refused when its owner differs from
             // the uid asked for.
             std::filesystem::create_directories(users / std::to_string(me + 1));
             ::chmod((users / std::to_string(me + 1)).c_str(), 0700);
         },
         me + 1, std::nullopt},
        {"unset, and a link in the user's folder's place", std::nullopt,
         [&] {
             std::filesystem::create_directories(users);
             ::chmod(named.c_str(), 0700);
             // A link at the user's path to a private 0700 folder is refused, so the check does
             // not follow a link standing in the folder's place.
             std::filesystem::create_directory_symlink(named, mine);
         },
         me, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts with no users folder, so one row's setup cannot leak into the next.
        std::filesystem::remove_all(users);
        row.setUp();
        // An unset row is passed as nullptr, the same as an absent environment variable.
        EXPECT_EQ(CorvelPaths::sessionRuntimeFolder(row.xdg ? row.xdg->c_str() : nullptr, users, row.uid),
                  row.folder);
    }
}


TEST(CorvelPaths, SocketPathOverride)
{
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    {
        // An empty CORVEL_SOCKET counts as unset, so the path is the runtime folder plus
        // Corvel/corvel.sock.
        ScopedEnv socket("CORVEL_SOCKET", "");
        EXPECT_EQ(CorvelPaths::socketPath(), "/run/user/1000/Corvel/corvel.sock");
    }
    // This path is 203 bytes, more than a Unix socket address can hold; socketPath applies no
    // length check.
    const std::string tooLong = "/x/" + std::string(200, 'a');
    ScopedEnv socket("CORVEL_SOCKET", tooLong);
    EXPECT_EQ(CorvelPaths::socketPath(), tooLong) << "taken unchanged, even when too long";
}

TEST(CorvelPaths, HookFiles)
{
    ScopedEnv home("HOME", "/home/tester");
    {
        // Without the override, this settings file sits under HOME.
        ScopedEnv claude("CORVEL_CLAUDE_SETTINGS", std::nullopt);
        EXPECT_EQ(CorvelPaths::claudeSettingsURL(), "/home/tester/.claude/settings.json");
    }
    ScopedEnv claude("CORVEL_CLAUDE_SETTINGS", "/elsewhere/settings.json");
    // With the override set, hookFileURL for this agent kind ignores the home argument it is
    // given.
    EXPECT_EQ(CorvelPaths::hookFileURL(spec(AgentKind::claude), "/ignored"), "/elsewhere/settings.json");
    // Other kinds build their file from the home passed in, not from HOME.
    EXPECT_EQ(CorvelPaths::hookFileURL(spec(AgentKind::copilotCLI), "/h"), "/h/.copilot/hooks/corvel.json");
    // A kind that has no hook file gives nullopt.
    EXPECT_EQ(CorvelPaths::hookFileURL(spec(AgentKind::zed), "/h"), std::nullopt);
}

TEST(CorvelPaths, HomeFromThePasswdFile)
{
    test::TempDir dir;
    const auto file = dir / "passwd";
    // The lines cover a normal entry, a comment, a "+" NIS line, a line cut short after the uid,
    // an empty home field, a missing shell field, and a last line with no line feed.
    std::ofstream(file) << "root:x:0:0:root:/root:/bin/bash\n"
                           "# a comment\n"
                           "+::::::\n"
                           "short:x:1001\n"
                           "emptyhome:x:1002:1002:Nobody::/bin/sh\n"
                           "me:x:1000:1000:Me Myself,,,:/home/me:/bin/zsh\n"
                           "tenthousand:x:10000:10000::/home/ten:/bin/sh\n"
                           "nohell:x:1003:1003::/home/nohell\n"
                           "last:x:1004:1004::/home/last:/bin/sh";
    struct Case {
        const char* name;
        unsigned uid;
        std::optional<std::filesystem::path> home;
    };
    // Uid 100 finds nothing, so the uid field is matched whole and not as a prefix of 1000 or
    // 10000.
    const Case cases[] = {
        {"the first line", 0, "/root"},
        {"after a comment and a NIS line", 1000, "/home/me"},
        {"a longer id", 10000, "/home/ten"},
        {"nobody with that id", 1, std::nullopt},
        {"not the start of 1000 or 10000", 100, std::nullopt},
        {"a line cut short", 1001, std::nullopt},
        {"an empty home field", 1002, std::nullopt},
        {"no shell field", 1003, "/home/nohell"},
        {"no final line feed", 1004, "/home/last"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorvelPaths::passwdHome(c.uid, file), c.home) << c.name;
    // A missing passwd file gives nullopt rather than an error.
    EXPECT_EQ(CorvelPaths::passwdHome(0, dir / "missing"), std::nullopt);

    // Without $HOME, the same folder as the system's own look-up.
    ScopedEnv home("HOME", std::nullopt);
    // getpwuid may consult more sources than the local file, so it is the reference only when that
    // file lists the user.
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // When the local file does not list the user, homeDirectory falls back to "/".
    if (CorvelPaths::passwdHome(::getuid()))
        EXPECT_EQ(CorvelPaths::homeDirectory(), entry->pw_dir);
    else
        EXPECT_EQ(CorvelPaths::homeDirectory(), "/") << "a user the local file does not list";
}
