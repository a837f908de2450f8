/*
 * Tests installing, detecting and removing the tool's hook handlers in agent configuration files
 * of several JSON layouts, chosen by HookMechanism. install adds the tool's handler to each event
 * while keeping foreign entries and other keys, backs the file up once beside it, keeps its mode
 * and follows symbolic links to their target; uninstall takes out only the tool's entries. Files
 * that could not be rewritten faithfully (invalid JSON, unexpected hook shapes, repeated keys,
 * numbers that would print differently, or a foreign file for the mechanism that owns its whole
 * file) are refused with a HookInstallError and left byte for byte as they were. A HookResult is
 * empty on success and otherwise holds the error and a description.
 */
#include <CorvelCore/AgentHooks.h>

#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace corvel;
namespace fs = std::filesystem;

namespace {

// Written into the files and compared against; the tests do not run this path.
const std::string helper = "/opt/quelby/libexec/quelby/corvel-hook";

std::string installedText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates missing parent folders first, and writes the whole string, embedded NUL bytes included.
void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

Json readJson(const fs::path& path)
{
    return Json::parse(installedText(path));
}

// The backup sits beside the file, with .corvel-backup appended to the full name.
fs::path backupOf(const fs::path& path)
{
    return fs::path(path.string() + ".corvel-backup");
}

mode_t installedModeOf(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Reduces a result to its install refusal; an empty result, meaning success, gives nullopt.
std::optional<HookInstallError> refusal(const HookResult& result)
{
    return result ? result->installError() : std::nullopt;
}

} // namespace

TEST(HookInstaller, ClaudeInstallKeepsTheUsersSettingsAndBacksUp)
{
    test::TempDir dir;
    const fs::path file = dir / "settings.json";
    const std::string original =
        R"({"model": "opus", "hooks": {"PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "guard.sh"}]}]}})";
    writeText(file, original);

    ASSERT_EQ(AgentHookInstaller::install(HookMechanism::claudeSettings, file, helper), std::nullopt);
    const Json result = readJson(file);
    EXPECT_EQ(result["model"], "opus");
    // The user's existing group stays first and unchanged.
    EXPECT_EQ(result["hooks"]["PreToolUse"][0], Json::parse(original)["hooks"]["PreToolUse"][0]);
    for (const std::string& event : HookInstaller::events()) {
        SCOPED_TRACE(event);
        // In every event the tool's group comes last and holds one handler.
        EXPECT_EQ(result["hooks"][event].back(), (Json{{"hooks", {HookInstaller::handler(helper)}}}));
    }
    // In this style the handler carries the bare path and passes the word in args, with a timeout
    // of 5 and async set.
    EXPECT_EQ(HookInstaller::handler(helper),
              Json::parse(R"({"type": "command", "command": ")" + helper +
                          R"(", "args": ["claude"], "timeout": 5, "async": true})"))
        << "the path unquoted, the word in args";
    // Keys are written in sorted order, so hooks precedes model.
    EXPECT_LT(installedText(file).find("\"hooks\""), installedText(file).find("\"model\"")) << "keys are sorted";
    // The backup holds the file's bytes from before the first install.
    EXPECT_EQ(installedText(backupOf(file)), original);

    EXPECT_TRUE(AgentHookInstaller::isInstalled(HookMechanism::claudeSettings, file, helper));
    // nullopt accepts any helper path; a given path has to match the installed handlers.
    EXPECT_TRUE(AgentHookInstaller::isInstalled(HookMechanism::claudeSettings, file, std::nullopt));
    EXPECT_FALSE(AgentHookInstaller::isInstalled(HookMechanism::claudeSettings, file, "/moved/corvel-hook"))
        << "the app moved: the old handlers no longer count";

    // Installing with a new path replaces the old handlers rather than adding beside them.
    ASSERT_EQ(AgentHookInstaller::install(HookMechanism::claudeSettings, file, "/moved/corvel-hook"),
              std::nullopt);
    EXPECT_TRUE(AgentHookInstaller::isInstalled(HookMechanism::claudeSettings, file, "/moved/corvel-hook"));
    EXPECT_EQ(installedText(file).find(helper), std::string::npos) << "old handlers replaced";
}

