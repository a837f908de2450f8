/*
 * Turns one spoken or typed command into a VoiceIntent. words() lowercases the text, keeps
 * letters, digits, marks and a few symbols, and splits it into words. parse() joins those words
 * into one normalised string and runs a fixed sequence of phrase tests in which the first match
 * wins, so the order of its checks decides which intent takes an overlapping phrase. Text payloads
 * such as tasks, notes and typed text come from the original text so they keep their case. The
 * number helpers read digits or number words; spokenTimer and arithmetic build on them, and
 * anything unmatched falls through to an agent intent.
 */
#include "CorvelCore/VoiceIntent.h"

#include "CommandText.h"
#include "CorvelCore/Calculator.h"
#include "CorvelCore/Text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <initializer_list>
#include <map>

namespace corvel {

namespace {

using CommandText::readDecimal;
using CommandText::toUnicode;
using CommandText::toUtf8;
using Phrases = std::initializer_list<std::string_view>;
using Words = std::vector<std::string>;

// Maps each lowercase number word to its value, including "a" and "an" as 1, and is built once on
// first use. The std::less<> comparator lets lookups take a string_view without building a
// std::string.
const std::map<std::string, int, std::less<>>& units()
{
    static const std::map<std::string, int, std::less<>> table = {
        {"zero", 0},     {"one", 1},      {"two", 2},        {"three", 3},     {"four", 4},
        {"five", 5},     {"six", 6},      {"seven", 7},      {"eight", 8},     {"nine", 9},
        {"ten", 10},     {"eleven", 11},  {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14},
        {"fifteen", 15}, {"sixteen", 16}, {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19},
        {"twenty", 20},  {"thirty", 30},  {"forty", 40},     {"fifty", 50},    {"sixty", 60},
        {"seventy", 70}, {"eighty", 80},  {"ninety", 90},    {"hundred", 100}, {"a", 1},
        {"an", 1},
    };
    return table;
}

std::optional<int> unitValue(std::string_view word)
{
    const auto it = units().find(word);
    // An unknown word yields nullopt rather than a default value, so callers can tell "zero" from
    // a non-number.
    return it == units().end() ? std::nullopt : std::optional(it->second);
}

bool isArticle(std::string_view word)
{
    return word == "a" || word == "an";
}

// A number word other than "a" and "an", which are never read as one on their own.
std::optional<int> numberWordValue(const Words& words, std::size_t at)
{
    // An index at or past the end yields nullopt, so readers may probe one word beyond the last
    // without a bounds check of their own.
    if (at >= words.size() || isArticle(words[at]))
        return std::nullopt;
    return unitValue(words[at]);
}

// One number read from a run of words, with where reading stopped.
struct NumberRead {
    double value = 0;
    std::size_t next = 0; // index of the first word after the number
};

// Number words that form one number, read together: "twenty five" is 25, "one hundred"
// 100, "two hundred fifty" 250. Words that cannot join ("five five") stay for the caller.
std::optional<NumberRead> readNumberWords(const Words& words, std::size_t at)
{
    // Reads one value under 100 at k and moves k past what it used. A tens word from 20 up joins a
    // following 1 to 9, so "twenty five" gives 25 and moves k by two. "thirteen five" gives 13 and
    // leaves "five" unread.
    const auto belowHundred = [&](std::size_t& k) -> std::optional<int> {
        std::optional<int> value = numberWordValue(words, k);
        if (!value || *value >= 100)
            return std::nullopt;
        ++k;
        if (*value >= 20) {
            const std::optional<int> ones = numberWordValue(words, k);
            if (ones && *ones > 0 && *ones < 10) {
                *value += *ones;
                ++k;
            }
        }
        return value;
    };

    std::size_t k = at;
    int total = 0;
    // A bare "hundred" counts as one hundred. "a hundred" also reaches 100 because the caller
    // skips the article and starts here.
    if (numberWordValue(words, k) == 100) {
        total = 100;
        ++k;
    } else {
        const std::optional<int> leading = belowHundred(k);
        if (!leading)
            return std::nullopt;
        total = *leading;
        // Zero, or a value not followed by "hundred", is the whole number. "zero hundred" stays 0
        // and leaves "hundred" for the caller.
        if (total == 0 || numberWordValue(words, k) != 100)
            return NumberRead{double(total), k};
        // For "two hundred fifty", this makes 200 and steps past "hundred", so the 50 read next
        // gives 250.
        total *= 100;
        ++k;
    }
    // A scratch index, so that a missing or zero remainder leaves k just past "hundred". In "one
    // hundred zero" the "zero" stays unread.
    std::size_t afterHundred = k;
    const std::optional<int> rest = belowHundred(afterHundred);
    if (rest && *rest > 0) {
        total += *rest;
        k = afterHundred;
    }
    return NumberRead{double(total), k};
}

// Removes any of the given characters from both ends. If every character is removable, the result
// is empty.
std::string_view stripEnds(std::string_view text, std::string_view characters)
{
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// " <text> ": whole-word searches look for " <phrase> " in it. Appended rather
// than written `" " + text + " "`, which GCC 12 warns about falsely (-Wrestrict).
std::string spaced(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += ' ';
    out += text;
    out += ' ';
    return out;
}

// Joins the words from index from onward with single spaces. A from at or past the end gives an
// empty string.
std::string joined(const Words& words, std::size_t from = 0)
{
    std::string out;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (!out.empty())
            out += ' ';
        out += words[i];
    }
    return out;
}

// Splits only on the ASCII space, and runs of spaces produce no empty words: "a  b" gives
// {"a","b"}. The loop runs while start <= size so the last piece is collected.
Words splitSpaces(std::string_view text)
{
    Words out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Trims Unicode whitespace rather than only ASCII, stepping by code point so that surrogate pairs
// are never split.
std::string trimWhitespace(std::string_view text)
{
    const icu::UnicodeString u = toUnicode(text);
    int32_t start = 0;
    int32_t end = u.length();
    while (start < end && u_isUWhiteSpace(u.char32At(start)))
        start = u.moveIndex32(start, 1);
    while (end > start && u_isUWhiteSpace(u.char32At(u.moveIndex32(end, -1))))
        end = u.moveIndex32(end, -1);
    return toUtf8(icu::UnicodeString(u, start, end - start));
}

// The phrase tests of the parser, on the normalised text t.
bool is(std::string_view t, Phrases phrases)
{
    // True only when the whole normalised text equals one of the phrases.
    return std::find(phrases.begin(), phrases.end(), t) != phrases.end();
}

bool has(std::string_view t, std::string_view phrase)
{
    // A whole-word match: has("unmute it", "mute") is false, because " mute " does not occur in "
    // unmute it ".
    return spaced(t).find(spaced(phrase)) != std::string::npos;
}

bool hasAny(std::string_view t, Phrases phrases)
{
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](std::string_view phrase) { return has(t, phrase); });
}

// The rest of t after the phrase and one space, when t starts with both.
std::optional<std::string> after(std::string_view t, std::string_view phrase)
{
    // Requires a space after the phrase and at least one more character. after("show", "show") is
    // nullopt, and "showcase" does not match "show".
    if (t.size() > phrase.size() && t.starts_with(phrase) && t[phrase.size()] == ' ')
        return std::string(t.substr(phrase.size() + 1));
    return std::nullopt;
}

// Phrases are tried in list order, so longer phrases must come before their own prefixes, e.g.
// "search the web for" before "search".
std::optional<std::string> afterFirst(std::string_view t, Phrases phrases)
{
    for (const std::string_view phrase : phrases) {
        if (std::optional<std::string> rest = after(t, phrase))
            return rest;
    }
    return std::nullopt;
}

// The payload after a leading phrase, taken from the user's own text so that it keeps
// its case and punctuation; a filler word right after the phrase is skipped too.
std::optional<std::string> spokenAfter(std::string_view t, std::string_view text, Phrases phrases,
                                       Phrases fillers)
{
    for (const std::string_view phrase : phrases) {
        const std::optional<std::string> rest = after(t, phrase);
        if (!rest)
            continue;
        // The payload starts after as many words of the user's text as the phrase has, plus one
        // for a filler. For "add a task to buy milk", the phrase "add a task to" counts 4 and
        // tail() returns "buy milk" in its original case.
        std::size_t count = splitSpaces(phrase).size();
        const Words restWords = splitSpaces(*rest);
        if (!restWords.empty() && is(restWords.front(), fillers))
            ++count;
        return VoiceIntent::tail(text, count);
    }
    return std::nullopt;
}

// A spoken number is taken as a percentage: "volume 30" gives 0.3, and 150 clamps to 1. Number
// checks come first, then extremes, then half, then relative words. A word such as "more"
// therefore only raises the level when no number or extreme appears.
std::optional<VoiceIntent::Level> levelReading(std::string_view t, const Words& words)
{
    using Level = VoiceIntent::Level;
    if (const std::optional<double> n = VoiceIntent::number(words))
        return Level::set(std::clamp(*n / 100, 0.0, 1.0));
    if (hasAny(t, {"max", "maximum", "full", "highest"}))
        return Level::set(1);
    if (hasAny(t, {"min", "minimum", "lowest", "zero"}))
        return Level::set(0);
    if (has(t, "half"))
        return Level::set(0.5);
    if (hasAny(t, {"up", "increase", "raise", "louder", "higher", "more", "brighter"}))
        return Level::up();
    if (hasAny(t, {"down", "decrease", "lower", "reduce", "quieter", "softer", "less", "dimmer", "dim"}))
        return Level::down();
    return std::nullopt;
}

std::optional<VoiceIntent> levels(std::string_view t, const Words& words)
{
    using Kind = VoiceIntent::Kind;
    // These flags decide whether the request concerns sound or brightness at all. Without either,
    // nothing here matches.
    const bool volume = hasAny(t, {"volume", "sound", "louder", "quieter", "softer"});
    const bool brightness = hasAny(t, {"brightness", "brighter", "dimmer", "dim", "bright"});
    // "mute" yields to brightness words, and a text containing both "mute" and "unmute" goes to
    // unmute on the next line.
    if (has(t, "mute") && !has(t, "unmute") && !brightness)
        return VoiceIntent::make(Kind::mute);
    if (has(t, "unmute"))
        return VoiceIntent::make(Kind::unmute);
    if (!volume && !brightness)
        return std::nullopt;
    // Brightness wins only when "volume" itself is absent, so "volume brighter" still means
    // volume.
    const bool meansBrightness = brightness && !has(t, "volume");
    // A question without a number becomes a status query: "what's the volume" gives status
    // "volume". "how about 40" with a volume word falls through to set 0.4.
    if (hasAny(t, {"what", "what's", "how", "current", "tell", "check"}) && !VoiceIntent::number(words))
        return VoiceIntent::withText(Kind::status, meansBrightness ? "brightness" : "volume");
    if (const std::optional<VoiceIntent::Level> level = levelReading(t, words))
        return VoiceIntent::withLevel(meansBrightness ? Kind::brightness : Kind::volume, *level);
    return std::nullopt;
}

std::optional<VoiceIntent> settings(std::string_view t)
{
    using Setting = VoiceIntent::Setting;
    std::optional<bool> on;
    // Off words are tested before on words, so a text with both, such as "turn off start", counts
    // as off. If neither is present, on stays nullopt.
    if (hasAny(t, {"off", "disable", "deactivate", "stop"}))
        on = false;
    else if (hasAny(t, {"on", "enable", "activate", "start"}))
        on = true;

    if (hasAny(t, {"wifi", "wi-fi", "wi fi", "wireless"}))
        return VoiceIntent::settingSwitch(Setting::wifi, on);
    if (hasAny(t, {"bluetooth", "blue tooth"}))
        return VoiceIntent::settingSwitch(Setting::bluetooth, on);
    if (hasAny(t, {"dark mode", "dark theme"}))
        return VoiceIntent::settingSwitch(Setting::darkMode, on);
    // Light mode inverts the switch. "light mode on" sets darkMode false and "light mode off" sets
    // it true. With no on/off word, nullopt == false is false, so plain "light mode" also sets
    // darkMode false.
    if (hasAny(t, {"light mode", "light theme"}))
        return VoiceIntent::settingSwitch(Setting::darkMode, on == false);
    if (hasAny(t, {"keep awake", "stay awake", "caffeinate", "don't sleep", "keep my computer awake",
                   "keep the computer awake"}))
        return VoiceIntent::settingSwitch(Setting::keepAwake, on);
    return std::nullopt;
}

std::optional<std::string> page(std::string_view t)
{
    for (const std::string_view prefix :
         {"show me the", "show the", "show me", "show", "open the", "go to the"}) {
        std::optional<std::string> rest = after(t, prefix);
        if (!rest)
            continue;
        // Drops " page" and " tab" so that "show me the timer page" compares as "timer".
        rest = CommandText::replaceAll(CommandText::replaceAll(*rest, " page", ""), " tab", "");
        // Only these exact names count. Any other text after a prefix is no page request.
        if (is(*rest,
               {"dashboard", "home", "today", "music", "now playing", "claude", "timer", "focus", "plan",
                "tasks", "notes", "shelf", "tray", "clipboard", "clips", "apps", "system", "controls"}))
            return rest;
        return std::nullopt; // only the first prefix that fits is tried
    }
    return std::nullopt;
}

std::optional<std::string> youtube(std::string_view t)
{
    // Explicit search phrases come first and take everything after them as the query.
    if (std::optional<std::string> rest = afterFirst(
            t, {"search youtube for", "youtube search", "search on youtube for", "find on youtube"}))
        return rest;
    constexpr std::string_view ending = " on youtube";
    if (t.ends_with(ending)) {
        if (std::optional<std::string> rest = afterFirst(t, {"play", "watch", "search", "open", "find"})) {
            // "play on youtube" leaves nothing before the ending.
            rest->resize(rest->size() >= ending.size() ? rest->size() - ending.size() : 0);
            return rest;
        }
    }
    // Any remaining "play …" or "watch …" becomes a YouTube query. Exact media phrases such as
    // "play music" are taken earlier in parse().
    return afterFirst(t, {"play", "watch"});
}

} // namespace

