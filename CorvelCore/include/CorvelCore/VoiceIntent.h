#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// One built-in action of the voice assistant, as read from a spoken request by
// `parse`. Only the payload fields of the intent's kind are set; the others keep
// their defaults, so intents compare equal exactly when kind and payload match.
struct VoiceIntent {
    enum class Kind {
        // With a payload.
        volume,     // level
        brightness, // level
        setting,    // setting, on
        status,     // text: "volume" or "brightness"
        type,       // text
        addTask,    // text
        note,       // text
        focus,      // start
        open,       // text: application name
        quit,       // text: application name
        timer,      // seconds
        page,       // text
        web,        // text
        youtube,    // text
        calculate,  // text: an expression for Calculator
        agent,      // text
        // Without one.
        play,
        pause,
        nextTrack,
        previousTrack,
        mute,
        unmute,
        lock,
        displayOff,
        screenshot,
        sleep,
        missionControl,
        weather,
        agenda,
        joinMeeting,
        brief,
        cancelTimer,
        time,
        date,
        battery,
        nowPlaying,
        cancel,
    };

    struct Level {
        enum class Kind { set, up, down };
        Kind kind = Kind::up;
        double value = 0; // 0...1, for `set` only

        static Level set(double value) { return {Kind::set, value}; }
        static Level up() { return {Kind::up, 0}; }
        static Level down() { return {Kind::down, 0}; }
        bool operator==(const Level&) const = default;
    };

    enum class Setting { wifi, bluetooth, darkMode, keepAwake };
    // "wifi", "bluetooth", "darkMode", "keepAwake".
    static std::string_view rawValue(Setting setting);
    // Exactly the four raw values; anything else is nothing.
    static std::optional<Setting> settingFromRawValue(std::string_view raw);

    Kind kind = Kind::cancel;
    std::string text;
    Level level;
    Setting setting = Setting::wifi;
    std::optional<bool> on; // none: the request said neither on nor off
    bool start = false;
    double seconds = 0;

    bool operator==(const VoiceIntent&) const = default;

    static VoiceIntent make(Kind kind) { return withText(kind, {}); }
    static VoiceIntent withText(Kind kind, std::string text);
    static VoiceIntent withLevel(Kind kind, Level level);
    static VoiceIntent settingSwitch(Setting setting, std::optional<bool> on);
    static VoiceIntent focusSession(bool start);
    static VoiceIntent countdown(double seconds);

    // Classifies one utterance; whatever matches no built-in intent becomes `agent`
    // with the text, an empty or cancel-like one `cancel`.
    static VoiceIntent parse(std::string_view text);

    // Building blocks of `parse`.

    // Lower-case words: letters, digits and "%", with ".", "'" and "-" kept inside a word.
    static std::vector<std::string> words(std::string_view text);
    // The text after its first `count` white-space separated pieces, joined by single
    // spaces and without trailing ".", "!", "?" or ",".
    static std::string tail(std::string_view text, std::size_t count);
    // The first number in the words, digits or number words ("twenty five", "one hundred").
    static std::optional<double> number(const std::vector<std::string>& words);
    // Seconds of a spoken countdown ("a timer for one and a half hours"), 1 to 86,400.
    static std::optional<double> spokenTimer(const std::vector<std::string>& words);
    // A Calculator expression for a spoken sum ("what is 20 percent of 80" gives "20/100*80").
    static std::optional<std::string> arithmetic(const std::vector<std::string>& words);
    // "the firefox app please" gives "firefox".
    static std::string appName(std::string_view text);
};

} // namespace corvel
