#pragma once

#include "Base/QueuedWrites.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class SoundPlayer;

// The app's short interface sounds. Each cue is synthesised once per
// installation into a WAV file of the "sounds-v1" folder and played from there.
// GUI thread only.
class SoundKit {
public:
    enum class Cue { tap, on, off, open, close, page, success, unlock, listen, heard };
    static constexpr std::array<Cue, 10> allCues{Cue::tap,    Cue::on,   Cue::off,     Cue::open,
                                                 Cue::close,  Cue::page, Cue::success, Cue::unlock,
                                                 Cue::listen, Cue::heard};

    static std::string_view rawValue(Cue cue);
    // The cue whose raw value equals `raw` exactly, else nothing.
    static std::optional<Cue> cueFromRaw(std::string_view raw);

    SoundKit(std::filesystem::path folder, std::unique_ptr<SoundPlayer> player);
    ~SoundKit();

    // "sounds-v1" in the support folder.
    static std::filesystem::path standardFolder();

    // Cues play only while enabled (the sound switch of the panel configuration)
    // and not quiet (the blocking engine's mute).
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool quiet() const { return m_quiet; }
    void setQuiet(bool quiet) { m_quiet = quiet; }

    // Plays the cue; the first play prepares every cue and plays once they are
    // ready, and so does the next one after a preparation that registered nothing.
    void play(Cue cue);
    // Off the GUI thread, makes the folder private (0700) and writes every
    // missing file atomically (existing ones are used as they are); then
    // registers each file with the player. Failures leave the affected cues
    // silent; a folder that cannot be made private (another user's, say)
    // leaves them all silent.
    void prepare();
    bool isPrepared() const { return !m_ids.empty(); }
    // Waits for a preparation under way and registers its files.
    void flush();

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path fileFor(Cue cue) const;
    SoundPlayer& player() { return *m_player; }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<SoundPlayer> m_player;
    std::vector<std::pair<Cue, std::filesystem::path>> allFiles() const;
    void registerFiles();

    std::map<Cue, std::uint32_t> m_ids;
    bool m_enabled = true;
    bool m_quiet = false;
    bool m_preparing = false;
    std::optional<Cue> m_waitingCue; // played once the preparation is done
    // Last: its destructor waits for the files under way. Failed cues are
    // made at the next cue played, never at quit, where nothing plays them.
    QueuedWrites m_writes{QueuedWrites::AtQuit::dropped};
};

// The synthesis behind the cue files: 16-bit mono PCM at 44100 samples per second.
namespace SoundSynthesis {

inline constexpr int sampleRate = 44100;

// Seconds as a count of samples, truncated (0.045 s is 1984 samples).
std::size_t sampleCount(double seconds);
// The cue's samples, nominally within -1 ... 1.
std::vector<double> samples(SoundKit::Cue cue);
// One sample as 16-bit PCM: 32767 from 1 up, else max(x, -1) * 32767 truncated toward zero.
std::int16_t pcm16(double sample);
// A complete WAV file: the 44-byte header, then the samples as 16-bit PCM.
QByteArray wav(const std::vector<double>& samples);

} // namespace SoundSynthesis