// Every style: installing twice equals installing once, and uninstall gives
// back exactly what the user had.
TEST(HookInstaller, InstallIsRepeatableAndUninstallRestores)
{
    struct Case {
        const char* name;
        HookMechanism mechanism;
        std::optional<std::string> original;
    };
    const Case cases[] = {
        {"claude", HookMechanism::claudeSettings,
         R"({"env": {"A": "1"}, "hooks": {"Stop": [{"hooks": [{"type": "command", "command": "notify-send done"}]}]}})"},
        {"codex", HookMechanism::codexHooks,
         R"({"hooks": {"PreToolUse": [{"matcher": "shell", "hooks": [{"type": "command", "command": "audit"}]}]}})"},
        {"cursor keeps its version", HookMechanism::cursorHooks,
         R"({"version": 2, "hooks": {"stop": [{"command": "say bye"}], "afterFileEdit": [{"command": "fmt"}]}})"},
        {"gemini", HookMechanism::geminiSettings,
         R"({"ui": {"theme": "dark"}, "hooks": {"BeforeTool": [{"matcher": "write_file", "hooks": [{"name": "lint", "type": "command", "command": "lint.sh"}]}]}})"},
        {"copilot", HookMechanism::copilotHooks, std::nullopt},
        {"claude without a file", HookMechanism::claudeSettings, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // The agent folder does not exist in the cases without an original, so install has to
        // create it.
        const fs::path file = dir / "agent/hooks.json";
        if (c.original)
            writeText(file, *c.original);

        ASSERT_EQ(AgentHookInstaller::install(c.mechanism, file, helper), std::nullopt);
        // Byte equality after a second install shows that installing again changes nothing.
        const std::string once = installedText(file);
        ASSERT_EQ(AgentHookInstaller::install(c.mechanism, file, helper), std::nullopt);
        EXPECT_EQ(installedText(file), once);
        EXPECT_TRUE(AgentHookInstaller::isInstalled(c.mechanism, file, helper));
        if (c.mechanism == HookMechanism::cursorHooks) {
            EXPECT_EQ(readJson(file)["version"], 2);
        }

        // Uninstall gives back JSON equal to the original, not the same bytes, since keys are
        // rewritten sorted.
        ASSERT_EQ(AgentHookInstaller::uninstall(c.mechanism, file), std::nullopt);
        EXPECT_FALSE(AgentHookInstaller::isInstalled(c.mechanism, file, std::nullopt));
        // This mechanism's file belongs wholly to the tool, so uninstall deletes it.
        if (c.mechanism == HookMechanism::copilotHooks) {
            EXPECT_FALSE(fs::exists(file));
        } else {
            // Without an original, an empty object is left where the file was created.
            EXPECT_EQ(readJson(file), c.original ? Json::parse(*c.original) : Json::object());
        }
    }
}

TEST(HookInstaller, FileLayoutsOfEachStyle)
{
    test::TempDir dir;
    const fs::path codex = dir / "codex.json", gemini = dir / "gemini.json", cursor = dir / "cursor.json",
                   copilot = dir / "copilot.json";
    ASSERT_EQ(AgentHookInstaller::install(HookMechanism::codexHooks, codex, helper), std::nullopt);
    ASSERT_EQ(AgentHookInstaller::install(HookMechanism::geminiSettings, gemini, helper), std::nullopt);
    ASSERT_EQ(AgentHookInstaller::install(HookMechanism::cursorHooks, cursor, helper), std::nullopt);
    ASSERT_EQ(AgentHookInstaller::install(HookMechanism::copilotHooks, copilot, helper), std::nullopt);

    // The other styles run a shell command: the path in single quotes, then the mechanism word.
    const std::string quoted = "'" + helper + "'";
    // Eight events, each holding the tool's group.
    EXPECT_EQ(readJson(codex)["hooks"].size(), 8u);
    EXPECT_EQ(readJson(codex)["hooks"]["Interrupt"],
              Json::parse(R"([{"hooks": [{"type": "command", "command": ")" + quoted +
                          R"( codex", "timeout": 3}]}])"));
    EXPECT_EQ(
        readJson(gemini)["hooks"]["BeforeAgent"],
        Json::parse(R"([{"matcher": "*", "hooks": [{"name": "corvel", "type": "command", "command": ")" +
                    quoted + R"( gemini", "timeout": 5000}]}])"));
    // The flat style: version 1 and five events, each listing the handler directly rather than
    // inside a group.
    EXPECT_EQ(readJson(cursor), Json::parse(R"({"version": 1, "hooks": {
        "sessionStart": [{"command": ")" + quoted +
                                            R"( cursor", "timeout": 5}],
        "beforeSubmitPrompt": [{"command": ")" +
                                            quoted + R"( cursor", "timeout": 5}],
        "postToolUse": [{"command": ")" + quoted +
                                            R"( cursor", "timeout": 5}],
        "stop": [{"command": ")" + quoted + R"( cursor", "timeout": 5}],
        "sessionEnd": [{"command": ")" + quoted +
                                            R"( cursor", "timeout": 5}]}})"));
    const Json copilotFile = readJson(copilot);
    // Version 1 and six events, with the event name as an extra word and the timeout under
    // timeoutSec.
    EXPECT_EQ(copilotFile["version"], 1);
    EXPECT_EQ(copilotFile["hooks"].size(), 6u);
    EXPECT_EQ(copilotFile["hooks"]["agentStop"], Json::parse(R"([{"type": "command", "command": ")" + quoted +
                                                             R"( copilot agentStop", "timeoutSec": 5}])"));

    // One event missing reads as not installed.
    Json edited = readJson(codex);
    // isInstalled requires every event, so removing one reports not installed.
    edited["hooks"].erase("Interrupt");
    writeText(codex, edited.dump());
    EXPECT_FALSE(AgentHookInstaller::isInstalled(HookMechanism::codexHooks, codex, std::nullopt));
}

