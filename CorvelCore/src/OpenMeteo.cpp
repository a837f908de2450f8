/*
 * Builds a forecast request address, reads the service's JSON reply into a Now snapshot, and saves
 * and restores that snapshot as JSON. url checks the base address and the coordinates, then
 * appends queryItems with each name and value percent-encoded. parse requires the current
 * temperature and weather code and the first daily high and low, while the rain chance is
 * optional. toJson stores the fetch time as seconds since 2001, and fromJson checks each field's
 * type and range before rebuilding the same snapshot.
 */
#include "CorvelCore/OpenMeteo.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace corvel::OpenMeteo {

namespace {

using Clock = std::chrono::system_clock;

// 1 January 2001 UTC as Unix seconds: the epoch of the app's stored dates.
constexpr long long referenceEpoch = 978307200;
// Further out than this the instant would not fit the clock's nanoseconds.
constexpr double maxStoredSeconds = 8e9;

// std::to_chars ignores the C locale, which the app sets from the environment: a
// German locale must not turn 52.5 into "52,5".
std::string fixed(double value, int decimals)
{
    char buffer[400]; // the longest finite double in fixed notation fits
    // With std::chars_format::fixed and a precision, the result is correctly rounded; for example
    // fixed(52.46, 1) gives "52.5".
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// Letters, digits, "-", ".", "_", "~" and "," pass through, so "temperature_2m,weather_code" is
// unchanged. Every other byte is escaped, e.g. a space becomes "%20" and each byte of a multibyte
// UTF-8 character is escaped on its own.
std::string percentEncoded(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == ',';
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0xF]);
        }
    }
    return out;
}

// The base without trailing slashes, or nothing when it is no usable http(s) address.
std::optional<std::string_view> checkedBase(std::string_view base)
{
    std::size_t schemeLength = 0;
    if (base.starts_with("https://"))
        schemeLength = 8;
    else if (base.starts_with("http://"))
        schemeLength = 7;
    else
        return std::nullopt;
    // Spaces, control bytes, non-ASCII bytes, "?" and "#" are refused, since any of them would
    // need escaping or would move the appended "/v1/forecast" out of the path.
    for (const char c : base) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte >= 0x7F || c == '?' || c == '#')
            return std::nullopt;
    }
    while (base.size() > schemeLength && base.back() == '/')
        base.remove_suffix(1);
    // When there is no "/" after the scheme, find returns npos and substr takes the rest of the
    // text.
    const std::string_view authority = base.substr(schemeLength, base.find('/', schemeLength) - schemeLength);
    // When there is no "@", rfind returns npos, and npos + 1 wraps to 0, so the whole authority is
    // kept.
    const std::string_view hostAndPort = authority.substr(authority.rfind('@') + 1);
    if (hostAndPort.empty() || hostAndPort.front() == ':')
        return std::nullopt;
    return base;
}

