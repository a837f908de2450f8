/*
 * Turns a launch's argument list into one CorvelControllerOptions value. Plain switches are read
 * by presence through DevArgs::flag, named settings through DevArgs::value, and the settings that
 * need checking go through the parsers here. A value that fails its check leaves that option empty
 * or at zero instead of stopping the launch. The parsers are pure functions of their text, so
 * parse() can run them in any order.
 */
#include "Base/CorvelControllerOptions.h"

#include "Base/DevArgs.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ControllerOptions {

using DevArgs::flag;
using DevArgs::value;

namespace {

// Finds the kind by exact name in the fixed table, then keeps it only if the caller allows it:
// "timer" is refused as a compact kind and "charging" as a secondary one, so both give nullopt.
std::optional<CompactActivityKind> compactKind(std::string_view v, std::initializer_list<CompactActivityKind> allowed)
{
    static constexpr std::pair<std::string_view, CompactActivityKind> names[] = {
        {"media", CompactActivityKind::media},     {"agent", CompactActivityKind::agent},
        {"charging", CompactActivityKind::charging}, {"meeting", CompactActivityKind::meeting},
        {"focus", CompactActivityKind::focus},     {"timer", CompactActivityKind::timer},
    };
    for (const auto& [name, kind] : names) {
        if (name == v && std::find(allowed.begin(), allowed.end(), kind) != allowed.end())
            return kind;
    }
    return std::nullopt;
}

// Gives 0 for anything but a whole decimal number in 0..maxBrowserMode. "+2" gives 2, while "-1",
// "3x", "+" and "" all give 0.
int browserMode(const std::string& text)
{
    int mode = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars takes no leading '+', so one is stepped over by hand; "++2" still fails.
    if (first != last && *first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, mode);
    if (ec != std::errc() || ptr != last || first == last || mode < 0 || mode > maxBrowserMode)
        return 0;
    return mode;
}

// "latitude,longitude" as two decimal numbers within their ranges.
bool coordinates(const std::string& text)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    double lat = 0;
    double lon = 0;
    // A part counts only if it is non-empty, read to its end and finite, so "45.5,7x" fails on the
    // longitude.
    const auto read = [](std::string_view part, double& out) {
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
        return !part.empty() && ec == std::errc() && ptr == part.data() + part.size() && std::isfinite(out);
    };
    const std::string_view all(text);
    // "91,0" reads as numbers but fails the latitude bound; only the first comma splits, so
    // "1,2,3" fails on "2,3".
    return read(all.substr(0, comma), lat) && read(all.substr(comma + 1), lon) && std::abs(lat) <= 90 &&
           std::abs(lon) <= 180;
}

} // namespace

// A number of seconds in 0..maxSeconds, or nullopt: "+2.5" gives 2.5 and "1e3" gives 1000 when
// within the bound, but "-1" and "5s" give nullopt.
std::optional<double> seconds(const std::string& text)
{
    double number = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    // Plain decimal notation only: no "inf", "nan" or hexadecimal forms.
    const auto [ptr, ec] = std::from_chars(first, last, number, std::chars_format::general);
    if (first == last || ec != std::errc() || ptr != last || !std::isfinite(number) || number < 0 ||
        number > maxSeconds)
        return std::nullopt;
    return number;
}

// Several names lead to one page, such as "tasks" for plan or "tray" for shelf; matching is exact
// and case-sensitive.
std::optional<CorvelPage> page(std::string_view name)
{
    static constexpr std::pair<std::string_view, CorvelPage> names[] = {
        {"dashboard", CorvelPage::dashboard}, {"today", CorvelPage::dashboard}, {"plan", CorvelPage::plan},
        {"tasks", CorvelPage::plan},          {"timer", CorvelPage::timer},     {"focus", CorvelPage::timer},
        {"notes", CorvelPage::notes},         {"agents", CorvelPage::agents},   {"shelf", CorvelPage::shelf},
        {"clipboard", CorvelPage::shelf},     {"tray", CorvelPage::shelf},      {"media", CorvelPage::media},
        {"apps", CorvelPage::apps},           {"system", CorvelPage::system},   {"controls", CorvelPage::system},
    };
    for (const auto& [key, p] : names) {
        if (key == name)
            return p;
    }
    return std::nullopt;
}