// Stable string names for each setting. A value outside the enum gives an empty view.
std::string_view VoiceIntent::rawValue(Setting setting)
{
    switch (setting) {
    case Setting::wifi:
        return "wifi";
    case Setting::bluetooth:
        return "bluetooth";
    case Setting::darkMode:
        return "darkMode";
    case Setting::keepAwake:
        return "keepAwake";
    }
    return {};
}

// The inverse of rawValue, found by scanning every setting. An unknown string gives nullopt.
std::optional<VoiceIntent::Setting> VoiceIntent::settingFromRawValue(std::string_view raw)
{
    for (const Setting setting : {Setting::wifi, Setting::bluetooth, Setting::darkMode, Setting::keepAwake}) {
        if (rawValue(setting) == raw)
            return setting;
    }
    return std::nullopt;
}

VoiceIntent VoiceIntent::withText(Kind kind, std::string text)
{
    VoiceIntent intent;
    intent.kind = kind;
    intent.text = std::move(text);
    return intent;
}

// These builders start from make(kind) and set only the one field their kind uses.
VoiceIntent VoiceIntent::withLevel(Kind kind, Level level)
{
    VoiceIntent intent = make(kind);
    intent.level = level;
    return intent;
}

VoiceIntent VoiceIntent::settingSwitch(Setting setting, std::optional<bool> on)
{
    VoiceIntent intent = make(Kind::setting);
    intent.setting = setting;
    intent.on = on;
    return intent;
}