TEST(HookInstaller, SharedGroupKeepsTheForeignHandler)
{
    test::TempDir dir;
    const fs::path file = dir / "settings.json";
    // The group mixes a user handler with a handler pointing at a corvel-hook in another place.
    writeText(file, R"({"hooks": {"Stop": [{"matcher": "x", "hooks": [
        {"type": "command", "command": "mine.sh"},
        {"type": "command", "command": "/old/place/corvel-hook"}]}]}})");
    const Json foreignOnly =
        Json::parse(R"({"matcher": "x", "hooks": [{"type": "command", "command": "mine.sh"}]})");

    // Install strips the stale handler from the shared group, keeps that group with the user's
    // handler, and appends its own group.
    ASSERT_EQ(HookInstaller::install(file, helper), std::nullopt);
    const Json stop = readJson(file)["hooks"]["Stop"];
    ASSERT_EQ(stop.size(), 2u);
    EXPECT_EQ(stop[0], foreignOnly);
    EXPECT_EQ(stop[1]["hooks"][0]["command"], helper);

    // Uninstall leaves just the user's group.
    ASSERT_EQ(HookInstaller::uninstall(file), std::nullopt);
    EXPECT_EQ(readJson(file)["hooks"]["Stop"], Json::array({foreignOnly}));
}

