/*
 * Wraps one pocketsphinx decoder in a small state machine with two searches: a keyphrase search
 * named "wake", built from a temporary key file, and a language-model search named "command",
 * loaded on first use. feed() appends each block to a rolling buffer of the last eight seconds,
 * indexed by absolute sample number, and passes it to decode(), which turns hypotheses into wake
 * or partial events. When a wake phrase is found, decode() records where it ended, so
 * listenForCommand() can replay the kept audio after it. Adding words and switching searches end
 * the running utterance first.
 */
#include "Platform/SphinxDecoder.h"

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <unistd.h>

namespace {

// Frames are 10 ms: 160 samples at 16 kHz.
constexpr std::uint64_t samplesPerFrame = SphinxDecoder::sampleRate / 100;
// Audio kept for a request said in one breath with the wake phrase.
constexpr std::size_t keptSamples = SphinxDecoder::sampleRate * 8;

// Strips spaces only, not tabs or newlines; empty or all-space input gives "", which decode()
// treats as nothing found. Example: " hey pemble " has first 1 and last 10, so it gives a
// 10-character "hey pemble".
std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace

std::optional<SphinxDecoder::Model> SphinxDecoder::installedModel()
{
    const std::filesystem::path root = "/usr/share/pocketsphinx/model/en-us";
    Model model{root / "en-us", root / "cmudict-en-us.dict", root / "en-us.lm.bin"};
    // All three checks share one error code; any failure, a filesystem error included, counts as a
    // missing model.
    std::error_code ec;
    if (!std::filesystem::is_directory(model.acoustic, ec) ||
        !std::filesystem::is_regular_file(model.dictionary, ec) ||
        !std::filesystem::is_regular_file(model.language, ec))
        return std::nullopt;
    return model;
}

// The language-model path is only stored here and loaded on the first request.
std::unique_ptr<SphinxDecoder> SphinxDecoder::create(const Model& model, std::string* error)
{
    const std::string acoustic = model.acoustic.string();
    const std::string dictionary = model.dictionary.string();
    // The library's own log goes nowhere: diagnostics are off by default.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-dict",
                                   dictionary.c_str(), "-logfn", "/dev/null", nullptr);
    if (!config) {
        if (error)
            *error = "The speech model's settings were refused.";
        return nullptr;
    }
    ps_decoder_t* decoder = ps_init(config);
    if (!decoder) {
        // On this failure the config is freed here; on success the new object owns both the config
        // and the decoder.
        cmd_ln_free_r(config);
        if (error)
            *error = "The speech model could not be loaded.";
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<SphinxDecoder>(new SphinxDecoder(config, decoder, model.language));
}

SphinxDecoder::SphinxDecoder(cmd_ln_s* config, ps_decoder_s* decoder, std::filesystem::path language)
    : m_config(config), m_decoder(decoder), m_language(std::move(language))
{}

SphinxDecoder::~SphinxDecoder()
{
    // The utterance is ended before the decoder is freed, and the config goes last, after the
    // decoder made from it.
    endUtterance();
    ps_free(m_decoder);
    cmd_ln_free_r(m_config);
}

bool SphinxDecoder::knows(const std::string& word) const
{
    // Only whether a phone string comes back matters; it is freed with ckd_free at once.
    char* phones = ps_lookup_word(m_decoder, word.c_str());
    if (!phones)
        return false;
    ckd_free(phones);
    return true;
}

bool SphinxDecoder::addWord(const std::string& word, const std::string& phones)
{
    // Adding a word rebuilds the active search, which must not run mid-utterance.
    const Search search = m_search;
    endUtterance();
    const bool added = ps_add_word(m_decoder, word.c_str(), phones.c_str(), TRUE) >= 0;
    // The utterance restarts only if a search was active. listenForWake() clears m_search before
    // adding words, so no utterance runs while it builds its key file.
    if (search != Search::none)
        startUtterance();
    return added;
}

void SphinxDecoder::startUtterance()
{
    // Guarded against a second start. If ps_start_utt fails, the flag stays false and decode()
    // ignores all audio. m_utteranceStart marks the next sample to be fed, so segment frames map
    // back to absolute indices.
    if (m_inUtterance)
        return;
    if (ps_start_utt(m_decoder) >= 0) {
        m_inUtterance = true;
        m_utteranceStart = m_fed;
        m_lastHypothesis.clear();
    }
}

void SphinxDecoder::endUtterance()
{
    if (!m_inUtterance)
        return;
    ps_end_utt(m_decoder);
    m_inUtterance = false;
}

bool SphinxDecoder::loadLanguage()
{
    // Loaded under the search name "command" and cached on success; a failed load is tried again
    // on the next request.
    if (!m_languageLoaded)
        m_languageLoaded = ps_set_lm_file(m_decoder, "command", m_language.string().c_str()) >= 0;
    return m_languageLoaded;
}

bool SphinxDecoder::listenForWake(const std::vector<Phrase>& phrases)
{
    endUtterance();
    m_search = Search::none;
    // Each phrase carries its own threshold; the search reads them from a key file.
    std::ostringstream lines;
    int usable = 0;
    // Words the dictionary lacks go to the pronouncer, then are checked again. A phrase with an
    // empty word list or any word still unknown is skipped, and the others are kept.
    for (const Phrase& phrase : phrases) {
        std::istringstream words(phrase.words);
        std::string word;
        bool known = true;
        int count = 0;
        while (words >> word) {
            if (!knows(word) && m_pronouncer)
                if (const auto phones = m_pronouncer(word))
                    addWord(word, *phones);
            known = known && knows(word);
            ++count;
        }
        if (!known || count == 0)
            continue;
        char threshold[32];
        // "%g" writes a threshold of 1e-25 as "1e-25", giving the key line "hey pemble /1e-25/".
        std::snprintf(threshold, sizeof threshold, "%g", phrase.threshold);
        lines << phrase.words << " /" << threshold << "/\n";
        ++usable;
    }
    if (usable == 0)
        return false;
    std::error_code ec;
    std::string path = (std::filesystem::temp_directory_path(ec) / "quelby-wake-XXXXXX").string();
    // mkstemp replaces the trailing X's in place, which is why it gets the string's writable
    // buffer.
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return false;
    const std::string text = lines.str();
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    const bool set = written && ps_set_kws(m_decoder, "wake", path.c_str()) >= 0;
    // The key file is removed once ps_set_kws has read it, whether or not that call succeeded.
    std::remove(path.c_str());
    if (!set || ps_set_search(m_decoder, "wake") < 0)
        return false;
    // The wake search is marked only after both library calls succeed; on any failure the decoder
    // stays idle and the call returns false.
    m_search = Search::wake;
    startUtterance();
    return true;
}

void SphinxDecoder::listenForCommand()
{
    endUtterance();
    // Cleared first, so a failed load or search switch leaves the decoder idle.
    m_search = Search::none;
    // The language model (about 65 MB, a fifth of a second to load) is loaded
    // on the first request, so that waiting for the wake phrase stays small;
    // the microphone's buffer holds the audio meanwhile.
    if (!loadLanguage() || ps_set_search(m_decoder, "command") < 0)
        return;
    m_search = Search::command;
    startUtterance();
    // Decode what was said after the wake phrase before this call.
    const std::uint64_t from = std::max(m_wakeEnd, m_recentStart);
    if (from < m_fed) {
        // Copied into a vector because the deque is not contiguous.
        std::vector<std::int16_t> kept(m_recent.begin() + static_cast<std::ptrdiff_t>(from - m_recentStart),
                                       m_recent.end());
        // Set after startUtterance() put it at m_fed, since this utterance begins with the
        // replayed audio.
        m_utteranceStart = from;
        decode(kept.data(), kept.size());
    }
}

std::string SphinxDecoder::finishCommand()
{
    // Gives "" unless a request search is running. The hypothesis is read after the utterance
    // ends, so it is the final one.
    if (m_search != Search::command)
        return {};
    endUtterance();
    m_search = Search::none;
    const char* hypothesis = ps_get_hyp(m_decoder, nullptr);
    return hypothesis ? trimmed(hypothesis) : std::string();
}

void SphinxDecoder::idle()
{
    endUtterance();
    m_search = Search::none;
}

// Audio is kept even while idle, so a later request can replay it.
std::vector<SphinxDecoder::Event> SphinxDecoder::feed(const std::int16_t* samples, std::size_t count)
{
    m_recent.insert(m_recent.end(), samples, samples + count);
    m_fed += count;
    // Trims to 128000 samples: with 127000 kept and 1600 fed, 600 are dropped and m_recentStart
    // moves up by 600.
    if (m_recent.size() > keptSamples) {
        const std::size_t drop = m_recent.size() - keptSamples;
        m_recent.erase(m_recent.begin(), m_recent.begin() + static_cast<std::ptrdiff_t>(drop));
        m_recentStart += drop;
    }
    return decode(samples, count);
}

std::vector<SphinxDecoder::Event> SphinxDecoder::decode(const std::int16_t* samples, std::size_t count)
{
    std::vector<Event> events;
    // Nothing is decoded while idle, with no utterance running, or for an empty block.
    if (m_search == Search::none || !m_inUtterance || count == 0)
        return events;
    if (ps_process_raw(m_decoder, samples, count, FALSE, FALSE) < 0)
        return events;
    const char* hypothesis = ps_get_hyp(m_decoder, nullptr);
    const std::string text = hypothesis ? trimmed(hypothesis) : std::string();
    if (m_search == Search::wake) {
        if (text.empty())
            return events;
        // Where the phrase ended, so the request after it is not lost.
        int endFrame = -1;
        // Frames count from the utterance's start; the latest segment end marks where the phrase
        // ended.
        for (ps_seg_t* segment = ps_seg_iter(m_decoder); segment; segment = ps_seg_next(segment)) {
            int startFrame = 0;
            int lastFrame = 0;
            ps_seg_frames(segment, &startFrame, &lastFrame);
            endFrame = std::max(endFrame, lastFrame);
        }
        // Example: utteranceStart 32000 and last frame 99 give 32000 + 100 * 160 = 48000. With no
        // segments, everything fed so far counts as said.
        m_wakeEnd = endFrame >= 0
                        ? m_utteranceStart + static_cast<std::uint64_t>(endFrame + 1) * samplesPerFrame
                        : m_fed;
        m_wakeEnd = std::min(m_wakeEnd, m_fed);
        // A fresh utterance forgets this detection.
        endUtterance();
        startUtterance();
        events.push_back({Event::Kind::wake, text});
        return events;
    }
    // Partials go out only when the text changes. m_lastHypothesis is cleared at each utterance
    // start, so an empty first hypothesis sends nothing.
    if (text != m_lastHypothesis) {
        m_lastHypothesis = text;
        events.push_back({Event::Kind::partial, text});
    }
    return events;
}