const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A JSON number that also fits a double: "1e400" parses, but as infinity.
std::optional<double> finiteNumber(const Json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    const double number = value->get<double>();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// Only the first element is read, which matches the single day requested by forecast_days=1. An
// empty list, or a first element that is not a finite number, yields none.
std::optional<double> firstNumber(const Json& daily, std::string_view key)
{
    const Json* list = member(daily, key);
    if (!list || !list->is_array() || list->empty())
        return std::nullopt;
    return finiteNumber(&list->front());
}

// Rounds toward zero, so 2.9 gives 2 and -2.9 gives -2; the int limits are exact doubles, so the
// range check has no rounding gap.
std::optional<int> truncated(std::optional<double> number)
{
    if (!number)
        return std::nullopt;
    const double whole = std::trunc(*number);
    if (whole < static_cast<double>(INT_MIN) || whole > static_cast<double>(INT_MAX))
        return std::nullopt;
    return static_cast<int>(whole);
}

// A number with no fraction, as a stored integer field must be.
std::optional<int> wholeInt(const Json* value)
{
    const auto number = finiteNumber(value);
    if (!number || std::trunc(*number) != *number)
        return std::nullopt;
    return truncated(number);
}

std::optional<bool> boolean(const Json* value)
{
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

} // namespace

// Any code not listed falls to "Cloudy"; isDay changes only the symbol, and only for the codes
// that have a day and a night variant.
Description describe(int code, bool isDay)
{
    switch (code) {
    case 0:
        return {isDay ? "sun.max.fill" : "moon.stars.fill", "Clear"};
    case 1:
        return {isDay ? "sun.max.fill" : "moon.fill", "Mostly Clear"};
    case 2:
        return {isDay ? "cloud.sun.fill" : "cloud.moon.fill", "Partly Cloudy"};
    case 45:
    case 48:
        return {"cloud.fog.fill", "Foggy"};
    case 51:
    case 53:
    case 55:
    case 56:
    case 57:
        return {"cloud.drizzle.fill", "Drizzle"};
    case 61:
    case 63:
    case 66:
        return {"cloud.rain.fill", "Rain"};
    case 65:
    case 67:
        return {"cloud.heavyrain.fill", "Heavy Rain"};
    case 71:
    case 73:
    case 75:
    case 77:
        return {"cloud.snow.fill", "Snow"};
    case 80:
    case 81:
        return {isDay ? "cloud.sun.rain.fill" : "cloud.moon.rain.fill", "Showers"};
    case 82:
        return {"cloud.heavyrain.fill", "Heavy Showers"};
    case 85:
    case 86:
        return {"cloud.snow.fill", "Snow Showers"};
    case 95:
        return {"cloud.bolt.rain.fill", "Thunderstorms"};
    case 96:
    case 99:
        return {"cloud.bolt.rain.fill", "Thunderstorms and Hail"};
    default:
        return {"cloud.fill", "Cloudy"};
    }
}

// Examples: 21.5 gives "22°", -0.4 gives "0°", and NaN gives "--°".
std::string Now::degrees(double value)
{
    if (!std::isfinite(value))
        return "--\u00B0";
    double whole = std::round(value); // halves away from zero
    if (whole == 0)
        whole = 0; // -0.4 rounds to -0, which would print as "-0"
    return fixed(whole, 0) + "\u00B0";
}

// Coordinates are sent to one decimal, e.g. 52.5234 as "52.5"; temperature_unit is added only for
// Fahrenheit.
std::vector<QueryItem> queryItems(double latitude, double longitude, bool fahrenheit)
{
    std::vector<QueryItem> items = {
        {"latitude", fixed(latitude, 1)},
        {"longitude", fixed(longitude, 1)},
        {"current", "temperature_2m,weather_code,is_day"},
        {"daily", "temperature_2m_max,temperature_2m_min,precipitation_probability_max"},
        {"timezone", "auto"},
        {"forecast_days", "1"},
    };
    if (fahrenheit)
        items.push_back({"temperature_unit", "fahrenheit"});
    return items;
}

std::optional<std::string> url(double latitude, double longitude, bool fahrenheit,
                               std::string_view baseAddress)
{
    // "nan" or "inf" would reach the service as a coordinate.
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return std::nullopt;
    const auto base = checkedBase(baseAddress);
    if (!base)
        return std::nullopt;
    std::string address(*base);
    address += "/v1/forecast";
    char separator = '?';
    for (const auto& item : queryItems(latitude, longitude, fahrenheit)) {
        address.push_back(separator);
        address += percentEncoded(item.name);
        address.push_back('=');
        address += percentEncoded(item.value);
        separator = '&';
    }
    return address;
}

std::optional<Now> parse(std::string_view body, bool fahrenheit, const std::string& place,
                         Clock::time_point now)
{
    const auto root = JsonText::parseObject(body);
    if (!root)
        return std::nullopt;
    const Json* current = member(*root, "current");
    const Json* daily = member(*root, "daily");
    if (!current || !current->is_object() || !daily || !daily->is_object())
        return std::nullopt;

    const auto temperature = finiteNumber(member(*current, "temperature_2m"));
    // A code beyond int's range is as unreadable as a missing one.
    const auto code = truncated(finiteNumber(member(*current, "weather_code")));
    const auto high = firstNumber(*daily, "temperature_2m_max");
    const auto low = firstNumber(*daily, "temperature_2m_min");
    if (!temperature || !code || !high || !low)
        return std::nullopt;

    Now snapshot;
    snapshot.temperature = *temperature;
    snapshot.high = *high;
    snapshot.low = *low;
    snapshot.rainChance = truncated(firstNumber(*daily, "precipitation_probability_max"));
    snapshot.code = *code;
    const Json* isDay = member(*current, "is_day");
    // A missing or non-numeric is_day counts as day; otherwise only exactly 1 does, so 0 and 2
    // both mean night.
    snapshot.isDay = !isDay || !isDay->is_number() || isDay->get<double>() == 1;
    snapshot.fahrenheit = fahrenheit;
    snapshot.fetched = now;
    snapshot.place = place;
    return snapshot;
}

Json toJson(const Now& now)
{
    using namespace std::chrono;
    // Rounds the fetch time to whole microseconds and counts from 2001; for example one second
    // after midnight of 2001-01-01 UTC is stored as 1.0.
    const auto micros =
        round<microseconds>(now.fetched.time_since_epoch()).count() - referenceEpoch * 1'000'000;
    Json json = {
        {"temperature", now.temperature},
        {"high", now.high},
        {"low", now.low},
        {"code", now.code},
        {"isDay", now.isDay},
        {"fahrenheit", now.fahrenheit},
        {"fetched", static_cast<double>(micros) / 1e6},
        {"place", now.place},
    };
    if (now.rainChance)
        json["rainChance"] = *now.rainChance;
    return json;
}

std::optional<Now> fromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto temperature = finiteNumber(member(json, "temperature"));
    const auto high = finiteNumber(member(json, "high"));
    const auto low = finiteNumber(member(json, "low"));
    const auto code = wholeInt(member(json, "code"));
    const auto isDay = boolean(member(json, "isDay"));
    const auto fahrenheit = boolean(member(json, "fahrenheit"));
    const auto fetched = finiteNumber(member(json, "fetched"));
    const Json* place = member(json, "place");
    // The 8e9-second bound keeps the later conversion in range: 8e15 microseconds fits a long
    // long, and 8e18 nanoseconds stays below the clock's 64-bit limit of about 9.22e18.
    if (!temperature || !high || !low || !code || !isDay || !fahrenheit || !fetched ||
        std::abs(*fetched) > maxStoredSeconds || !place || !place->is_string())
        return std::nullopt;

    Now now;
    const Json* rainChance = member(json, "rainChance");
    // An absent or null rainChance leaves it unset, but a present value that is not a whole number
    // refuses the whole snapshot.
    if (rainChance && !rainChance->is_null()) {
        now.rainChance = wholeInt(rainChance);
        if (!now.rainChance)
            return std::nullopt;
    }
    now.temperature = *temperature;
    now.high = *high;
    now.low = *low;
    now.code = *code;
    now.isDay = *isDay;
    now.fahrenheit = *fahrenheit;
    // Reverses toJson: the seconds since 2001 become microseconds, and 978307200 seconds are added
    // back to reach the Unix epoch.
    const std::chrono::microseconds micros(std::llround(*fetched * 1e6) + referenceEpoch * 1'000'000);
    now.fetched = Clock::time_point(std::chrono::duration_cast<Clock::duration>(micros));
    now.place = place->get<std::string>();
    return now;
}

} // namespace corvel::OpenMeteo
