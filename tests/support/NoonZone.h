#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

namespace corvel::test {

// A fixed-offset IANA zone in which it is now between 12:00 and 13:00, so a
// rule of the time of day (the morning prompt is asked from 04:00 on, and
// never across midnight) holds whenever the test runs.
inline std::string zoneAtNoon(std::chrono::system_clock::time_point now = std::chrono::system_clock::now())
{
    const auto midnight = std::chrono::floor<std::chrono::days>(now);
    const int hour = int(std::chrono::duration_cast<std::chrono::hours>(now - midnight).count());
    const int ahead = 12 - hour;
    if (ahead == 0)
        return "Etc/GMT";
    // The POSIX sign: "Etc/GMT-5" is five hours ahead of UTC.
    return "Etc/GMT" + std::string(ahead > 0 ? "-" : "+") + std::to_string(std::abs(ahead));
}

} // namespace corvel::test