VoiceIntent VoiceIntent::focusSession(bool start)
{
    VoiceIntent intent = make(Kind::focus);
    intent.start = start;
    return intent;
}

VoiceIntent VoiceIntent::countdown(double seconds)
{
    VoiceIntent intent = make(Kind::timer);
    intent.seconds = seconds;
    return intent;
}

std::vector<std::string> VoiceIntent::words(std::string_view text)
{
    // Lowercasing happens before the character filter, so every word is already in the form that
    // the phrase lists use.
    const icu::UnicodeString lowered = toUnicode(Text::lower(text));
    icu::UnicodeString cleaned;
    for (int32_t i = 0; i < lowered.length(); i = lowered.moveIndex32(i, 1)) {
        const UChar32 c = lowered.char32At(i);
        // Marks stay with their letter, as a combining accent is part of it.
        const bool keep = (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK)) != 0 || c == '%' ||
                          c == '.' || c == '\'' || c == '-';
        cleaned.append(keep ? c : UChar32(' '));
    }
    Words out;
    for (const std::string& piece : splitSpaces(toUtf8(cleaned))) {
        // Strips those symbols from word ends, so quotes, trailing dots and dashes go while inner
        // ones stay. "Set volume to 50%!" gives {"set","volume","to","50%"}.
        const std::string_view word = stripEnds(piece, ".'-");
        if (!word.empty())
            out.emplace_back(word);
    }
    return out;
}

