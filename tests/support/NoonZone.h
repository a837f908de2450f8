#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

namespace corvel::test {

// A fixed-offset IANA zone in which it is now between `hour`:00 and an hour
// later, so a rule of the time of day holds whenever the test runs.
inline std::string zoneAtHour(int hour, std::chrono::system_clock::time_point now = std::chrono::system_clock::now())
{
    const auto midnight = std::chrono::floor<std::chrono::days>(now);
    const int utcHour = int(std::chrono::duration_cast<std::chrono::hours>(now - midnight).count());
    // Fixed-offset zones reach from 12 hours behind UTC to 14 ahead.
    int ahead = hour - utcHour;
    if (ahead > 14)
        ahead -= 24;
    if (ahead < -12)
        ahead += 24;
    if (ahead == 0)
        return "Etc/GMT";
    // The POSIX sign: "Etc/GMT-5" is five hours ahead of UTC.
    return "Etc/GMT" + std::string(ahead > 0 ? "-" : "+") + std::to_string(std::abs(ahead));
}

// Between 12:00 and 13:00: the morning prompt is asked from 04:00 on, and
// never across midnight.
inline std::string zoneAtNoon(std::chrono::system_clock::time_point now = std::chrono::system_clock::now())
{
    return zoneAtHour(12, now);
}

} // namespace corvel::test
