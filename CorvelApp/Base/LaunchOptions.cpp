#include "Base/LaunchOptions.h"

#include "Base/DevArgs.h"
#include "Base/MotionFactor.h"

#include <charconv>
#include <string_view>

namespace {

std::optional<int> positive(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

LaunchOptions LaunchOptions::parse(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& slowMotionEnvironment)
{
    LaunchOptions options;
    options.controller = ControllerOptions::parse(arguments);
    options.keepsFiles = keepsFilesFor(arguments);
    options.launchTrace = DevArgs::flag(arguments, "--launch-trace");
    options.reduceMotion = DevArgs::flag(arguments, "--reduce-motion");
    options.slowMotion = MotionFactor::slowMotion(arguments, slowMotionEnvironment);
    options.notch = simulatedNotch(arguments);
    if (const std::optional<std::string> render = DevArgs::value(arguments, "render"))
        options.render = QString::fromStdString(*render);
    return options;
}

bool LaunchOptions::keepsFilesFor(const std::vector<std::string>& arguments)
{
    return !DevArgs::flag(arguments, "--pin") && !DevArgs::flag(arguments, "--demo") &&
           !DevArgs::hasPrefix(arguments, "--account=") && !DevArgs::hasPrefix(arguments, "--focus-demo=");
}

std::optional<QSizeF> LaunchOptions::simulatedNotch(const std::vector<std::string>& arguments)
{
    const std::optional<std::string> option = DevArgs::value(arguments, "notch");
    if (!option)
        return std::nullopt;
    const std::string_view value(*option);
    const std::size_t x = value.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> width = positive(value.substr(0, x));
    const std::optional<int> height = positive(value.substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return QSizeF(*width, *height);
}
