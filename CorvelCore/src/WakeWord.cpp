/*
 * Recognises a spoken wake phrase in a voice transcript and returns what follows it as the
 * command. The wake names and greetings are fixed sets, and command() scans the transcript's words
 * for the last place a name is said after a greeting or glued to "hey".
 */
#include "CorvelCore/WakeWord.h"

#include "CorvelCore/VoiceIntent.h"

#include <cstddef>

namespace corvel::WakeWord {

const std::set<std::string, std::less<>>& names()
{
    // The name, its plural, and what recognisers commonly write when they mishear it.
    static const std::set<std::string, std::less<>> table = {"pemble", "pembles", "pebble", "pembel",
                                                             "pemple", "kemble",  "temple", "tremble"};
    return table;
}

const std::set<std::string, std::less<>>& greetings()
{
    static const std::set<std::string, std::less<>> table = {"hey",   "hi", "ok", "okay",
                                                             "hello", "yo", "a",  "hay"};
    return table;
}

// Keeps scanning after a match, so the last wake phrase wins: "hey pemble stop hi kemble open
// mail" gives start 5 and returns "open mail".
std::optional<std::string> command(std::string_view transcript)
{
    const std::vector<std::string> words = VoiceIntent::words(transcript);
    std::optional<std::size_t> start;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A transcript such as "heypemble" arrives as one word, so the "hey" prefix is cut off and
        // the rest is looked up as a name.
        const bool glued = word.starts_with("hey") && names().contains(std::string_view(word).substr(3));
        if (glued || (names().contains(word) && i > 0 && greetings().contains(words[i - 1])))
            start = i + 1;
    }
    if (!start)
        return std::nullopt;
    // A phrase ending the transcript leaves nothing after it and returns an empty command, not
    // nullopt.
    std::string command;
    for (std::size_t i = *start; i < words.size(); ++i) {
        if (!command.empty())
            command += ' ';
        command += words[i];
    }
    return command;
}

} // namespace corvel::WakeWord
