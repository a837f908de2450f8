#include "Base/DevArgs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace DevArgs {

namespace {

std::vector<std::string> readCommandLine()
{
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

std::string executablePath()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

} // namespace

bool isInstalledCopy(std::string_view path) { return path.starts_with("/usr/") || path.starts_with("/opt/"); }

std::vector<std::string> filter(std::vector<std::string> arguments, std::string_view path)
{
    if (isInstalledCopy(path))
        return {};
    return arguments;
}

const std::vector<std::string>& raw()
{
    static const std::vector<std::string> args = readCommandLine();
    return args;
}

bool flag(const std::vector<std::string>& arguments, std::string_view text)
{
    return std::find(arguments.begin(), arguments.end(), text) != arguments.end();
}

std::optional<std::string> value(const std::vector<std::string>& arguments, std::string_view name)
{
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
    static const std::vector<std::string> args = filter(raw(), executablePath());
    return args;
}

} // namespace DevArgs