// Works on the user's original text, not on the normalised words, so case and inner punctuation
// survive. tail("Remind me to call home.", 3) gives "call home".
std::string VoiceIntent::tail(std::string_view text, std::size_t count)
{
    const Words pieces = Text::splitWhitespace(text);
    // If count covers every piece, nothing is left and the result is empty.
    if (count >= pieces.size())
        return {};
    std::string rest = joined(pieces, count);
    // Only trailing sentence punctuation is dropped; the same marks inside the text stay.
    while (!rest.empty() && std::string_view(".!?,").find(rest.back()) != std::string_view::npos)
        rest.pop_back();
    return std::string(CommandText::trimSpacesAndTabs(rest));
}

// Returns the first number found, scanning left to right. Digits are tried with % stripped from
// the ends, and otherwise a run of number words is read as one value.
std::optional<double> VoiceIntent::number(const std::vector<std::string>& words)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (const std::optional<double> value = readDecimal(stripEnds(words[i], "%")))
            return value;
        // An article alone is no number, but it is skipped rather than ending the scan. In "a
        // hundred", the next word gives 100.
        if (isArticle(words[i]))
            continue;
        if (const std::optional<NumberRead> read = readNumberWords(words, i))
            return read->value;
    }
    return std::nullopt;
}

// Only texts with a timer marker are read. Each number followed by a unit adds to the total: "two
// minutes thirty seconds" gives 120 + 30 = 150.
std::optional<double> VoiceIntent::spokenTimer(const std::vector<std::string>& words)
{
    const std::string padded = spaced(joined(words));
    constexpr std::string_view markers[] = {" timer ", " countdown ", " remind me in ", " alarm in "};
    if (std::none_of(std::begin(markers), std::end(markers),
                     [&](std::string_view marker) { return padded.find(marker) != std::string::npos; }))
        return std::nullopt;

    double sum = 0;
    std::size_t i = 0;
    while (i < words.size()) {
        std::optional<double> value;
        std::size_t j = i + 1;
        // A digit value from 20 to 99 joins a following ones word like a tens word does, so "20
        // five" reads as 25.
        if (const std::optional<double> decimal = readDecimal(stripEnds(words[i], "%"))) {
            value = decimal;
            const std::optional<int> ones = numberWordValue(words, j);
            if (*value >= 20 && *value < 100 && ones && *ones > 0 && *ones < 10) {
                *value += *ones;
                ++j;
            }
        } else if (const std::optional<NumberRead> read = readNumberWords(words, i)) {
            value = read->value;
            j = read->next;
        } else if (words[i] == "half") {
            value = 0.5;
        }
        if (!value) {
            ++i;
            continue;
        }
        // A trailing "and a half" adds 0.5: "one and a half hours" gives 1.5 × 3600 = 5400.
        if (j + 2 < words.size() && words[j] == "and" && words[j + 1] == "a" && words[j + 2] == "half") {
            *value += 0.5;
            j += 3;
        }
        // A value with no word after it has no unit, so reading stops.
        if (j >= words.size())
            break;
        const std::string& unit = words[j];
        double factor = 0;
        // Units are recognised by prefix, so "minutes", "mins" and "minute" are all 60, and
        // "seconds" and "secs" are 1.
        if (unit.starts_with("hour") || unit == "hr" || unit == "hrs")
            factor = 3600;
        else if (unit.starts_with("min"))
            factor = 60;
        else if (unit.starts_with("sec"))
            factor = 1;
        if (factor > 0) {
            sum += *value * factor;
            i = j + 1;
        } else {
            // j is always beyond i, so the loop still advances, and the word after the dropped
            // number is read next.
            i = j; // a number without a unit is dropped
        }
    }
    // Totals under one second or over 86400 seconds (24 hours) are rejected.
    if (sum < 1 || sum > 86400)
        return std::nullopt;
    return sum;
}

