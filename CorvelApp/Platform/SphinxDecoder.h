#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;

// pocketsphinx over 16 kHz mono 16-bit samples: keyphrase search for the wake
// phrase, the general language model for requests. Plain C++ without threads;
// the recogniser runs one in its worker thread, the tests feed it clips.
class SphinxDecoder {
public:
    static constexpr int sampleRate = 16000;

    // The acoustic model, dictionary and language model of one language.
    struct Model {
        std::filesystem::path acoustic;
        std::filesystem::path dictionary;
        std::filesystem::path language;
    };
    // The US English model Debian installs, or nothing when it is missing.
    static std::optional<Model> installedModel();

    // One keyphrase of the wake search, with its detection threshold.
    struct Phrase {
        std::string words; // lower case, words of the dictionary (or added ones)
        double threshold = 1e-25;
    };

    struct Event {
        enum class Kind { wake, partial };
        Kind kind = Kind::partial;
        std::string text; // the phrase found, or the request so far
    };

    // Nothing (and `error` says why) when the model cannot be loaded.
    static std::unique_ptr<SphinxDecoder> create(const Model& model, std::string* error = nullptr);
    ~SphinxDecoder();
    SphinxDecoder(const SphinxDecoder&) = delete;
    SphinxDecoder& operator=(const SphinxDecoder&) = delete;

    // Whether the dictionary knows the word.
    bool knows(const std::string& word) const;
    // Adds a word with its phones (the recogniser's phone set, space separated).
    bool addWord(const std::string& word, const std::string& phones);

    // Gives the phones of a word the dictionary lacks, or nothing.
    using Pronouncer = std::function<std::optional<std::string>(const std::string& word)>;
    // Consulted by the wake search for its phrases' new words (an invented name).
    void setPronouncer(Pronouncer pronouncer) { m_pronouncer = std::move(pronouncer); }

    // Starts (or restarts) the wake search on these phrases; false when none can be searched.
    // A word the dictionary lacks is added with the pronouncer's phones first;
    // a phrase with a word that has none is left out.
    bool listenForWake(const std::vector<Phrase>& phrases);
    // Switches to the request search, first decoding the audio kept since the
    // end of the last wake phrase, so words said in the same breath count.
    void listenForCommand();
    // Ends the request search and answers its text (empty when nothing was heard).
    std::string finishCommand();
    // Stops searching; audio fed afterwards is only kept.
    void idle();

    // Decodes the samples in the current search and answers what was found.
    std::vector<Event> feed(const std::int16_t* samples, std::size_t count);

private:
    enum class Search { none, wake, command };
    explicit SphinxDecoder(cmd_ln_s* config, ps_decoder_s* decoder, std::filesystem::path language);
    bool loadLanguage();
    void startUtterance();
    void endUtterance();
    std::vector<Event> decode(const std::int16_t* samples, std::size_t count);

    cmd_ln_s* m_config;
    ps_decoder_s* m_decoder;
    std::filesystem::path m_language;
    Pronouncer m_pronouncer;
    bool m_languageLoaded = false;
    Search m_search = Search::none;
    bool m_inUtterance = false;
    std::string m_lastHypothesis;
    // The last seconds of audio and the absolute index of its first sample,
    // so a request can be decoded from where the wake phrase ended.
    std::deque<std::int16_t> m_recent;
    std::uint64_t m_recentStart = 0;
    std::uint64_t m_fed = 0;            // samples fed since construction
    std::uint64_t m_utteranceStart = 0; // absolute sample index of the utterance's start
    std::uint64_t m_wakeEnd = 0;        // absolute sample index where the last wake phrase ended
};
