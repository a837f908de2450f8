/*
 * Reads the development arguments into one LaunchOptions value. parse() fills each field through
 * DevArgs' flag and value syntax or through a helper here, so a flag must equal its text exactly
 * and a value option takes the first "--name=" argument. The number helpers accept only whole
 * text: from_chars must consume every character.
 */
#include "Base/LaunchOptions.h"

#include "Base/DevArgs.h"
#include "Base/MotionFactor.h"

#include <charconv>
#include <string_view>

namespace {

// A whole decimal number above zero: "390" gives 390, while "0", "-3", " 5", "5px" and values
// beyond int give nothing.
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

    options.connectClaude = DevArgs::flag(arguments, "--connect-claude");
    options.checkPermissions = DevArgs::flag(arguments, "--check-permissions");
    options.repairPermissions = DevArgs::flag(arguments, "--repair-permissions");

    options.openMain = DevArgs::value(arguments, "open-main");
    // A step that is no whole number leaves onboardingStep empty, as if the option were absent.
    if (const std::optional<std::string> step = DevArgs::value(arguments, "onboarding-step"))
        options.onboardingStep = integer(*step);
    options.accountWindow = DevArgs::flag(arguments, "--account-window");
    options.loginLaunch = DevArgs::flag(arguments, "--login-launch");
    options.gardenDemo = DevArgs::flag(arguments, "--garden-demo");
    options.shieldDemo = shieldDemoFor(arguments);
    // Only the first "--day-offset=" is looked at, even when it is no number.
    if (const std::optional<std::string> offset = DevArgs::value(arguments, "day-offset"))
        options.dayOffset = integer(*offset);

    options.quiet = DevArgs::flag(arguments, "--quiet");
    options.focusHistory = DevArgs::flag(arguments, "--focus-history");
    options.dropDemoNow = DevArgs::flag(arguments, "--drop-demo=now");

    options.layout.tabs = DevArgs::value(arguments, "tabs");
    options.layout.widgets = DevArgs::value(arguments, "widgets");
    options.layout.left = DevArgs::value(arguments, "cl");
    options.layout.right = DevArgs::value(arguments, "cr");
    options.layout.priority = DevArgs::value(arguments, "priority");
    options.layout.clickOpen = DevArgs::flag(arguments, "--click-open");
    return options;
}

std::optional<int> LaunchOptions::integer(std::string_view text)
{
    // from_chars takes a leading '-' but not '+', so one '+' is removed first, and "+-3" is
    // refused so that only one sign is ever read: "+7" gives 7 and "-3" gives -3.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, a lone "+", overflow and trailing characters such as "12abc" all give nothing.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool LaunchOptions::keepsFilesFor(const std::vector<std::string>& arguments)
{
    return !DevArgs::flag(arguments, "--pin") && !DevArgs::flag(arguments, "--demo") &&
           !DevArgs::hasPrefix(arguments, "--account=") && !DevArgs::hasPrefix(arguments, "--focus-demo=");
}

std::optional<std::string> LaunchOptions::shieldDemoFor(const std::vector<std::string>& arguments)
{
    for (const std::string& arg : arguments) {
        if (arg == "--shield-demo")
            return std::string("ready");
        if (arg.starts_with("--shield-demo="))
            return arg.substr(14);
    }
    return std::nullopt;
}

std::optional<QSizeF> LaunchOptions::simulatedNotch(const std::vector<std::string>& arguments)
{
    const std::optional<std::string> option = DevArgs::value(arguments, "notch");
    if (!option)
        return std::nullopt;
    const std::string_view value(*option);
    // Splits at the first 'x': "390x44" gives 390 by 44, while "390x", "0x44" and "390x44x2" give
    // nothing because each side must be a positive whole number on its own.
    const std::size_t x = value.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> width = positive(value.substr(0, x));
    const std::optional<int> height = positive(value.substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return QSizeF(*width, *height);
}