TEST(HookInstaller, UnreadableFilesAreLeftUntouched)
{
    using namespace std::string_literals;
    // The messages name the file by its base name.
    const std::string notJson = "settings.json is not valid JSON, so it was left untouched.";
    const std::string oddHooks =
        "settings.json holds hooks in a form Corvel does not edit, so it was left untouched.";
    struct Case {
        const char* name;
        HookMechanism mechanism;
        std::string content;
        HookInstallError refusal;
        std::string message;
    };
    // unreadableSettings covers text that is not one JSON object; unexpectedHooks covers valid
    // JSON whose hooks are not an object of lists of objects.
    const Case cases[] = {
        {"not JSON", HookMechanism::claudeSettings, "{\"hooks\": ", HookInstallError::unreadableSettings,
         notJson},
        {"a list at the top", HookMechanism::claudeSettings, "[]", HookInstallError::unreadableSettings,
         notJson},
        // Regression: read as {} and written back without what followed the NUL.
        {"a NUL after the object", HookMechanism::claudeSettings, "{\"hooks\": {}}\0{\"model\": \"opus\"}"s,
         HookInstallError::unreadableSettings, notJson},
        // Regression: these were read as empty and replaced by the tool's entries.
        {"hooks is text", HookMechanism::claudeSettings, R"({"hooks": "see README"})",
         HookInstallError::unexpectedHooks, oddHooks},
        {"an event holds an object", HookMechanism::codexHooks,
         R"({"hooks": {"Stop": {"command": "mine.sh"}}})", HookInstallError::unexpectedHooks, oddHooks},
        {"an event list holds text", HookMechanism::geminiSettings,
         R"({"hooks": {"AfterTool": ["mine.sh"]}})", HookInstallError::unexpectedHooks, oddHooks},
        {"flat hooks is a list", HookMechanism::cursorHooks, R"({"version": 1, "hooks": [{"command": "x"}]})",
         HookInstallError::unexpectedHooks, oddHooks},
        {"flat event holds a number", HookMechanism::cursorHooks, R"({"hooks": {"stop": 3}})",
         HookInstallError::unexpectedHooks, oddHooks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path file = dir / "settings.json";
        // The string keeps the embedded NUL, so it and what follows reach the file.
        writeText(file, c.content);
        const HookResult result = AgentHookInstaller::install(c.mechanism, file, helper);
        EXPECT_EQ(refusal(result), c.refusal);
        if (result) {
            EXPECT_EQ(result->description(), c.message);
        }
        // Refused files keep their exact bytes and get no backup.
        EXPECT_EQ(installedText(file), c.content);
        EXPECT_FALSE(fs::exists(backupOf(file)));
        EXPECT_FALSE(AgentHookInstaller::isInstalled(c.mechanism, file, std::nullopt));
    }

    test::TempDir dir;
    const fs::path blank = dir / "blank.json";
    // Whitespace-only content is taken as an empty object.
    writeText(blank, " \n\t\r\n");
    ASSERT_EQ(AgentHookInstaller::install(HookMechanism::claudeSettings, blank, helper), std::nullopt)
        << "a blank file is an empty object";
    EXPECT_TRUE(AgentHookInstaller::isInstalled(HookMechanism::claudeSettings, blank, helper));

    const fs::path folder = dir / "folder.json";
    fs::create_directory(folder);
    // A folder at the path is a file error, not an install refusal.
    const HookResult failed = AgentHookInstaller::install(HookMechanism::claudeSettings, folder, helper);
    ASSERT_TRUE(failed.has_value());
    // fileError carries the system error from the attempt.
    EXPECT_EQ(failed->fileError(), std::errc::is_a_directory);
    EXPECT_FALSE(failed->description().empty());
}

// Saving writes the whole file from what was read, so a file that would not come
// back as the user wrote it is refused by every writer, installing and removing alike.
TEST(HookInstaller, FilesWhoseValuesWouldChangeAreLeftUntouched)
{
    // Valid files: the refusal says what is in the way, not that the JSON is bad.
    const std::string repeated = "settings.json repeats a key within one object, and rewriting it would keep "
                                 "only one of the values, so it was left untouched.";
    const std::string inexact =
        "settings.json holds a number that rewriting would write differently (such as "
        "1.50, 1e3, -0 or a very long integer), so it was left untouched.";
    struct Case {
        const char* name;
        std::string content;
        HookInstallError refusal;
        const std::string& message;
    };
    // A key repeated anywhere in the file, or a number that would print differently, is refused.
    const Case cases[] = {
        // Only the last "hooks" would be kept, losing the user's handler.
        {"a second hooks object",
         R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "mine.sh"}]}]}, "hooks": {}})",
         HookInstallError::repeatedKey, repeated},
        {"a key repeated in the user's handler",
         R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "a.sh", "command": "b.sh"}]}]}})",
         HookInstallError::repeatedKey, repeated},
        {"a key repeated outside the hooks", R"({"env": {"A": "1", "A": "2"}, "hooks": {}})",
         HookInstallError::repeatedKey, repeated},
        {"an integer beyond 64 bits", R"({"cleanupPeriodDays": 12345678901234567890123, "hooks": {}})",
         HookInstallError::inexactNumber, inexact},
        {"minus zero", R"({"offset": -0})", HookInstallError::inexactNumber, inexact},
        {"a trailing zero", R"({"hooks": {"stop": [{"command": "fmt", "timeout": 1.50}]}})",
         HookInstallError::inexactNumber, inexact},
    };
    // Each case runs against these four mechanisms.
    const HookMechanism mechanisms[] = {HookMechanism::claudeSettings, HookMechanism::codexHooks,
                                        HookMechanism::cursorHooks, HookMechanism::geminiSettings};
    for (const Case& c : cases) {
        for (const HookMechanism mechanism : mechanisms) {
            // rawValue gives the mechanism's name for the trace.
            SCOPED_TRACE(std::string(c.name) + ", " + std::string(rawValue(mechanism)));
            test::TempDir dir;
            const fs::path file = dir / "settings.json";
            writeText(file, c.content);
            const HookResult installed = AgentHookInstaller::install(mechanism, file, helper);
            EXPECT_EQ(refusal(installed), c.refusal);
            if (installed) {
                EXPECT_EQ(installed->description(), c.message);
            }
            // Uninstall refuses with the same error and leaves the file as well.
            EXPECT_EQ(refusal(AgentHookInstaller::uninstall(mechanism, file)), c.refusal);
            EXPECT_EQ(installedText(file), c.content);
            EXPECT_FALSE(fs::exists(backupOf(file)));
            EXPECT_FALSE(AgentHookInstaller::isInstalled(mechanism, file, std::nullopt));
        }
    }
}

