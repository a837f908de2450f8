/*
 * Adds, finds and removes the tool's own command handlers in a JSON settings file, touching the
 * file only when it can be written back as it was apart from those handlers. `load` reads and
 * parses the file, refusing text that would not round-trip, such as repeated keys or inexact
 * numbers. `writableHooks` checks the shape of "hooks" and of each event's entry before anything
 * changes. `installGrouped` and `removeOwn` then edit the object in memory and hand it to `save`,
 * which makes a backup and writes atomically. A handler counts as the tool's when its "command"
 * string contains toolName.
 */
#include "CorvelCore/HookInstaller.h"

#include "CorvelCore/AtomicFile.h"

#include <sys/stat.h>

#include <algorithm>

namespace corvel {

namespace fs = std::filesystem;

std::string_view description(HookInstallError error)
{
    switch (error) {
    case HookInstallError::unreadableSettings:
        return "settings.json is not valid JSON, so it was left untouched.";
    case HookInstallError::foreignFile:
        return "A hooks file with this name already exists and is not Corvel's, so it was left untouched.";
    case HookInstallError::repeatedKey:
        return "settings.json repeats a key within one object, and rewriting it would keep only one of "
               "the values, so it was left untouched.";
    case HookInstallError::inexactNumber:
        return "settings.json holds a number that rewriting would write differently (such as 1.50, 1e3, "
               "-0 or a very long integer), so it was left untouched.";
    case HookInstallError::unexpectedHooks:
        return "settings.json holds hooks in a form Corvel does not edit, so it was left untouched.";
    }
    return {};
}

// HookFailure holds either an install error or an error_code. Each accessor returns empty for the
// other kind, so `description` prefers the install error's text.
std::optional<HookInstallError> HookFailure::installError() const
{
    if (const auto* error = std::get_if<HookInstallError>(&m_reason))
        return *error;
    return std::nullopt;
}

std::error_code HookFailure::fileError() const
{
    if (const auto* error = std::get_if<std::error_code>(&m_reason))
        return *error;
    return {};
}

std::string HookFailure::description() const
{
    if (const auto error = installError())
        return std::string(corvel::description(*error));
    return fileError().message();
}

namespace HookInstaller {

namespace {

// Whitespace-only or empty settings are treated like a missing file by `load`.
bool isBlank(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Copies the file beside itself the first time it is rewritten, with the same
// permission bits (settings files may hold keys). Failures only cost the backup.
void backUpOnce(const fs::path& file)
{
    std::string bytes;
    struct stat st {};
    // A failed read (non-zero error_code) or a failed stat means no backup is made. The write
    // itself goes ahead.
    if (AtomicFile::read(file, bytes) || ::stat(file.c_str(), &st) != 0)
        return;
    fs::path backup = file;
    backup += ".";
    backup += backupExtension;
    // The mode is masked to the permission bits only, so the file type and setuid, setgid and
    // sticky bits are not copied.
    AtomicFile::create(backup, bytes, st.st_mode & 0777);
}

// A null value carries no data of the user's, so it reads as absent.
const Json* member(const Json& object, const std::string& key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Removes the tool's handlers from a list of groups. A group that loses none
// stays exactly as it was; one left without handlers is dropped.
Json withoutOwnHandlers(const Json& groups)
{
    // Groups whose "hooks" is absent, null or not a list of objects are kept untouched. For
    // example, a group holding [own, other] keeps [other], while a group holding only [own] is
    // dropped.
    Json rebuilt = Json::array();
    for (const Json& group : groups) {
        const Json* handlers = member(group, "hooks");
        if (handlers == nullptr || !isListOfObjects(*handlers)) {
            rebuilt.push_back(group);
            continue;
        }
        Json kept = Json::array();
        for (const Json& handler : *handlers) {
            if (!isOwnEntry(handler))
                kept.push_back(handler);
        }
        // When no handler was removed, the original group is pushed, with all its other members as
        // they were.
        if (kept.size() == handlers->size()) {
            rebuilt.push_back(group);
        } else if (!kept.empty()) {
            Json trimmed = group;
            trimmed["hooks"] = std::move(kept);
            rebuilt.push_back(std::move(trimmed));
        }
    }
    return rebuilt;
}

bool groupsHold(const Json& groups, const std::optional<std::string>& expectedCommand)
{
    for (const Json& group : groups) {
        const Json* handlers = member(group, "hooks");
        if (handlers == nullptr || !isListOfObjects(*handlers))
            continue;
        for (const Json& handler : *handlers) {
            // `isOwnEntry` has already checked that "command" is a string, so `at` finds it. With
            // no expected command, any own handler counts.
            if (isOwnEntry(handler) && (!expectedCommand || handler.at("command") == *expectedCommand))
                return true;
        }
    }
    return false;
}

} // namespace

const std::vector<std::string>& events()
{
    static const std::vector<std::string> list{"SessionStart", "UserPromptSubmit", "PreToolUse",
                                               "PostToolUse",  "Notification",     "Stop",
                                               "SessionEnd"};
    return list;
}

fs::path resolvedPath(const fs::path& path)
{
    // The last component is followed by hand: weakly_canonical stops at a
    // dangling link, and a rename there would replace the link with a file.
    fs::path current = path;
    // Following stops after 40 hops, so a link cycle ends. A relative target is taken against the
    // link's own folder, and if canonicalising fails the unnormalised path is returned.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            break;
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            break;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(current, error);
    return error ? current : resolved;
}

HookFileContents load(const fs::path& file)
{
    HookFileContents contents;
    std::string bytes;
    // A missing file is not a failure: the default contents come back, so install can create the
    // file.
    if (const std::error_code error = AtomicFile::read(file, bytes)) {
        if (error != std::errc::no_such_file_or_directory)
            contents.failure = HookFailure(error);
        return contents;
    }
    if (isBlank(bytes))
        return contents;
    // The file is written back whole, so one that would not come back as it was is refused.
    JsonText::RewritableObject read = JsonText::parseObjectToRewrite(bytes);
    if (read.object) {
        contents.object = std::move(*read.object);
        return contents;
    }
    // Without an object, the parser's problem is mapped to an install error. notJson and
    // notAnObject both give unreadableSettings.
    switch (*read.problem) {
    case JsonText::RewriteProblem::notJson:
    case JsonText::RewriteProblem::notAnObject:
        contents.failure = HookFailure(HookInstallError::unreadableSettings);
        break;
    case JsonText::RewriteProblem::repeatedKey:
        contents.failure = HookFailure(HookInstallError::repeatedKey);
        break;
    case JsonText::RewriteProblem::inexactNumber:
        contents.failure = HookFailure(HookInstallError::inexactNumber);
        break;
    }
    return contents;
}

HookResult save(const Json& object, const fs::path& file)
{
    std::string text;
    try {
        // The strict handler throws on invalid UTF-8 in a string. That is reported as
        // illegal_byte_sequence rather than writing altered text.
        text = object.dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception&) {
        return HookFailure(std::make_error_code(std::errc::illegal_byte_sequence));
    }
    text += '\n';
    // Missing parent folders are created first, so settings in a folder that does not exist yet
    // can still be written.
    if (file.has_parent_path()) {
        std::error_code error;
        fs::create_directories(file.parent_path(), error);
        if (error)
            return HookFailure(error);
    }
    // The backup copies the file's current bytes before the atomic write replaces them.
    backUpOnce(file);
    if (const std::error_code error = AtomicFile::write(file, text))
        return HookFailure(error);
    return std::nullopt;
}

Json handler(const std::string& helperPath)
{
    return Json{
        {"type", "command"}, {"command", helperPath}, {"args", {"claude"}}, {"timeout", 5}, {"async", true}};
}

bool isInstalled(const fs::path& settingsFile, const std::optional<std::string>& helperPath)
{
    return isInstalledGrouped(settingsFile, events(), helperPath);
}

// Install and uninstall resolve links first, so the atomic rename replaces the link's target
// rather than the link.
HookResult install(const fs::path& settingsFile, const std::string& helperPath)
{
    return installGrouped(resolvedPath(settingsFile), events(), std::nullopt, handler(helperPath));
}

HookResult uninstall(const fs::path& settingsFile)
{
    return removeOwn(resolvedPath(settingsFile), withoutOwnHandlers);
}

// The strip function is applied only to event values that are lists of objects. Emptied events are
// erased after the loop rather than during iteration. An absent or non-object "hooks" returns
// success without writing. Otherwise the file is saved even when nothing was stripped.
HookResult removeOwn(const fs::path& file, const std::function<Json(const Json&)>& strip)
{
    HookFileContents contents = load(file);
    if (contents.failure)
        return contents.failure;
    Json& root = contents.object;
    const auto hooksIt = root.find("hooks");
    if (hooksIt == root.end() || !hooksIt->is_object())
        return std::nullopt;
    Json& hooks = *hooksIt;
    std::vector<std::string> emptied;
    for (auto& [event, entries] : hooks.items()) {
        if (!isListOfObjects(entries))
            continue;
        entries = strip(entries);
        if (entries.empty())
            emptied.push_back(event);
    }
    for (const std::string& event : emptied)
        hooks.erase(event);
    if (hooks.empty())
        root.erase("hooks");
    return save(root, file);
}

bool isInstalledGrouped(const fs::path& file, const std::vector<std::string>& events,
                        const std::optional<std::string>& expectedCommand)
{
    const HookFileContents contents = load(file);
    if (contents.failure)
        return false;
    const Json* hooks = member(contents.object, "hooks");
    if (hooks == nullptr || !hooks->is_object())
        return false;
    // Each listed event needs at least one group holding an own handler. An empty events list
    // gives true.
    return std::all_of(events.begin(), events.end(), [&](const std::string& event) {
        const Json* groups = member(*hooks, event);
        return groups != nullptr && isListOfObjects(*groups) && groupsHold(*groups, expectedCommand);
    });
}

HookResult installGrouped(const fs::path& file, const std::vector<std::string>& events,
                          const std::optional<std::string>& matcher, const Json& handler)
{
    HookFileContents contents = load(file);
    if (contents.failure)
        return contents.failure;
    Json& root = contents.object;

    Json hooks;
    // Shapes are checked before any change, so a refused file is left exactly as it was.
    if (HookResult failure = writableHooks(root, events, hooks))
        return failure;

    // Earlier own handlers are stripped and one new group is appended last, so repeated installs
    // do not pile up. For example, [userGroup, oldOwnGroup] becomes [userGroup, newOwnGroup].
    for (const std::string& event : events) {
        const Json* old = member(hooks, event);
        Json groups = old != nullptr ? withoutOwnHandlers(*old) : Json::array();
        Json group{{"hooks", Json::array({handler})}};
        if (matcher)
            group["matcher"] = *matcher;
        groups.push_back(std::move(group));
        hooks[event] = std::move(groups);
    }
    root["hooks"] = std::move(hooks);
    return save(root, file);
}

bool isOwnEntry(const Json& value)
{
    if (!value.is_object())
        return false;
    const auto command = value.find("command");
    // The match is a substring anywhere in the command, so a helper path containing toolName
    // counts.
    return command != value.end() && command->is_string() &&
           command->get_ref<const std::string&>().find(toolName) != std::string::npos;
}

HookResult writableHooks(const Json& root, const std::vector<std::string>& events, Json& hooks)
{
    hooks = Json::object();
    // A null "hooks" reads as absent and starts an empty object. A non-null event entry that is
    // not a list of objects is refused.
    if (const Json* existing = member(root, "hooks")) {
        if (!existing->is_object())
            return HookFailure(HookInstallError::unexpectedHooks);
        hooks = *existing;
    }
    for (const std::string& event : events) {
        if (const Json* entries = member(hooks, event); entries != nullptr && !isListOfObjects(*entries))
            return HookFailure(HookInstallError::unexpectedHooks);
    }
    return std::nullopt;
}

bool isListOfObjects(const Json& value)
{
    // An empty array counts as a list of objects.
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const Json& item) { return item.is_object(); });
}

} // namespace HookInstaller
} // namespace corvel
