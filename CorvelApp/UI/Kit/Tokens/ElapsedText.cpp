/*
 * Formats a second count as clock text, clamping the count before splitting it into hours, minutes
 * and seconds.
 */
#include "UI/Kit/Tokens/ElapsedText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

QString elapsedText(double seconds)
{
    std::int64_t s = 0;
    // Beyond a century of seconds the count is clamped rather than overflowing.
    if (std::isfinite(seconds) && seconds > 0)
        s = static_cast<std::int64_t>(std::min(std::trunc(seconds), 3.2e9));
    const auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // For example, 3725 s splits into 1, 02 and 05, giving "1:02:05". Below an hour the minutes
    // are not padded: 75.9 s reads "1:15".
    if (s >= 3600)
        return QString::number(s / 3600) + QLatin1Char(':') + two((s % 3600) / 60) + QLatin1Char(':') +
               two(s % 60);
    return QString::number(s / 60) + QLatin1Char(':') + two(s % 60);
}