CorvelControllerOptions parse(const std::vector<std::string>& a)
{
    CorvelControllerOptions o;
    o.pinned = flag(a, "--pin");
    o.hover = !flag(a, "--nohover");
    o.demo = flag(a, "--demo");

    const auto state = value(a, "state");
    // A missing or unknown state leaves the default. "alert" opens expanded with a finished alert,
    // which a later alert value can still replace.
    if (state == "compact") {
        o.initial = CorvelMode::compact;
    } else if (state == "expanded") {
        o.initial = CorvelMode::expanded;
        o.userExpanded = true;
    } else if (state == "alert") {
        o.initial = CorvelMode::expanded;
        o.alert = AgentAlertKind::finished;
    }

    if (auto p = value(a, "page"))
        o.page = page(*p);
    o.peek = flag(a, "--peek");

    if (auto c = value(a, "compact")) {
        // "app" is not in the kind table, so it sets compactApp and leaves compact empty.
        o.compactApp = *c == "app";
        o.compact = compactKind(*c, {CompactActivityKind::media, CompactActivityKind::agent,
                                     CompactActivityKind::charging, CompactActivityKind::meeting,
                                     CompactActivityKind::focus});
    }

    // Any other text is kept as demoAlert, and o.alert stays as the state left it.
    if (auto alert = value(a, "alert")) {
        if (*alert == "input")
            o.alert = AgentAlertKind::needsInput;
        else if (*alert == "done")
            o.alert = AgentAlertKind::finished;
        else
            o.demoAlert = *alert;
    }

    o.demoAgents = value(a, "agents").value_or("all");
    // True when the media value is missing too; only "none" turns the demo media off.
    o.demoMedia = value(a, "media") != "none";
    o.demoTitle = value(a, "title");
    o.openCommand = flag(a, "--command");
    o.query = value(a, "query");
    if (auto t = value(a, "timer"))
        o.timerSeconds = seconds(*t);
    o.timerDone = flag(a, "--timer-done");
    o.unlock = flag(a, "--unlock");
    o.welcomeBack = flag(a, "--welcome-back");
    o.appBundle = value(a, "app");
    if (auto b = value(a, "browser-mode"))
        o.browserMode = browserMode(*b);
    o.notice = flag(a, "--notice");
    o.notice2 = flag(a, "--notice2");
    o.voiceDemo = value(a, "voice");
    o.say = value(a, "say");
    if (auto after = value(a, "alert-after"))
        o.alertAfter = seconds(*after);
    if (auto s = value(a, "secondary"))
        o.secondary = compactKind(*s, {CompactActivityKind::media, CompactActivityKind::agent,
                                       CompactActivityKind::timer, CompactActivityKind::focus,
                                       CompactActivityKind::meeting});
    // Coordinates that do not check out are dropped, leaving weatherAt unset.
    if (auto at = value(a, "weather-at"); at && coordinates(*at))
        o.weatherAt = at;
    o.weatherDemo = flag(a, "--weather-demo");
    o.focusDemo = value(a, "focus-demo");
    o.focusAlert = value(a, "focus-alert");
    o.planPrompt = flag(a, "--plan-prompt");
    o.review = flag(a, "--review");
    o.planDemo = flag(a, "--plan-demo");
    o.planMode = value(a, "plan-mode");
    o.account = value(a, "account");
    o.activity = value(a, "activity");

    // Splits on commas and skips empty pieces: "a,,b," gives "a" and "b". With "a,b" start goes 0,
    // 2, then 4, past the size 3, which ends the loop; an empty value adds nothing.
    if (auto t = value(a, "trigger")) {
        std::size_t start = 0;
        while (start <= t->size()) {
            std::size_t end = t->find(',', start);
            if (end == std::string::npos)
                end = t->size();
            if (end > start)
                o.triggers.push_back(t->substr(start, end - start));
            start = end + 1;
        }
    }
    return o;
}

} // namespace ControllerOptions
