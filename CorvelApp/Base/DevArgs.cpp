/*
 * Gathers the process's launch arguments for development switches and answers lookups on them.
 * init() records argv together with the executable, found through /proc or, failing that, by a
 * PATH search. Without init(), the first lookup reads /proc/self/cmdline once and keeps the
 * result. The filtered list is empty when the executable sits under /usr/ or /opt/, while raw()
 * keeps every argument. flag, value and hasPrefix search whatever list they are given.
 */
#include "Base/DevArgs.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace DevArgs {

namespace {

std::vector<std::string> readCommandLine()
{
    // Arguments are separated by NUL bytes: "app\0--demo\0" splits into {"app", "--demo"}. The
    // final NUL adds no empty entry because start then equals the size, but an empty argument
    // between two NULs stays as an empty string.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        args.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return args;
}

std::string procExecutable()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

struct Launch {
    std::vector<std::string> raw;
    std::vector<std::string> list;
};

Launch launchOf(std::vector<std::string> arguments, std::string_view executable)
{
    Launch launch;
    launch.list = filter(arguments, executable);
    launch.raw = std::move(arguments);
    return launch;
}

// Set by init() while main() is the only thread.
std::optional<Launch>& handedOver()
{
    static std::optional<Launch> launch;
    return launch;
}

const Launch& launch()
{
    // Arguments handed over by init() win; otherwise /proc is read on first use and the result is
    // kept for the life of the process.
    if (const std::optional<Launch>& handed = handedOver(); handed)
        return *handed;
    static const Launch fromProc = launchOf(readCommandLine(), procExecutable());
    return fromProc;
}

} // namespace

void init(int argc, const char* const* argv)
{
    std::vector<std::string> arguments(argv, argv + std::max(argc, 0));
    // The kernel's word for the file is the one to trust; argv[0] is only
    // what the starter chose to call it, so it counts where /proc is missing.
    std::string executable = procExecutable();
    if (executable.empty() && !arguments.empty()) {
        const char* path = std::getenv("PATH");
        std::error_code ec;
        // An unset PATH is searched as exec searches it.
        executable =
            executableOf(arguments.front(), path ? path : "/bin:/usr/bin", std::filesystem::current_path(ec));
    }
    handedOver() = launchOf(std::move(arguments), executable);
}

std::string executableOf(std::string_view argv0, std::string_view searchPath,
                         const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    if (argv0.empty())
        return {};
    fs::path found;
    if (argv0.find('/') != std::string_view::npos) {
        // A relative name with a slash, such as "bin/app", is taken from folder without searching
        // PATH.
        found = folder / argv0; // an absolute name stands for itself
    } else {
        std::size_t start = 0;
        // The loop runs while start is at most the size, so a trailing colon yields one last empty
        // entry: "/bin:" tries /bin, then folder itself.
        while (start <= searchPath.size()) {
            std::size_t end = searchPath.find(':', start);
            if (end == std::string_view::npos)
                end = searchPath.size();
            // An empty entry is the current folder.
            const fs::path candidate = folder / searchPath.substr(start, end - start) / argv0;
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
                found = candidate;
                break;
            }
            start = end + 1;
        }
        if (found.empty())
            return {};
    }
    std::error_code ec;
    // The match is resolved to its real path with links followed; any error gives an empty string.
    const fs::path real = fs::canonical(found, ec);
    return ec ? std::string() : real.string();
}

bool isInstalledCopy(std::string_view path) { return path.starts_with("/usr/") || path.starts_with("/opt/"); }

std::vector<std::string> filter(std::vector<std::string> arguments, std::string_view path)
{
    // An empty path is not under /usr/ or /opt/, so when no executable could be found the
    // arguments are kept.
    if (isInstalledCopy(path))
        return {};
    return arguments;
}

const std::vector<std::string>& raw()
{
    return launch().raw;
}

bool flag(const std::vector<std::string>& arguments, std::string_view text)
{
    return std::find(arguments.begin(), arguments.end(), text) != arguments.end();
}

std::optional<std::string> value(const std::vector<std::string>& arguments, std::string_view name)
{
    // The first argument starting with "--name=" wins: "--page=timer" gives "timer", "--page="
    // gives empty text, and a bare "--page" gives nothing.
    const std::string prefix = "--" + std::string(name) + "=";
    for (const std::string& arg : arguments) {
        if (arg.starts_with(prefix))
            return arg.substr(prefix.size());
    }
    return std::nullopt;
}

bool hasPrefix(const std::vector<std::string>& arguments, std::string_view prefix)
{
    return std::any_of(arguments.begin(), arguments.end(),
                       [&](const std::string& arg) { return std::string_view(arg).starts_with(prefix); });
}

const std::vector<std::string>& list()
{
    return launch().list;
}

} // namespace DevArgs
