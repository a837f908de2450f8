/*
 * Unit tests for the OpenMeteo forecast helpers, covering four areas: building the request
 * address, parsing the service's JSON answer into a Now value, mapping weather codes and
 * temperatures to display text, and round-tripping Now through a cached JSON form. Parsing tests
 * start from one complete answer and each case changes or removes a single value, so a test that
 * fails points at exactly one field. The fixed fetch time and place passed to parse come back
 * unchanged in the result. Tests share no state other than these constant fixtures.
 */
#include <CorvelCore/OpenMeteo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvel;
using nlohmann::json;
using std::chrono::system_clock;

namespace {

// Splits "<address>?a=1&b=2" into the address and its items.
std::pair<std::string, std::vector<OpenMeteo::QueryItem>> splitURL(const std::string& url)
{
    // With no '?', start wraps from npos to zero but the loop never runs, so the whole string is
    // the address and there are no items; a trailing '?' yields one empty item.
    const auto question = url.find('?');
    std::vector<OpenMeteo::QueryItem> items;
    std::size_t start = question + 1;
    while (question != std::string::npos && start <= url.size()) {
        // The last piece has no '&' after it, so find returns npos and the minimum clamps end to
        // the string length; start then passes the size and the loop stops. For "a?x=1&y", the
        // items are {x,1} then {y,""}.
        const auto end = std::min(url.find('&', start), url.size());
        const std::string piece = url.substr(start, end - start);
        const auto equals = piece.find('=');
        items.push_back(
            {piece.substr(0, equals), equals == std::string::npos ? "" : piece.substr(equals + 1)});
        start = end + 1;
    }
    return {url.substr(0, question), items};
}

// A whole-millisecond instant, so comparing the fetched field in Now needs no tolerance.
const system_clock::time_point someTime =
    system_clock::time_point(std::chrono::milliseconds(1'718'000'123'456));

// A full answer in the service's shape; tests edit it to break one thing.
json answer()
{
    return json::parse(R"({
        "latitude": 52.52, "longitude": 13.42, "timezone": "Europe/Berlin",
        "current_units": {"temperature_2m": "°C"},
        "current": {"time": "2024-06-10T08:15", "interval": 900,
                    "temperature_2m": 17.3, "weather_code": 80, "is_day": 1},
        "daily": {"time": ["2024-06-10"], "temperature_2m_max": [21.46],
                  "temperature_2m_min": [11.2], "precipitation_probability_max": [45]}
    })");
}

// Parses in Celsius mode with a fixed place and time, so the tests that use it only vary the body.
std::optional<OpenMeteo::Now> parse(const json& body)
{
    return OpenMeteo::parse(body.dump(), false, "Berlin", someTime);
}

} // namespace

TEST(OpenMeteoURL, CarriesTheForecastItemsInOrder)
{
    const auto url = OpenMeteo::url(52.5163, 13.3777, false);
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, "https://api.open-meteo.com/v1/forecast?latitude=52.5&longitude=13.4"
                    "&current=temperature_2m,weather_code,is_day"
                    "&daily=temperature_2m_max,temperature_2m_min,precipitation_probability_max"
                    "&timezone=auto&forecast_days=1");
    // Splitting the full string and comparing it with queryItems shows the address is built from
    // those items in order, with no extra escaping.
    const auto [address, items] = splitURL(*url);
    EXPECT_EQ(address, "https://api.open-meteo.com/v1/forecast");
    EXPECT_EQ(items, OpenMeteo::queryItems(52.5163, 13.3777, false));
    EXPECT_EQ(items.size(), 6u);

    // The Fahrenheit form keeps the first six items unchanged and only appends the unit, so the
    // Celsius request is an exact prefix of it.
    const auto fahrenheit = splitURL(*OpenMeteo::url(52.5163, 13.3777, true)).second;
    ASSERT_EQ(fahrenheit.size(), 7u);
    EXPECT_EQ(fahrenheit.back(), (OpenMeteo::QueryItem{"temperature_unit", "fahrenheit"}));
    EXPECT_TRUE(std::equal(items.begin(), items.end(), fahrenheit.begin())) << "the unit only adds an item";
}

