#include "CorvelCore/CorvelPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace corvel::CorvelPaths {

namespace {

std::optional<std::string> env(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

} // namespace

std::filesystem::path homeDirectory()
{
    if (auto home = env("HOME"))
        return *home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return "/";
}

std::filesystem::path supportDirectory()
{
    std::filesystem::path base;
    if (auto data = env("XDG_DATA_HOME"); data && std::filesystem::path(*data).is_absolute())
        base = *data;
    else
        base = homeDirectory() / ".local" / "share";
    return base / "Corvel";
}

std::filesystem::path runtimeDirectory()
{
    if (auto runtime = env("XDG_RUNTIME_DIR"); runtime && std::filesystem::path(*runtime).is_absolute())
        return std::filesystem::path(*runtime) / "Corvel";
    return supportDirectory() / "run";
}

std::string socketPath()
{
    if (auto over = env("CORVEL_SOCKET"))
        return *over;
    return (runtimeDirectory() / "corvel.sock").string();
}

std::filesystem::path claudeSettingsURL()
{
    if (auto over = env("CORVEL_CLAUDE_SETTINGS"))
        return *over;
    return homeDirectory() / ".claude" / "settings.json";
}

std::optional<std::filesystem::path> hookFileURL(const AgentSpec& spec, const std::filesystem::path& home)
{
    if (spec.hook == HookMechanism::claudeSettings)
        return claudeSettingsURL();
    if (!spec.hookFile)
        return std::nullopt;
    return home / *spec.hookFile;
}

} // namespace corvel::CorvelPaths