TEST(HookInstaller, TheUsersNumbersAreWrittenAsTheyWere)
{
    struct Case {
        const char* name;
        const char* number;
    };
    // Values at the limits of 64-bit integers and forms such as 2.0, -0.0 and 1e+22 that have to
    // come back character for character.
    const Case cases[] = {
        {"largest unsigned", "18446744073709551615"},
        {"least integer", "-9223372036854775808"},
        {"fraction", "0.1"},
        {"whole with a point", "2.0"},
        {"negative zero with a point", "-0.0"},
        {"exponent", "1e+22"},
    };
    // Builds one object with a member per case and a comma before every member but the first.
    std::string original = R"({"hooks": {}, "numbers": {)";
    for (const Case& c : cases)
        original += std::string(&c == cases ? "" : ", ") + "\"" + c.name + "\": " + c.number;
    original += "}}";

    test::TempDir dir;
    const fs::path file = dir / "settings.json";
    writeText(file, original);
    ASSERT_EQ(AgentHookInstaller::install(HookMechanism::claudeSettings, file, helper), std::nullopt);
    const std::string installed = installedText(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string member = "\"" + std::string(c.name) + "\": " + c.number;
        const std::size_t at = installed.find(member);
        ASSERT_NE(at, std::string::npos) << installed;
        // The character after the match has to be a comma or newline, so 0.1 written back as
        // 0.10000000000000001 would fail here.
        EXPECT_NE(std::string_view(",\n").find(installed.at(at + member.size())), std::string_view::npos)
            << "the whole number, not a prefix of it";
    }
}