// Each coordinate is written with exactly one decimal. 13.35 is stored as slightly less than the
// written value, so it gives 13.3. 0.25 is exact in binary and still gives 0.2, so an exact half
// goes to the even digit rather than up.
TEST(OpenMeteoURL, CoordinatesHaveOneDecimal)
{
    const struct {
        const char* name;
        double latitude;
        double longitude;
        const char* latitudeText;
        const char* longitudeText;
    } rows[] = {
        {"rounds up and down", 52.5163, 13.3777, "52.5", "13.4"},
        {"southern and western", -33.8688, -151.2093, "-33.9", "-151.2"},
        {"whole numbers gain a decimal", 10, -20, "10.0", "-20.0"},
        {"binary value decides a written half", 13.35, 0.25, "13.3", "0.2"},
        {"extremes", 90, -180, "90.0", "-180.0"},
    };
    for (const auto& row : rows) {
        const auto items = OpenMeteo::queryItems(row.latitude, row.longitude, false);
        EXPECT_EQ(items[0], (OpenMeteo::QueryItem{"latitude", row.latitudeText})) << row.name;
        EXPECT_EQ(items[1], (OpenMeteo::QueryItem{"longitude", row.longitudeText})) << row.name;
    }
}

// Trailing slashes on the base are trimmed before "/v1/forecast" is added, and a path in the base
// is kept. A base is rejected, giving nullopt, when it has no http or https scheme or no host, or
// when it carries a query, a fragment, a space or a control character.
TEST(OpenMeteoURL, BaseAddressIsConfigurable)
{
    const struct {
        const char* base;
        std::optional<std::string> address;
    } rows[] = {
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123/v1/forecast"},
        {"http://127.0.0.1:8123/", "http://127.0.0.1:8123/v1/forecast"},
        {"http://[::1]:8123/proxy//", "http://[::1]:8123/proxy/v1/forecast"},
        {"https://api.open-meteo.com", "https://api.open-meteo.com/v1/forecast"},
        {"", std::nullopt},
        {"api.open-meteo.com", std::nullopt},
        {"ftp://api.open-meteo.com", std::nullopt},
        {"http://", std::nullopt},
        {"http:///v1", std::nullopt},
        {"http://:8123", std::nullopt},
        {"http://host/?x=1", std::nullopt},
        {"http://host#top", std::nullopt},
        {"http://ho st", std::nullopt},
        {"http://host\n", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto url = OpenMeteo::url(1, 2, false, row.base);
        if (!row.address) {
            EXPECT_EQ(url, std::nullopt) << row.base;
            continue;
        }
        ASSERT_TRUE(url) << row.base;
        const auto [address, items] = splitURL(*url);
        EXPECT_EQ(address, *row.address);
        EXPECT_EQ(items.size(), 6u) << row.base;
    }
}

// A non-finite coordinate gives nullopt in either unit mode, rather than an address with "nan" or
// "inf" in it.
TEST(OpenMeteoURL, NonFiniteCoordinatesGiveNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(OpenMeteo::url(nan, 13, false), std::nullopt);
    EXPECT_EQ(OpenMeteo::url(52, -inf, true), std::nullopt);
}

// The answer says °C, yet the result is Fahrenheit because parse takes the unit flag from its
// caller and not from current_units. Values such as 21.46 are kept exactly as received.
TEST(OpenMeteoParse, ReadsAFullAnswerWithoutRounding)
{
    const auto now = OpenMeteo::parse(answer().dump(), true, "Berlin", someTime);
    ASSERT_TRUE(now);
    OpenMeteo::Now expected;
    expected.temperature = 17.3;
    expected.high = 21.46;
    expected.low = 11.2;
    expected.rainChance = 45;
    expected.code = 80;
    expected.isDay = true;
    expected.fahrenheit = true;
    expected.fetched = someTime;
    expected.place = "Berlin";
    EXPECT_EQ(*now, expected);
    // Code 80 in daytime gives the sun variant of the showers symbol; the describe table below
    // holds the night form.
    EXPECT_EQ(now->symbol(), "cloud.sun.rain.fill");
    EXPECT_EQ(now->condition(), "Showers");
}

TEST(OpenMeteoParse, RequiredValuesMissingOrMistyped)
{
    const struct {
        const char* name;
        json::json_pointer pointer;
        std::optional<json> value; // none removes the key
    } rows[] = {
        {"no current", json::json_pointer("/current"), std::nullopt},
        {"current is a list", json::json_pointer("/current"), json::array()},
        {"no daily", json::json_pointer("/daily"), std::nullopt},
        {"daily is a string", json::json_pointer("/daily"), "x"},
        {"no temperature", json::json_pointer("/current/temperature_2m"), std::nullopt},
        {"temperature as text", json::json_pointer("/current/temperature_2m"), "17.3"},
        {"temperature null", json::json_pointer("/current/temperature_2m"), nullptr},
        {"temperature true", json::json_pointer("/current/temperature_2m"), true},
        {"no weather code", json::json_pointer("/current/weather_code"), std::nullopt},
        {"weather code beyond int", json::json_pointer("/current/weather_code"), 1e12},
        {"no high list", json::json_pointer("/daily/temperature_2m_max"), std::nullopt},
        {"empty high list", json::json_pointer("/daily/temperature_2m_max"), json::array()},
        {"high list is a number", json::json_pointer("/daily/temperature_2m_max"), 21},
        {"partial daily list", json::json_pointer("/daily/temperature_2m_max"), json::array({nullptr, 20})},
        {"no low list", json::json_pointer("/daily/temperature_2m_min"), std::nullopt},
        {"low as text", json::json_pointer("/daily/temperature_2m_min"), json::array({"11"})},
    };
    // Each row starts from a fresh answer. A value replaces the field at the pointer, and no value
    // erases the key from its parent object, so exactly one field differs in each case.
    for (const auto& row : rows) {
        json body = answer();
        if (row.value)
            body[row.pointer] = *row.value;
        else
            body[row.pointer.parent_pointer()].erase(row.pointer.back());
        EXPECT_EQ(parse(body), std::nullopt) << row.name;
    }

    // The last text is an object that has both sections but no values in them, so having the
    // sections is not enough to succeed.
    for (const char* text : {"", "not json", "[1, 2]", "null", "{\"current\": {}, \"daily\": {}}"})
        EXPECT_EQ(OpenMeteo::parse(text, false, "", someTime), std::nullopt) << text;

    // A temperature too large for a double is no reading.
    std::string huge = answer().dump();
    // The first "17.3" in the dumped text is the current temperature, since no other value
    // contains it. 1e400 overflows a double, so the reading is rejected instead of becoming
    // infinity.
    huge.replace(huge.find("17.3"), 4, "1e400");
    EXPECT_EQ(OpenMeteo::parse(huge, false, "", someTime), std::nullopt);
}

// A missing or odd optional value never fails the parse. A missing is_day, or one that is not a
// number (text or boolean), counts as day. A number counts as day only when it equals 1, so 2
// means night. Rain chance is absent unless the first list element is a number, and a fraction is
// truncated, so 45.9 gives 45.
TEST(OpenMeteoParse, OptionalValues)
{
    const struct {
        const char* name;
        json::json_pointer pointer;
        std::optional<json> value;
        bool isDay;
        std::optional<int> rainChance;
    } rows[] = {
        {"no is_day is day", json::json_pointer("/current/is_day"), std::nullopt, true, 45},
        {"is_day 0", json::json_pointer("/current/is_day"), 0, false, 45},
        {"is_day 1.0", json::json_pointer("/current/is_day"), 1.0, true, 45},
        {"is_day 2", json::json_pointer("/current/is_day"), 2, false, 45},
        {"is_day as text", json::json_pointer("/current/is_day"), "0", true, 45},
        {"is_day false is no number", json::json_pointer("/current/is_day"), false, true, 45},
        {"no rain list", json::json_pointer("/daily/precipitation_probability_max"), std::nullopt, true,
         std::nullopt},
        {"empty rain list", json::json_pointer("/daily/precipitation_probability_max"), json::array(), true,
         std::nullopt},
        {"rain null", json::json_pointer("/daily/precipitation_probability_max"), json::array({nullptr, 30}),
         true, std::nullopt},
        {"rain as text", json::json_pointer("/daily/precipitation_probability_max"), json::array({"30"}),
         true, std::nullopt},
        {"rain fraction truncated", json::json_pointer("/daily/precipitation_probability_max"),
         json::array({45.9}), true, 45},
    };
    for (const auto& row : rows) {
        json body = answer();
        if (row.value)
            body[row.pointer] = *row.value;
        else
            body[row.pointer.parent_pointer()].erase(row.pointer.back());
        const auto now = parse(body);
        ASSERT_TRUE(now) << row.name;
        EXPECT_EQ(now->isDay, row.isDay) << row.name;
        EXPECT_EQ(now->rainChance, row.rainChance) << row.name;
    }

    json body = answer();
    // A fractional code is truncated (2.9 gives 2), while the cache reader further down rejects
    // 2.5, so the service parse is the more lenient of the two.
    body["current"]["weather_code"] = 2.9;
    body["current"]["temperature_2m"] = -3;
    const auto now = parse(body);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->code, 2) << "a fractional code is truncated";
    EXPECT_EQ(now->temperature, -3.0) << "an integer is a number too";
}

