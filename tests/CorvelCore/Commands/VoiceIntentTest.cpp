/*
 * Checks VoiceIntent's text helpers, from word splitting and number reading to timer, arithmetic
 * and app-name extraction, and then parse, which turns a whole transcript into one intent.
 * Expected intents are built with the same factory functions and compared with ==. The PrintTo
 * overload in namespace corvel gives gtest a readable form of a failing intent. In the parse
 * table, a transcript that fits no pattern becomes an agent intent with the transcript trimmed of
 * surrounding whitespace and its case kept.
 */
#include <CorvelCore/VoiceIntent.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace corvel {

// Readable failures: the kind's position, the payload fields that are set.
void PrintTo(const VoiceIntent& intent, std::ostream* out)
{
    *out << "kind #" << static_cast<int>(intent.kind) << " text \"" << intent.text << "\" level "
         << static_cast<int>(intent.level.kind) << "/" << intent.level.value << " setting "
         << VoiceIntent::rawValue(intent.setting) << " on "
         << (intent.on ? (*intent.on ? "true" : "false") : "none") << " start " << intent.start << " seconds "
         << intent.seconds;
}

} // namespace corvel

using namespace corvel;
using Kind = VoiceIntent::Kind;
using Level = VoiceIntent::Level;
using Setting = VoiceIntent::Setting;
using Words = std::vector<std::string>;

namespace {

// Shorthand for an intent of a kind that carries text, as most parse rows expect.
VoiceIntent text(Kind kind, const char* payload)
{
    return VoiceIntent::withText(kind, payload);
}

VoiceIntent plain(Kind kind)
{
    return VoiceIntent::make(kind);
}

} // namespace

