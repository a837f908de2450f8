#pragma once

#include "CorvelCore/Json.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// Client side of the Open-Meteo forecast service without the networking: builds the
// request address, reads the answer into a snapshot and names WMO weather codes.
namespace OpenMeteo {

// The public service; tests and the app's settings may pass another base address.
inline constexpr std::string_view defaultBaseAddress = "https://api.open-meteo.com";

// A WMO code as a symbol name and a short English text.
struct Description {
    std::string_view symbol;
    std::string_view text;

    friend bool operator==(const Description&, const Description&) = default;
};

// Always the table's entry; codes the table does not name read as "Cloudy".
Description describe(int code, bool isDay);

// One weather snapshot of a place, as shown and cached.
struct Now {
    double temperature = 0;        // current air temperature at 2 m, in the requested unit
    double high = 0;               // today's maximum
    double low = 0;                // today's minimum
    std::optional<int> rainChance; // today's highest precipitation probability, percent
    int code = 0;                  // current WMO weather code
    bool isDay = true;
    bool fahrenheit = false;
    std::chrono::system_clock::time_point fetched;
    std::string place;

    std::string_view symbol() const { return describe(code, isDay).symbol; }
    std::string_view condition() const { return describe(code, isDay).text; }

    // Whole degrees, halves away from zero, then "°"; never "-0°". A value that is not
    // finite has no reading and gives "--°".
    static std::string degrees(double value);

    friend bool operator==(const Now&, const Now&) = default;
};

struct QueryItem {
    std::string name;
    std::string value;

    friend bool operator==(const QueryItem&, const QueryItem&) = default;
};

// The forecast request's query items in order; coordinates rounded to one decimal (they
// must be finite: url() checks).
std::vector<QueryItem> queryItems(double latitude, double longitude, bool fahrenheit);

// "<base>/v1/forecast?<items>". Nothing when the base is not an http(s) address with a host
// and without query or fragment, or when a coordinate is not finite.
std::optional<std::string> url(double latitude, double longitude, bool fahrenheit,
                               std::string_view baseAddress = defaultBaseAddress);

// The service's answer as a snapshot stamped `now`; nothing when the body is not JSON or
// lacks one of the current temperature, the weather code, today's high or today's low.
std::optional<Now> parse(std::string_view body, bool fahrenheit, const std::string& place,
                         std::chrono::system_clock::time_point now);

// The cached form: one key per field, "rainChance" left out when absent, "fetched" as
// seconds since 1 January 2001 UTC (the default date form of coded user defaults).
Json toJson(const Now& now);
// Every key but "rainChance" is required; a missing or mistyped one gives nothing.
std::optional<Now> fromJson(const Json& json);

} // namespace OpenMeteo
} // namespace corvel