// Day and night differ only for codes 0, 1, 2, 80 and 81; every other row uses the same symbol
// both ways, and the text never depends on daytime.
TEST(OpenMeteoDescribe, WeatherCodeTable)
{
    const struct {
        int code;
        const char* day;
        const char* night;
        const char* text;
    } rows[] = {
        {0, "sun.max.fill", "moon.stars.fill", "Clear"},
        {1, "sun.max.fill", "moon.fill", "Mostly Clear"},
        {2, "cloud.sun.fill", "cloud.moon.fill", "Partly Cloudy"},
        {3, "cloud.fill", "cloud.fill", "Cloudy"},
        {45, "cloud.fog.fill", "cloud.fog.fill", "Foggy"},
        {48, "cloud.fog.fill", "cloud.fog.fill", "Foggy"},
        {51, "cloud.drizzle.fill", "cloud.drizzle.fill", "Drizzle"},
        {57, "cloud.drizzle.fill", "cloud.drizzle.fill", "Drizzle"},
        {61, "cloud.rain.fill", "cloud.rain.fill", "Rain"},
        {66, "cloud.rain.fill", "cloud.rain.fill", "Rain"},
        {65, "cloud.heavyrain.fill", "cloud.heavyrain.fill", "Heavy Rain"},
        {67, "cloud.heavyrain.fill", "cloud.heavyrain.fill", "Heavy Rain"},
        {71, "cloud.snow.fill", "cloud.snow.fill", "Snow"},
        {77, "cloud.snow.fill", "cloud.snow.fill", "Snow"},
        {80, "cloud.sun.rain.fill", "cloud.moon.rain.fill", "Showers"},
        {81, "cloud.sun.rain.fill", "cloud.moon.rain.fill", "Showers"},
        {82, "cloud.heavyrain.fill", "cloud.heavyrain.fill", "Heavy Showers"},
        {85, "cloud.snow.fill", "cloud.snow.fill", "Snow Showers"},
        {86, "cloud.snow.fill", "cloud.snow.fill", "Snow Showers"},
        {95, "cloud.bolt.rain.fill", "cloud.bolt.rain.fill", "Thunderstorms"},
        {96, "cloud.bolt.rain.fill", "cloud.bolt.rain.fill", "Thunderstorms and Hail"},
        {99, "cloud.bolt.rain.fill", "cloud.bolt.rain.fill", "Thunderstorms and Hail"},
        // Codes the table does not list fall back to cloudy.
        {62, "cloud.fill", "cloud.fill", "Cloudy"},
        {-1, "cloud.fill", "cloud.fill", "Cloudy"},
        {100, "cloud.fill", "cloud.fill", "Cloudy"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(OpenMeteo::describe(row.code, true), (OpenMeteo::Description{row.day, row.text}))
            << row.code;
        EXPECT_EQ(OpenMeteo::describe(row.code, false), (OpenMeteo::Description{row.night, row.text}))
            << row.code;
    }
}

// 1e15 + 0.5 is exactly representable, so it is a true half and rounds away from zero to ...001.
// Non-finite input gives "--°" with no number.
TEST(OpenMeteoDegrees, WholeDegreesHalvesAwayFromZero)
{
    const struct {
        double value;
        const char* text;
    } rows[] = {
        {21.5, "22°"},
        {2.5, "3°"},
        {-2.5, "-3°"},
        {-0.4, "0°"},
        {-0.5, "-1°"},
        {-0.0, "0°"},
        {0.49999999999999994, "0°"}, // adding a half first would round this up
        {-17.49, "-17°"},
        {104.6, "105°"},
        {1e15 + 0.5, "1000000000000001°"},
        {std::numeric_limits<double>::quiet_NaN(), "--°"},
        {-std::numeric_limits<double>::infinity(), "--°"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(OpenMeteo::Now::degrees(row.value), row.text) << row.value;
}

// Every hundredth from -1.00 to 1.00 is checked, and in that range "-0" can only appear as a
// signed zero. Values between -0.5 and 0, down to the smallest negative subnormal, must print
// "0°".
TEST(OpenMeteoDegrees, NeverMinusZero)
{
    for (int hundredths = -100; hundredths <= 100; ++hundredths) {
        const double value = hundredths / 100.0;
        const std::string text = OpenMeteo::Now::degrees(value);
        EXPECT_NE(text, "-0°") << value;
        EXPECT_EQ(text.find("-0"), std::string::npos) << value;
    }
    EXPECT_EQ(OpenMeteo::Now::degrees(-std::numeric_limits<double>::denorm_min()), "0°");
}

TEST(OpenMeteoCache, RoundTripAndKeys)
{
    auto now = parse(answer());
    ASSERT_TRUE(now);
    // toJson writes nine keys when rain chance is present and leaves the key out when it is
    // absent, instead of writing null.
    const json coded = OpenMeteo::toJson(*now);
    EXPECT_EQ(coded.at("rainChance"), 45);
    EXPECT_EQ(coded.at("place"), "Berlin");
    EXPECT_EQ(coded.at("isDay"), true);
    EXPECT_EQ(coded.size(), 9u);
    // Dumping to text and parsing it again checks that the cached doubles survive being written as
    // text.
    EXPECT_EQ(OpenMeteo::fromJson(json::parse(coded.dump())), now) << "through text and back";

    now->rainChance.reset();
    const json withoutRain = OpenMeteo::toJson(*now);
    EXPECT_FALSE(withoutRain.contains("rainChance"));
    EXPECT_EQ(OpenMeteo::fromJson(withoutRain), now);

    json nullRain = withoutRain;
    nullRain["rainChance"] = nullptr;
    EXPECT_EQ(OpenMeteo::fromJson(nullRain), now) << "null reads as absent";
}

// 978307200 Unix seconds plus 10.25 s is cached as 10.25, so fetched counts seconds from that
// offset. Reading 739,700,000.5 adds the same offset: 1,718,007,200.5 s, which is
// 1,718,007,200,500 ms.
TEST(OpenMeteoCache, FetchedIsSecondsSince2001)
{
    OpenMeteo::Now now;
    now.fetched =
        system_clock::time_point(std::chrono::seconds(978307200) + std::chrono::milliseconds(10'250));
    EXPECT_EQ(OpenMeteo::toJson(now).at("fetched"), 10.25);

    json coded = OpenMeteo::toJson(now);
    coded["fetched"] = 739'700'000.5; // June 2024
    const auto back = OpenMeteo::fromJson(coded);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fetched, system_clock::time_point(std::chrono::milliseconds(1'718'007'200'500)));

    // The value is -1e12 seconds before the offset.
    coded["fetched"] = -1e12;
    EXPECT_EQ(OpenMeteo::fromJson(coded), std::nullopt) << "beyond the clock's range";
}

TEST(OpenMeteoCache, NonFiniteValuesDoNotComeBack)
{
    // A document built in memory can hold what JSON text cannot.
    OpenMeteo::Now now;
    // NaN temperature and, below, an infinite fetched value each make fromJson give nullopt, even
    // though every key is present with a number type.
    now.temperature = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(OpenMeteo::fromJson(OpenMeteo::toJson(now)), std::nullopt);
    now.temperature = 0;
    json coded = OpenMeteo::toJson(now);
    coded["fetched"] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(OpenMeteo::fromJson(coded), std::nullopt);
}

TEST(OpenMeteoCache, MissingOrMistypedKeyFailsTheWhole)
{
    const json good = OpenMeteo::toJson(*parse(answer()));
    // Every key except rainChance is required; removing any one of them fails the whole read
    // rather than leaving a default.
    for (const auto& [key, value] : good.items()) {
        if (key == "rainChance")
            continue;
        json missing = good;
        missing.erase(key);
        EXPECT_EQ(OpenMeteo::fromJson(missing), std::nullopt) << "without " << key;
    }

    // The cache types are stricter than the service answer: isDay must be a boolean (1 is
    // rejected), code must be a whole number, and rainChance must be a whole number when present.
    const struct {
        const char* key;
        json value;
    } mistyped[] = {
        {"temperature", "17.3"}, {"high", nullptr},    {"low", json::array({11})},
        {"code", 2.5},           {"code", "80"},       {"isDay", 1},
        {"fahrenheit", "false"}, {"fetched", "2024"},  {"place", 5},
        {"rainChance", 4.5},     {"rainChance", "45"},
    };
    for (const auto& row : mistyped) {
        json coded = good;
        coded[row.key] = row.value;
        EXPECT_EQ(OpenMeteo::fromJson(coded), std::nullopt) << row.key << " = " << row.value;
    }

    // A whole-valued float is accepted as the integer code, so 80.0 reads back as 80.
    json wholeFloat = good;
    wholeFloat["code"] = 80.0;
    ASSERT_TRUE(OpenMeteo::fromJson(wholeFloat));
    EXPECT_EQ(OpenMeteo::fromJson(wholeFloat)->code, 80);

    // A top-level value that is not an object gives nullopt instead of throwing.
    EXPECT_EQ(OpenMeteo::fromJson(json::array()), std::nullopt);
}