TEST(HookInstaller, UninstallTakesOutOnlyTheToolsEntries)
{
    test::TempDir dir;
    const fs::path file = dir / "settings.json";
    // A mix of shapes: the tool's entry in an unknown event, an empty event, a text event, and a
    // group of foreign handlers without the tool's command.
    const std::string original = R"({"version": 3, "hooks": {
        "CustomEvent": [{"hooks": [{"command": "/x/corvel-hook claude"}]}],
        "Notification": [],
        "Stop": "legacy",
        "PreToolUse": [{"hooks": [{"command": 42}, {"type": "command"}]}]}})";
    writeText(file, original);
    // Uninstall drops the tool's entry and the events left empty, including the one already empty,
    // keeps the rest, and backs up first.
    ASSERT_EQ(AgentHookInstaller::uninstall(HookMechanism::geminiSettings, file), std::nullopt);
    EXPECT_EQ(readJson(file), Json::parse(R"({"version": 3, "hooks": {"Stop": "legacy",
        "PreToolUse": [{"hooks": [{"command": 42}, {"type": "command"}]}]}})"));
    EXPECT_EQ(installedText(backupOf(file)), original);

    // Nothing of the tool's left but a "hooks" object: still saved (sorted).
    const fs::path cursor = dir / "cursor.json";
    writeText(cursor, R"({"version": 1, "hooks": {"stop": [{"command": "/x/corvel-hook cursor"}]}, "a": 0})");
    ASSERT_EQ(AgentHookInstaller::uninstall(HookMechanism::cursorHooks, cursor), std::nullopt);
    // With nothing left under it the hooks key itself goes, and the keys come out sorted.
    EXPECT_EQ(readJson(cursor), Json::parse(R"({"a": 0, "version": 1})"));

    // No "hooks" object at all: the file is not rewritten.
    const fs::path plain = dir / "plain.json";
    writeText(plain, R"({ "b": 1,   "a": 2 })");
    ASSERT_EQ(AgentHookInstaller::uninstall(HookMechanism::claudeSettings, plain), std::nullopt);
    // Without a hooks key there is nothing to remove: spacing and order stay and no backup is
    // made.
    EXPECT_EQ(installedText(plain), R"({ "b": 1,   "a": 2 })");
    EXPECT_FALSE(fs::exists(backupOf(plain)));

    // A missing file counts as success and is not created.
    ASSERT_EQ(AgentHookInstaller::uninstall(HookMechanism::codexHooks, dir / "missing.json"), std::nullopt);
    EXPECT_FALSE(fs::exists(dir / "missing.json"));
}

TEST(HookInstaller, CopilotFileOfAnotherProgramIsRefused)
{
    // An existing file, even an empty one, is refused for this mechanism.
    for (const std::string content : {R"({"version": 1, "hooks": {}})", ""}) {
        SCOPED_TRACE(content);
        test::TempDir dir;
        const fs::path file = dir / "corvel.json";
        writeText(file, content);
        EXPECT_EQ(refusal(AgentHookInstaller::install(HookMechanism::copilotHooks, file, helper)),
                  HookInstallError::foreignFile);
        const HookResult removal = AgentHookInstaller::uninstall(HookMechanism::copilotHooks, file);
        EXPECT_EQ(refusal(removal), HookInstallError::foreignFile);
        if (removal) {
            EXPECT_EQ(
                removal->description(),
                "A hooks file with this name already exists and is not Corvel's, so it was left untouched.");
        }
        // Both refusals leave the bytes as they were.
        EXPECT_EQ(installedText(file), content);
    }
}