// Words are lower-cased, outside ASCII too, and split on whitespace. Punctuation is stripped from
// each end but kept inside, so "what's", "wi-fi", "20%" and "3.5" survive whole while the quotes
// and dashes around "quoted" and "dash" go. A run of punctuation alone yields no word.
TEST(VoiceIntent, Words)
{
    struct Case {
        const char* text;
        Words words;
    };
    const Case cases[] = {
        {"Hey, what's the weather?", {"hey", "what's", "the", "weather"}},
        {"Wi-Fi off!", {"wi-fi", "off"}},
        {"'quoted' -dash- 20%. 3.5", {"quoted", "dash", "20%", "3.5"}},
        {"Cr\xC3\xA8me  BR\xC3\x9BL\xC3\x89"
         "E",
         {"cr\xC3\xA8me", "br\xC3\xBBl\xC3\xA9"
                          "e"}},
        {"... --- '''", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceIntent::words(c.text), c.words) << c.text;
}

// Drops the first count words and returns the rest of the original text with its case kept,
// whitespace runs collapsed to one space and end punctuation trimmed. After skipping "x", the rest
// gives "Hello, World" with the inner comma kept. Skipping all the words or more, or leaving only
// punctuation, gives an empty string.
TEST(VoiceIntent, Tail)
{
    struct Case {
        const char* text;
        std::size_t count;
        const char* tail;
    };
    const Case cases[] = {
        {"Remind me to call Mom.", 3, "call Mom"},
        {"x  Hello,\tWorld!?  ", 1, "Hello, World"},
        {"go now?!", 1, "now"},
        {"a b", 2, ""},
        {"a b", 7, ""},
        {"a ...", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceIntent::tail(c.text, c.count), c.tail) << c.text;
}

// Takes the first number in the words, skipping words such as "volume". Number words combine when
// they can: "two hundred fifty" is 2 × 100 + 50 = 250, and "a hundred" is 100. But "a" or "an"
// alone is no number, and "five five" stops at the first five. Exponent notation and "nan" are
// refused, although general floating-point parsing accepts them.
TEST(VoiceIntent, Number)
{
    struct Case {
        const char* name;
        Words words;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"digits", {"volume", "30"}, 30},
        {"percent sign", {"set", "to", "50%"}, 50},
        {"tens and ones", {"twenty", "five"}, 25},
        {"hundreds combine", {"one", "hundred"}, 100},
        {"hundreds with a rest", {"two", "hundred", "fifty"}, 250},
        {"article before hundred", {"a", "hundred"}, 100},
        {"articles are no number", {"an", "hour"}, std::nullopt},
        {"words that cannot join", {"five", "five"}, 5},
        {"zero", {"zero"}, 0},
        {"exponent is no number", {"1e3"}, std::nullopt},
        {"nan is no number", {"nan"}, std::nullopt},
        {"none", {"volume", "up"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceIntent::number(c.words), c.number) << c.name;
}

// A duration counts only after a timer word, so "five minutes" alone gives nothing. Units add up:
// "1 minute 30 seconds" is 60 + 30 = 90, "2 hrs and 30 min" is 7200 + 1800 = 9000, and "one and a
// half hours" is 1.5 × 3600 = 5400. "20 five" joins to 25. An article in place of a number, 25
// hours (90000 seconds) and half a second are all refused.
TEST(VoiceIntent, SpokenTimer)
{
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"set a timer for twenty five minutes", 1500},
        {"set a timer for one and a half hours", 5400},
        {"set a timer for an hour", std::nullopt},
        {"a timer for 1 hour", 3600},
        {"remind me in 10 minutes", 600},
        {"alarm in 90 secs", 90},
        {"countdown 1 minute 30 seconds", 90},
        {"timer for 2 hrs and 30 min", 9000},
        {"timer for one hundred twenty minutes", 7200},
        {"timer for 20 five minutes", 1500},
        {"timer for 25 hours", std::nullopt},
        {"timer for half a second", std::nullopt},
        {"five minutes", std::nullopt},
        {"timer", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceIntent::spokenTimer(VoiceIntent::words(c.text)), c.seconds) << c.text;
}

// Spoken operators become symbols: times, x and multiplied by become *, plus becomes +, minus
// becomes - and divided by becomes /. "N percent of M" and "N% of M" become N/100*M, and "N%"
// alone becomes N/100. An expression is refused when neighbouring numbers cannot join, when there
// is no operator, when an article stands for a number, when the divisor is a literal zero, or when
// percent of has nothing before it.
TEST(VoiceIntent, Arithmetic)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> expression;
    };
    const Case cases[] = {
        {"number words", "what is twelve times three", "12*3"},
        {"digits", "what is 12 plus 30", "12+30"},
        {"percent of", "20 percent of 80", "20/100*80"},
        {"percent sign of", "20% of 80", "20/100*80"},
        {"separate percent sign of", "what's 20 % of 80", "20/100*80"},
        {"percent sign alone", "how much is 50% plus 1", "50/100+1"},
        {"decimals", "compute 1.5 x 2", "1.5*2"},
        {"tens and ones join", "twenty five plus one", "25+1"},
        {"hundreds join", "calculate one hundred minus 1", "100-1"},
        {"by after divided", "ten divided by two", "10/2"},
        {"by after multiplied", "6 multiplied by 7", "6*7"},
        {"number words that cannot join", "five five plus 1", std::nullopt},
        {"digits that cannot join", "20 80 plus 1", std::nullopt},
        {"word after digits", "5 hundred plus 1", std::nullopt},
        {"no arithmetic word", "what is the weather", std::nullopt},
        {"article", "a plus 1", std::nullopt},
        {"no operator", "what is 5", std::nullopt},
        {"division by zero", "7 divided by 0", std::nullopt},
        {"percent of nothing before it", "percent of 80", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceIntent::arithmetic(VoiceIntent::words(c.text)), c.expression) << c.name;
}

// The name is what is left once a leading "the" or "my" and trailing words such as "app",
// "application", "please", "now" and "for me" are removed; filler alone gives an empty name.
TEST(VoiceIntent, AppName)
{
    struct Case {
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {"the firefox app please", "firefox"},
        {"my mail application now", "mail"},
        {"visual studio code for me", "visual studio code"},
        {"the app", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceIntent::appName(c.text), c.name) << c.text;
}

// Raw values round-trip for each of the four settings, and the lookup is exact: a differently
// cased name or an empty one gives nullopt.
TEST(VoiceIntent, SettingRawValues)
{
    for (const Setting setting : {Setting::wifi, Setting::bluetooth, Setting::darkMode, Setting::keepAwake})
        EXPECT_EQ(VoiceIntent::settingFromRawValue(VoiceIntent::rawValue(setting)), setting);
    EXPECT_EQ(VoiceIntent::rawValue(Setting::darkMode), "darkMode");
    EXPECT_EQ(VoiceIntent::settingFromRawValue("darkmode"), std::nullopt);
    EXPECT_EQ(VoiceIntent::settingFromRawValue(""), std::nullopt);
}

// Several rows show how overlapping phrases resolve. "stop" alone cancels, but "stop the music"
// pauses. A reminder wrapping "turn wifi off" stays a task, and "turn off light mode" switches
// dark mode on. "brightness and volume to half" sets only the volume. A numeric level is scaled to
// 0 to 1, so "volume 30" sets 0.3. A timer for "an hour" and "show me the money" fall through to
// the agent with the full text.
TEST(VoiceIntent, Parse)
{
    struct Case {
        const char* text;
        VoiceIntent intent;
    };
    const Case cases[] = {
        // Cancelling.
        {"", plain(Kind::cancel)},
        {"Cancel.", plain(Kind::cancel)},
        {"never mind", plain(Kind::cancel)},
        {"stop", plain(Kind::cancel)},
        // Day and meetings.
        {"brief me", plain(Kind::brief)},
        {"What's next?", plain(Kind::agenda)},
        {"join the call", plain(Kind::joinMeeting)},
        // Tasks and notes keep the user's text.
        {"Remind me to call Mom.", text(Kind::addTask, "call Mom")},
        {"add a task called buy milk", text(Kind::addTask, "buy milk")},
        {"remind me to turn wifi off", text(Kind::addTask, "turn wifi off")},
        {"add task", text(Kind::agent, "add task")},
        {"Take a note that the Wi-Fi code is B4", text(Kind::note, "the Wi-Fi code is B4")},
        {"note saying Buy Eggs!", text(Kind::note, "Buy Eggs")},
        // Focus.
        {"stop the focus session", VoiceIntent::focusSession(false)},
        {"start a focus session", VoiceIntent::focusSession(true)},
        {"pomodoro", VoiceIntent::focusSession(true)},
        // Media.
        {"play music", plain(Kind::play)},
        {"stop the music", plain(Kind::pause)},
        {"play the next song", plain(Kind::nextTrack)},
        {"previous track", plain(Kind::previousTrack)},
        {"what song is this", plain(Kind::nowPlaying)},
        // Levels.
        {"turn the volume up", VoiceIntent::withLevel(Kind::volume, Level::up())},
        {"volume 30", VoiceIntent::withLevel(Kind::volume, Level::set(0.3))},
        {"set the volume to one hundred", VoiceIntent::withLevel(Kind::volume, Level::set(1))},
        {"set brightness to max", VoiceIntent::withLevel(Kind::brightness, Level::set(1))},
        {"dim the screen", VoiceIntent::withLevel(Kind::brightness, Level::down())},
        {"brightness and volume to half", VoiceIntent::withLevel(Kind::volume, Level::set(0.5))},
        {"what's the volume", text(Kind::status, "volume")},
        {"how bright is it", text(Kind::status, "brightness")},
        {"mute", plain(Kind::mute)},
        {"unmute", plain(Kind::unmute)},
        {"louder", VoiceIntent::withLevel(Kind::volume, Level::up())},
        {"turn it down", VoiceIntent::withLevel(Kind::volume, Level::down())},
        // Settings.
        {"turn wifi off", VoiceIntent::settingSwitch(Setting::wifi, false)},
        {"Wi-Fi on", VoiceIntent::settingSwitch(Setting::wifi, true)},
        {"bluetooth", VoiceIntent::settingSwitch(Setting::bluetooth, std::nullopt)},
        {"enable dark mode", VoiceIntent::settingSwitch(Setting::darkMode, true)},
        {"light mode", VoiceIntent::settingSwitch(Setting::darkMode, false)},
        {"turn off light mode", VoiceIntent::settingSwitch(Setting::darkMode, true)},
        {"caffeinate", VoiceIntent::settingSwitch(Setting::keepAwake, std::nullopt)},
        {"keep the computer awake", VoiceIntent::settingSwitch(Setting::keepAwake, std::nullopt)},
        // System.
        {"lock the screen", plain(Kind::lock)},
        {"turn off the display", plain(Kind::displayOff)},
        {"take a screenshot", plain(Kind::screenshot)},
        {"go to sleep", plain(Kind::sleep)},
        {"put my computer to sleep", plain(Kind::sleep)},
        {"lock my computer", plain(Kind::lock)},
        {"open the activities overview", plain(Kind::missionControl)},
        {"show all windows", plain(Kind::missionControl)},
        {"type Hello, World!", text(Kind::type, "Hello, World!")},
        // Timers and questions.
        {"cancel the timer", plain(Kind::cancelTimer)},
        {"set a timer for twenty five minutes", VoiceIntent::countdown(1500)},
        {"set a timer for one and a half hours", VoiceIntent::countdown(5400)},
        {"set a timer for an hour", text(Kind::agent, "set a timer for an hour")},
        {"hey pemble what time is it", plain(Kind::time)},
        {"what's the date", plain(Kind::date)},
        {"how much charge is left", plain(Kind::battery)},
        {"what's the weather", plain(Kind::weather)},
        {"what's the weather in Paris", text(Kind::agent, "what's the weather in Paris")},
        {"weather tomorrow", text(Kind::agent, "weather tomorrow")},
        // Pages, searches and apps.
        {"show me the music page", text(Kind::page, "music")},
        {"show me the money", text(Kind::agent, "show me the money")},
        {"search youtube for cat videos", text(Kind::youtube, "cat videos")},
        {"Watch cats on YouTube", text(Kind::youtube, "cats")},
        {"play lofi beats", text(Kind::youtube, "lofi beats")},
        {"search for pizza near me", text(Kind::web, "pizza near me")},
        {"what is 12 plus 30", text(Kind::calculate, "12+30")},
        {"what's 20% of 80", text(Kind::calculate, "20/100*80")},
        {"quit the firefox app", text(Kind::quit, "firefox")},
        {"open firefox please", text(Kind::open, "firefox")},
        {"Open Visual Studio Code", text(Kind::open, "visual studio code")},
        {"open the door to my heart and my soul", text(Kind::agent, "open the door to my heart and my soul")},
        {"  Tell me a joke\n", text(Kind::agent, "Tell me a joke")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceIntent::parse(c.text), c.intent) << c.text;
}