std::optional<std::string> VoiceIntent::arithmetic(const std::vector<std::string>& words)
{
    // Spoken operators mapped to calculator symbols. "multiplied" and "divided" may be followed by
    // "by", which is skipped.
    static const std::map<std::string, std::string, std::less<>> operators = {
        {"plus", "+"}, {"add", "+"},  {"minus", "-"},      {"times", "*"},
        {"x", "*"},    {"into", "*"}, {"multiplied", "*"}, {"divided", "/"},
    };
    // An optional lead-in, matched word by word at the start. The first opening that fits is
    // skipped.
    static const std::vector<Words> openings = {
        {"what", "is"}, {"what's"}, {"calculate"}, {"how", "much", "is"}, {"compute"}};

    std::size_t i = 0;
    for (const Words& opening : openings) {
        if (words.size() >= opening.size() && std::equal(opening.begin(), opening.end(), words.begin())) {
            i = opening.size();
            break;
        }
    }

    std::string expression;
    // Two operands in a row would run together into a different number ("20" "80"
    // as 2080), so such a request is no arithmetic.
    bool afterOperand = false;
    const auto ofFollows = [&](std::size_t at) {
        // "of" at `at` with at least one more word after it.
        return at + 1 < words.size() && words[at] == "of";
    };

    while (i < words.size()) {
        const std::string& word = words[i];
        // "20 percent of 80" becomes 20/100*80, with each number as Calculator::format writes it.
        // The "of" must have a word after it.
        if ((word == "percent" || word == "%") && ofFollows(i + 1)) {
            expression += "/100*";
            afterOperand = false;
            i += 2;
            continue;
        }
        if (const auto op = operators.find(word); op != operators.end()) {
            expression += op->second;
            afterOperand = false;
            ++i;
            // "divided by two": the "by" belongs to the operator.
            if ((word == "multiplied" || word == "divided") && i < words.size() && words[i] == "by")
                ++i;
            continue;
        }
        // % is removed anywhere in the word before parsing, and a trailing % is applied as /100
        // below.
        std::string digits = word;
        std::erase(digits, '%');
        if (const std::optional<double> value = readDecimal(digits)) {
            if (afterOperand)
                return std::nullopt;
            expression += Calculator::format(*value);
            afterOperand = true;
            ++i;
            if (word.ends_with('%')) {
                // "20% of 80" is a fifth of 80, like "20 percent of 80".
                if (ofFollows(i)) {
                    expression += "/100*";
                    afterOperand = false;
                    i += 1;
                } else {
                    expression += "/100";
                }
            }
            continue;
        }
        if (numberWordValue(words, i)) {
            const std::optional<NumberRead> read = readNumberWords(words, i);
            // Number words that do not form one number ("five five") are no arithmetic.
            if (!read || afterOperand || numberWordValue(words, read->next))
                return std::nullopt;
            expression += Calculator::format(read->value);
            afterOperand = true;
            i = read->next;
            continue;
        }
        // These filler words are skipped. Any other unknown word means the text is not arithmetic.
        if (word == "the" || word == "to" || word == "of") {
            ++i;
            continue;
        }
        return std::nullopt;
    }
    // The expression is only checked here. The returned intent carries the expression, not its
    // value.
    if (!Calculator::evaluate(expression))
        return std::nullopt;
    return expression;
}