TEST(HookInstaller, BackupIsMadeOnceAndModesAreKept)
{
    test::TempDir dir;
    const fs::path file = dir / "settings.json";
    const std::string original = R"({"env": {"API_KEY": "secret"}})";
    writeText(file, original);
    ::chmod(file.c_str(), 0600);

    // The backup is made on this first change.
    ASSERT_EQ(HookInstaller::install(file, helper), std::nullopt);
    ASSERT_EQ(HookInstaller::uninstall(file), std::nullopt);
    // A third change; the backup still holds the first original.
    ASSERT_EQ(HookInstaller::install(file, "/other/corvel-hook"), std::nullopt);
    EXPECT_EQ(installedText(backupOf(file)), original) << "the first backup is never replaced";
    // Regression: the replaced file's mode was lost, exposing a private settings file.
    EXPECT_EQ(installedModeOf(file), 0600u);
    // The backup gets the original's 0600 too.
    EXPECT_EQ(installedModeOf(backupOf(file)), 0600u);
}

TEST(HookInstaller, SymbolicLinksAreFollowed)
{
    test::TempDir dir;
    const fs::path target = dir / "dotfiles/claude-settings.json";
    const fs::path link = dir / ".claude/settings.json";
    writeText(target, R"({"model": "opus"})");
    fs::create_directories(link.parent_path());
    // A relative link from a sibling folder into dotfiles.
    fs::create_symlink("../dotfiles/claude-settings.json", link);

    // The link stays a link and the target gets the hooks.
    ASSERT_EQ(AgentHookInstaller::install(HookMechanism::claudeSettings, link, helper), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(AgentHookInstaller::isInstalled(HookMechanism::claudeSettings, target, helper));
    // The backup is made beside the target, not beside the link.
    EXPECT_TRUE(fs::exists(backupOf(target)));
    EXPECT_FALSE(fs::exists(backupOf(link)));

    // A link whose target does not exist yet: the target is created, the link stays.
    const fs::path dangling = dir / ".codex/hooks.json";
    fs::create_directories(dangling.parent_path());
    // An absolute link to a file that does not exist yet.
    fs::create_symlink(dir / "dotfiles/codex-hooks.json", dangling);
    ASSERT_EQ(AgentHookInstaller::install(HookMechanism::codexHooks, dangling, helper), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_TRUE(AgentHookInstaller::isInstalled(HookMechanism::codexHooks, dir / "dotfiles/codex-hooks.json",
                                                helper));
}

TEST(HookInstaller, ShellCommandsKeepAnAwkwardPathOneWord)
{
    test::TempDir dir;
    // A folder name with a space and an apostrophe puts the quoting to work.
    const fs::path tool = dir / "my app's/corvel-hook";
    const fs::path out = dir / "out.txt";
    // The script writes $0 and every argument, each followed by '|', to the file named in
    // CORVEL_TEST_OUT.
    writeText(tool, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"$CORVEL_TEST_OUT\"\n");
    ::chmod(tool.c_str(), 0755);

    struct Case {
        HookMechanism mechanism;
        std::string expectedWords;
    };
    const Case cases[] = {
        {HookMechanism::claudeSettings, "claude|"},
        {HookMechanism::codexHooks, "codex|"},
        {HookMechanism::cursorHooks, "cursor|"},
        {HookMechanism::geminiSettings, "gemini|"},
        {HookMechanism::copilotHooks, "copilot|preToolUse|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.mechanism)));
        // preToolUse is passed as the event; only the copilot case expects it among the words.
        const std::string command = AgentHookInstaller::command(c.mechanism, "preToolUse", tool.string());
        fs::remove(out);
        // The command goes through /bin/sh -c, so its quoting is tested as a real shell parses it.
        const auto run = test::runProcess("/bin/sh", {"-c", command}, {{"CORVEL_TEST_OUT", out.string()}});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        // $0 equal to the whole path shows the path reached the shell as one word.
        EXPECT_EQ(installedText(out), tool.string() + "|" + c.expectedWords);
    }
    // The Claude file keeps the bare path, with the word as its argument.
    EXPECT_EQ(HookInstaller::handler(tool.string())["command"], tool.string());
}
