/*
 * Turns stored and debug settings into one multiplier for motion timing. The stored speed is
 * clamped to minSpeed..maxSpeed, and a missing, zero or non-finite value means 1. The debug
 * slow-motion value comes from a "--slowmo=" argument or the CORVEL_SLOWMO environment variable.
 * factor multiplies the two.
 */
#include "MotionFactor.h"

#include "DevArgs.h"

#include "Storage/Defaults.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace MotionFactor {

namespace {

// The whole text as a finite number.
std::optional<double> number(std::string_view text)
{
    bool ok = false;
    const double value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

double speed(std::optional<double> stored)
{
    // A missing, zero, NaN or infinite value falls back to 1, so an unset preference never stalls
    // motion; anything else is clamped into range.
    const double value = stored.value_or(0);
    if (value == 0 || !std::isfinite(value))
        return 1;
    return std::clamp(value, minSpeed, maxSpeed);
}

double speed(const Defaults* defaults)
{
    return speed(defaults ? defaults->number(QStringLiteral("corvel.speed")) : std::nullopt);
}

double slowMotion(const std::vector<std::string>& arguments, const std::optional<std::string>& environment)
{
    constexpr std::string_view prefix = "--slowmo=";
    for (const std::string& argument : arguments) {
        if (!std::string_view(argument).starts_with(prefix))
            continue;
        if (const std::optional<double> value = number(std::string_view(argument).substr(prefix.size()));
            value && *value > 0)
            return *value;
        // Only the first "--slowmo=" argument is looked at. A malformed or non-positive value
        // stops the search and falls through to the environment, so "--slowmo=0" with
        // CORVEL_SLOWMO=3 gives 3.
        break;
    }
    if (environment)
        if (const std::optional<double> value = number(*environment); value && *value > 0)
            return *value;
    return 1;
}

double debugSlow()
{
    // Read once on the first call and kept for the process, so later changes to the arguments or
    // the environment have no effect.
    static const double value = [] {
        const char* env = std::getenv("CORVEL_SLOWMO");
        return slowMotion(DevArgs::list(), env ? std::optional<std::string>(env) : std::nullopt);
    }();
    return value;
}

double factor(const Defaults* defaults)
{
    return debugSlow() * speed(defaults);
}

} // namespace MotionFactor