// Drops one leading "the" or "my", then any number of trailing filler words: "the music app
// please" gives "music".
std::string VoiceIntent::appName(std::string_view text)
{
    Words parts = splitSpaces(text);
    if (!parts.empty() && (parts.front() == "the" || parts.front() == "my"))
        parts.erase(parts.begin());
    while (!parts.empty() && is(parts.back(), {"app", "application", "please", "now", "for", "me"}))
        parts.pop_back();
    return joined(parts);
}

VoiceIntent VoiceIntent::parse(std::string_view text)
{
    const Words w = words(text);
    // All phrase tests below run on this single-spaced, lowercased string. Payloads that need the
    // user's casing go back to text.
    const std::string t = joined(w);

    // An empty command, e.g. one made only of punctuation, counts as a cancel, as do these exact
    // dismissals.
    if (t.empty() ||
        is(t, {"cancel", "never mind", "nevermind", "stop", "nothing", "forget it", "no", "stop listening"}))
        return make(Kind::cancel);
    if (hasAny(t, {"summarize my day", "summary of my day", "plan my day", "daily brief", "brief me",
                   "what does my day look like", "how does my day look", "how's my day", "my day today"}))
        return make(Kind::brief);
    if (hasAny(t, {"what's next", "what is next", "next meeting", "my schedule", "my calendar",
                   "on my calendar", "meetings today", "my meetings", "what's on today", "any meetings"}))
        return make(Kind::agenda);
    if (is(t, {"join", "join the meeting", "join my meeting", "join meeting", "join the call", "join my call",
               "join call", "join the next meeting"}))
        return make(Kind::joinMeeting);
    // An empty payload, as in "add task to" where only a filler follows, falls through to the
    // later checks.
    if (std::optional<std::string> task =
            spokenAfter(t, text,
                        {"add a task to", "add a task", "add task", "add a to do", "add a todo", "add todo",
                         "new task", "remind me to", "add to my tasks", "todo", "to do"},
                        {"called", "saying", "to", "that"});
        task && !task->empty())
        return withText(Kind::addTask, std::move(*task));
    if (std::optional<std::string> note =
            spokenAfter(t, text,
                        {"take a note that", "take a note saying", "take a note", "make a note that",
                         "make a note saying", "make a note", "write a note saying", "write a note that",
                         "write a note", "note that", "write down", "jot down", "note"},
                        {"saying", "that", "to"});
        note && !note->empty())
        return withText(Kind::note, std::move(*note));
    // Stopping is tested before starting, because "stop focus mode" also contains the start phrase
    // "focus mode".
    if (hasAny(t, {"focus", "pomodoro", "deep work"}) &&
        hasAny(t, {"stop", "end", "cancel", "finish", "quit"}))
        return focusSession(false);
    if (hasAny(t, {"start focus", "start a focus", "focus session", "pomodoro", "focus mode",
                   "start focusing", "deep work", "focus timer"}))
        return focusSession(true);
    if (is(t, {"play", "resume", "play music", "resume music", "play the music", "continue", "play song"}))
        return make(Kind::play);
    if (is(t, {"pause", "pause music", "pause the music", "stop music", "stop the music", "pause it",
               "stop the song", "pause song"}))
        return make(Kind::pause);
    if (is(t, {"next", "next song", "next track", "skip", "skip song", "skip this song", "skip this",
               "play next song", "play the next song"}))
        return make(Kind::nextTrack);
    if (is(t, {"previous", "previous song", "previous track", "last song", "go back a song",
               "play the previous song", "play previous song"}))
        return make(Kind::previousTrack);
    if (hasAny(t, {"what's playing", "what is playing", "what song is this", "what's this song",
                   "which song is this"}))
        return make(Kind::nowPlaying);
    // Volume and brightness run before settings, so "turn the volume off" is not read as a switch.
    if (std::optional<VoiceIntent> level = levels(t, w))
        return *level;
    // These phrases contain no volume word, so levels() does not take them.
    if (is(t, {"turn it up", "louder"}))
        return withLevel(Kind::volume, Level::up());
    if (is(t, {"turn it down", "quieter"}))
        return withLevel(Kind::volume, Level::down());
    if (std::optional<VoiceIntent> setting = settings(t))
        return *setting;
    if (is(t, {"lock", "lock screen", "lock the screen", "lock my pc", "lock my laptop", "lock the computer",
               "lock my computer", "lock it"}))
        return make(Kind::lock);
    if (hasAny(t, {"screen off", "display off", "sleep display", "turn off the screen",
                   "turn off the display", "turn off screen", "turn off display", "switch off the screen"}))
        return make(Kind::displayOff);
    if (hasAny(t, {"screenshot", "screen shot", "screen capture"}))
        return make(Kind::screenshot);
    if (is(t, {"sleep", "go to sleep", "sleep now", "put the computer to sleep", "put my computer to sleep",
               "sleep the computer", "sleep my computer", "put my laptop to sleep", "put the laptop to sleep",
               "put it to sleep"}))
        return make(Kind::sleep);
    if (hasAny(t, {"activities overview", "show all windows", "show my windows", "show all my windows"}))
        return make(Kind::missionControl);
    // The text to type is taken from the original text after its first space, keeping its case and
    // punctuation.
    if (w.size() >= 2 && w.front() == "type") {
        const std::string given = trimWhitespace(text);
        if (const std::size_t space = given.find(' '); space != std::string::npos)
            return withText(Kind::type, std::string(CommandText::trimSpacesAndTabs(given.substr(space + 1))));
    }
    // Cancelling is tested before spokenTimer, which would otherwise read any duration in "cancel
    // the 5 minute timer".
    if (has(t, "timer") && hasAny(t, {"cancel", "stop", "remove", "delete"}))
        return make(Kind::cancelTimer);
    if (const std::optional<double> seconds = spokenTimer(w))
        return countdown(*seconds);
    if (hasAny(t, {"what time", "the time", "time is it"}) || t == "time")
        return make(Kind::time);
    if (hasAny(t, {"what's the date", "what is the date", "what day", "today's date", "the date"}))
        return make(Kind::date);
    if (hasAny(t, {"battery", "charge left", "how much charge"}))
        return make(Kind::battery);
    // A forecast for a place or a later day is the agent's.
    constexpr std::string_view laterOrElsewhere[] = {" in ", " at ", "tomorrow", "week"};
    // The exclusions are plain substring searches, so "week" also matches inside "weekend" and
    // sends that text to the agent.
    if (hasAny(t, {"weather", "temperature outside", "going to rain", "will it rain", "is it raining",
                   "how hot is it", "how cold is it"}) &&
        std::none_of(std::begin(laterOrElsewhere), std::end(laterOrElsewhere),
                     [&](std::string_view part) { return t.find(part) != std::string::npos; }))
        return make(Kind::weather);
    if (std::optional<std::string> name = page(t))
        return withText(Kind::page, std::move(*name));
    if (std::optional<std::string> query = youtube(t))
        return withText(Kind::youtube, std::move(*query));
    // Web search runs after YouTube, so "search youtube for" is not taken as a web query for
    // "youtube for …".
    if (std::optional<std::string> query =
            afterFirst(t, {"search the web for", "search google for", "search for", "google", "search",
                           "look up", "look for"}))
        return withText(Kind::web, std::move(*query));
    // Arithmetic follows web search, so "search for 2 plus 2" stays a web query.
    if (std::optional<std::string> expression = arithmetic(w))
        return withText(Kind::calculate, std::move(*expression));
    // The app name may come out empty here, since no emptiness check is made for quit.
    if (std::optional<std::string> rest = afterFirst(t, {"quit", "close", "exit", "kill"}))
        return withText(Kind::quit, appName(*rest));
    if (std::optional<std::string> rest =
            afterFirst(t, {"open up", "open", "launch", "start", "go to", "switch to", "bring up"})) {
        std::string name = appName(*rest);
        // Names longer than four words are more likely a sentence than an app, so they fall
        // through to the agent.
        if (!name.empty() && splitSpaces(name).size() <= 4)
            return withText(Kind::open, std::move(name));
    }
    // Anything unmatched goes to the agent as the user's full text, trimmed but otherwise
    // untouched.
    return withText(Kind::agent, trimWhitespace(text));
}

} // namespace corvel
