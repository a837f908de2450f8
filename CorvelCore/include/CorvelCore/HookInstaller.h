#pragma once

#include "CorvelCore/Json.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace corvel {

// The installers' own refusals; the file is left untouched in every case.
enum class HookInstallError {
    unreadableSettings, // not JSON, or no object at the top
    foreignFile,
    repeatedKey,     // valid JSON, but a rewrite would keep one value of a repeated key
    inexactNumber,   // valid JSON, but a rewrite would print a number differently
    unexpectedHooks, // valid JSON, but "hooks" or an event in it is not of the form the tool edits
};

// The user-facing text of an installer refusal.
std::string_view description(HookInstallError error);

// Why a hook-file operation failed: an installer refusal or a file-system error.
class HookFailure {
public:
    HookFailure(HookInstallError error) : m_reason(error) {}
    HookFailure(std::error_code error) : m_reason(error) {}

    std::optional<HookInstallError> installError() const;
    // Empty for an installer refusal.
    std::error_code fileError() const;
    // The text shown to the user.
    std::string description() const;

    friend bool operator==(const HookFailure&, const HookFailure&) = default;

private:
    std::variant<HookInstallError, std::error_code> m_reason;
};

// Nothing on success.
using HookResult = std::optional<HookFailure>;

// A hook file's top-level object, or why it could not be read.
struct HookFileContents {
    Json object = Json::object();
    HookResult failure;
};

// The Claude settings file, and the loading, saving and grouped-layout editing
// ("hooks" maps an event to a list of groups, each holding a "hooks" list of
// handlers) that the other hook files share. Entries whose "command" text
// contains "corvel-hook" are the tool's own; nothing else is ever changed.
namespace HookInstaller {

inline constexpr std::string_view toolName = "corvel-hook";
inline constexpr std::string_view backupExtension = "corvel-backup";

// The Claude events, in install order.
const std::vector<std::string>& events();

// Follows symbolic links as far as the path exists, so edits land on the
// link's target and the link stays.
std::filesystem::path resolvedPath(const std::filesystem::path& path);

// A missing or blank file reads as an empty object; anything but a JSON object
// is unreadableSettings. One that saving would change beyond the tool's own
// entries (see JsonText::parseObjectToRewrite) is repeatedKey or
// inexactNumber; a read failure is passed on.
HookFileContents load(const std::filesystem::path& file);

// Creates the folder, backs the old file up once beside itself (name plus
// ".corvel-backup", never replaced), then writes pretty-printed JSON with
// sorted keys atomically, keeping the replaced file's mode.
HookResult save(const Json& object, const std::filesystem::path& file);

// The Claude handler: the helper path unquoted, the word "claude" in "args".
Json handler(const std::string& helperPath);

bool isInstalled(const std::filesystem::path& settingsFile, const std::optional<std::string>& helperPath);
HookResult install(const std::filesystem::path& settingsFile, const std::string& helperPath);
// Takes the tool's handlers out of every event of a grouped file (Claude, Codex, Gemini).
HookResult uninstall(const std::filesystem::path& settingsFile);

// True when every event holds one of the tool's handlers, with exactly
// `expectedCommand` as its command when one is given. Never fails.
bool isInstalledGrouped(const std::filesystem::path& file, const std::vector<std::string>& events,
                        const std::optional<std::string>& expectedCommand);

// Replaces the tool's handlers under each event by one new group holding
// `handler` (plus "matcher" when given), appended last. A "hooks" value or an
// event value of an unexpected type is the user's data: the file is refused
// as unexpectedHooks and left untouched.
HookResult installGrouped(const std::filesystem::path& file, const std::vector<std::string>& events,
                          const std::optional<std::string>& matcher, const Json& handler);

// True for an object whose "command" is text containing "corvel-hook".
bool isOwnEntry(const Json& value);

// True for a JSON list whose items are all objects (an empty list included).
bool isListOfObjects(const Json& value);

// Takes the tool's entries out of every event list of `file` with `strip`
// (which returns the list without them), drops the events left empty and the
// "hooks" object when it empties; other values stay as they are.
HookResult removeOwn(const std::filesystem::path& file, const std::function<Json(const Json&)>& strip);

// Copies `root`'s "hooks" object into `hooks` (empty when absent) for a writer
// that edits `events`. A "hooks" that is no object, or an event that is no list
// of objects, is someone else's data the writer must not touch: unexpectedHooks.
HookResult writableHooks(const Json& root, const std::vector<std::string>& events, Json& hooks);

} // namespace HookInstaller
} // namespace corvel
