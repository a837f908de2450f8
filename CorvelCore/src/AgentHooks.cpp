/*
 * Installs, checks and removes the helper's hook entries in each agent's configuration file,
 * choosing the file layout by HookMechanism. The claude settings and the grouped codex and gemini
 * layouts go through HookInstaller. The cursor layout is a flat map from event to a list of
 * entries and is edited here, while the copilot file is written whole and owned outright. Entry
 * commands are built by shellCommand from the quoted helper path and a source word, and the
 * installed checks compare against that same text, so install and check must build commands
 * identically. Every public call first resolves the path through HookInstaller::resolvedPath.
 */
#include "CorvelCore/AgentHooks.h"

#include "CorvelCore/AtomicFile.h"

namespace corvel::AgentHookInstaller {

namespace fs = std::filesystem;

namespace {

// Unlike a plain find, this treats a member that is present but null as missing.
const Json* member(const Json& object, const std::string& key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// The gemini handler also carries a name and uses a timeout of 5000, where the other grouped
// layout uses 3.
Json groupedHandler(HookMechanism mechanism, const std::string& helperPath)
{
    const std::string shell = shellCommand(helperPath, source(mechanism));
    if (mechanism == HookMechanism::geminiSettings)
        return Json{{"name", "corvel"}, {"type", "command"}, {"command", shell}, {"timeout", 5000}};
    return Json{{"type", "command"}, {"command", shell}, {"timeout", 3}};
}

// Each event gets its own command text, e.g. a helper path followed by copilot sessionStart.
Json copilotEntry(const std::string& event, const std::string& helperPath)
{
    return Json{{"type", "command"},
                {"command", command(HookMechanism::copilotHooks, event, helperPath)},
                {"timeoutSec", 5}};
}

// True only when the file loads, has a hooks object, and every event of the mechanism holds a list
// of objects with at least one own entry. When a helper path is given, that entry's command must
// also equal the expected text, so a moved helper reads as not installed.
bool isInstalledFlat(HookMechanism mechanism, const fs::path& file,
                     const std::optional<std::string>& helperPath)
{
    const HookFileContents contents = HookInstaller::load(file);
    if (contents.failure)
        return false;
    const Json* hooks = member(contents.object, "hooks");
    if (hooks == nullptr || !hooks->is_object())
        return false;
    for (const std::string& event : events(mechanism)) {
        const Json* entries = member(*hooks, event);
        if (entries == nullptr || !HookInstaller::isListOfObjects(*entries))
            return false;
        const std::optional<std::string> expected =
            helperPath ? std::optional(command(mechanism, event, *helperPath)) : std::nullopt;
        bool satisfied = false;
        for (const Json& entry : *entries) {
            if (HookInstaller::isOwnEntry(entry) && (!expected || entry.at("command") == *expected))
                satisfied = true;
        }
        if (!satisfied)
            return false;
    }
    return true;
}

// Keeps every entry not recognised as the tool's own, in their original order, so other tools'
// hooks survive reinstall and uninstall.
Json withoutOwnEntries(const Json& entries)
{
    Json kept = Json::array();
    for (const Json& entry : entries) {
        if (!HookInstaller::isOwnEntry(entry))
            kept.push_back(entry);
    }
    return kept;
}

// Reinstalling replaces rather than duplicates: each listed event loses its own entries and gains
// the one new entry at the end, while other events and foreign entries stay. A load or
// writableHooks failure returns before anything is written.
HookResult installFlat(const fs::path& file, const std::vector<std::string>& events, const Json& entry,
                       bool addVersion)
{
    HookFileContents contents = HookInstaller::load(file);
    if (contents.failure)
        return contents.failure;
    Json& root = contents.object;

    Json hooks;
    if (HookResult failure = HookInstaller::writableHooks(root, events, hooks))
        return failure;

    // version is added only when absent, so an existing value is never overwritten.
    if (addVersion && !root.contains("version"))
        root["version"] = 1;
    for (const std::string& event : events) {
        const Json* old = member(hooks, event);
        Json entries = old != nullptr ? withoutOwnEntries(*old) : Json::array();
        entries.push_back(entry);
        hooks[event] = std::move(entries);
    }
    root["hooks"] = std::move(hooks);
    return HookInstaller::save(root, file);
}

// The Copilot file is the tool's alone; a file that does not name the tool
// belongs to someone else and is never replaced or deleted.
enum class CopilotFile { missing, own, foreign };

// Ownership is a plain substring test for HookInstaller::toolName anywhere in the text. Any read
// error other than a missing file counts as foreign, so the file is left alone.
CopilotFile copilotFileState(const fs::path& file)
{
    std::string text;
    const std::error_code error = AtomicFile::read(file, text);
    if (error == std::errc::no_such_file_or_directory)
        return CopilotFile::missing;
    if (error || text.find(HookInstaller::toolName) == std::string::npos)
        return CopilotFile::foreign;
    return CopilotFile::own;
}

HookResult installCopilotFile(const fs::path& file, const std::string& helperPath)
{
    // A missing or own file is overwritten with a fresh document holding only version and the
    // copilot events. Nothing is merged from the old file.
    if (copilotFileState(file) == CopilotFile::foreign)
        return HookFailure(HookInstallError::foreignFile);
    Json hooks = Json::object();
    for (const std::string& event : events(HookMechanism::copilotHooks))
        hooks[event] = Json::array({copilotEntry(event, helperPath)});
    return HookInstaller::save(Json{{"version", 1}, {"hooks", std::move(hooks)}}, file);
}

HookResult uninstallCopilotFile(const fs::path& file)
{
    switch (copilotFileState(file)) {
    case CopilotFile::missing:
        // A missing file counts as already uninstalled, not as a failure.
        return std::nullopt;
    case CopilotFile::foreign:
        return HookFailure(HookInstallError::foreignFile);
    case CopilotFile::own:
        break;
    }
    std::error_code error;
    fs::remove(file, error);
    if (error)
        return HookFailure(error);
    return std::nullopt;
}

} // namespace

// Lists the events each mechanism hooks; the cursor list has no preToolUse. The lists are static,
// so the returned references last for the program. The claude list comes from HookInstaller, which
// also serves as the fallback for a value outside the enum.
const std::vector<std::string>& events(HookMechanism mechanism)
{
    static const std::vector<std::string> codex{"SessionStart", "UserPromptSubmit",  "PreToolUse",
                                                "PostToolUse",  "PermissionRequest", "Stop",
                                                "Interrupt",    "SessionEnd"};
    static const std::vector<std::string> cursor{"sessionStart", "beforeSubmitPrompt", "postToolUse", "stop",
                                                 "sessionEnd"};
    static const std::vector<std::string> gemini{"SessionStart", "BeforeAgent", "BeforeTool", "AfterTool",
                                                 "Notification", "AfterAgent",  "SessionEnd"};
    static const std::vector<std::string> copilot{"sessionStart", "userPromptSubmitted", "preToolUse",
                                                  "postToolUse",  "agentStop",           "sessionEnd"};
    switch (mechanism) {
    case HookMechanism::claudeSettings:
        return HookInstaller::events();
    case HookMechanism::codexHooks:
        return codex;
    case HookMechanism::cursorHooks:
        return cursor;
    case HookMechanism::geminiSettings:
        return gemini;
    case HookMechanism::copilotHooks:
        return copilot;
    }
    return HookInstaller::events();
}

std::string_view source(HookMechanism mechanism)
{
    switch (mechanism) {
    case HookMechanism::claudeSettings:
        return "claude";
    case HookMechanism::codexHooks:
        return "codex";
    case HookMechanism::cursorHooks:
        return "cursor";
    case HookMechanism::geminiSettings:
        return "gemini";
    case HookMechanism::copilotHooks:
        return "copilot";
    }
    return "claude";
}

// Wraps the helper path in single quotes for a POSIX shell, writing each embedded quote as
// close-quote, escaped quote, reopen. The word is appended unquoted, so callers pass only plain
// words. For example, path /a/it's with word codex gives '/a/it'\''s' codex.
std::string shellCommand(std::string_view helperPath, std::string_view word)
{
    std::string command = "'";
    for (char c : helperPath) {
        if (c == '\'')
            command += "'\\''";
        else
            command += c;
    }
    command += "' ";
    command += word;
    return command;
}

// Only copilot commands differ per event. Every other mechanism uses one command for all its
// events and ignores the event argument.
std::string command(HookMechanism mechanism, std::string_view event, std::string_view helperPath)
{
    if (mechanism == HookMechanism::copilotHooks)
        return shellCommand(helperPath, "copilot " + std::string(event));
    return shellCommand(helperPath, source(mechanism));
}

// Without a helper path, any own entry satisfies the check; with one, the command text must match
// exactly.
bool isInstalled(HookMechanism mechanism, const fs::path& file, const std::optional<std::string>& helperPath)
{
    const fs::path resolved = HookInstaller::resolvedPath(file);
    switch (mechanism) {
    case HookMechanism::claudeSettings:
        return HookInstaller::isInstalled(resolved, helperPath);
    case HookMechanism::codexHooks:
    case HookMechanism::geminiSettings:
        return HookInstaller::isInstalledGrouped(
            resolved, events(mechanism),
            helperPath ? std::optional(shellCommand(*helperPath, source(mechanism))) : std::nullopt);
    case HookMechanism::cursorHooks:
    case HookMechanism::copilotHooks:
        return isInstalledFlat(mechanism, resolved, helperPath);
    }
    return false;
}

HookResult install(HookMechanism mechanism, const fs::path& file, const std::string& helperPath)
{
    const fs::path resolved = HookInstaller::resolvedPath(file);
    switch (mechanism) {
    case HookMechanism::claudeSettings:
        return HookInstaller::install(resolved, helperPath);
    case HookMechanism::codexHooks:
        // The third argument differs by layout: codex passes none and gemini passes "*". Both pass
        // the same kind of handler built by groupedHandler.
        return HookInstaller::installGrouped(resolved, events(mechanism), std::nullopt,
                                             groupedHandler(mechanism, helperPath));
    case HookMechanism::geminiSettings:
        return HookInstaller::installGrouped(resolved, events(mechanism), "*",
                                             groupedHandler(mechanism, helperPath));
    case HookMechanism::cursorHooks:
        // Every cursor event gets the same entry, and the file gains version 1 when it has none.
        return installFlat(resolved, events(mechanism),
                           Json{{"command", command(mechanism, {}, helperPath)}, {"timeout", 5}}, true);
    case HookMechanism::copilotHooks:
        return installCopilotFile(resolved, helperPath);
    }
    return std::nullopt;
}

HookResult uninstall(HookMechanism mechanism, const fs::path& file)
{
    const fs::path resolved = HookInstaller::resolvedPath(file);
    switch (mechanism) {
    case HookMechanism::claudeSettings:
    case HookMechanism::codexHooks:
    case HookMechanism::geminiSettings:
        // The three settings layouts share one uninstall path. Cursor strips only own entries
        // through withoutOwnEntries, and copilot deletes its whole file when it is own.
        return HookInstaller::uninstall(resolved);
    case HookMechanism::cursorHooks:
        return HookInstaller::removeOwn(resolved, withoutOwnEntries);
    case HookMechanism::copilotHooks:
        return uninstallCopilotFile(resolved);
    }
    return std::nullopt;
}

} // namespace corvel::AgentHookInstaller
