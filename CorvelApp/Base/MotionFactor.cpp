#include "Base/MotionFactor.h"

#include "Base/Defaults.h"
#include "Base/DevArgs.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace MotionFactor {

namespace {

// The whole text as a positive finite number: no blanks, no "inf", no "nan".
std::optional<double> positiveNumber(std::string_view text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

double speed(std::optional<double> stored)
{
    const double value = stored.value_or(0);
    if (value == 0 || !std::isfinite(value))
        return 1;
    return std::clamp(value, minSpeed, maxSpeed);
}

double speed(const Defaults* defaults)
{
    return speed(defaults ? defaults->number(speedKey) : std::nullopt);
}

double slowMotion(const std::vector<std::string>& arguments, const std::optional<std::string>& environment)
{
    // The first "--slowmo=" decides; one that is no positive number leaves the environment.
    if (const std::optional<std::string> option = DevArgs::value(arguments, "slowmo"))
        if (const std::optional<double> value = positiveNumber(*option))
            return *value;
    if (environment)
        if (const std::optional<double> value = positiveNumber(*environment))
            return *value;
    return 1;
}

double factor(double slowMotion, const Defaults* defaults)
{
    return slowMotion * speed(defaults);
}

} // namespace MotionFactor
