/*
 * Synthesizes ten short interface sounds as 16-bit mono WAV files, writes any missing ones into a
 * folder on the app's writer thread, registers them with the sound player and plays them by the
 * ids it returns. The first play finds no ids, so it remembers the cue and submits one preparing
 * job. When that job's outcome arrives on this object's thread, the files are registered and the
 * remembered cue plays. m_preparing keeps a second job from being queued while one is out.
 */
#include "Base/SoundKit.h"

#include "Base/SaveLog.h"

#include "Platform/SoundPlayer.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Indexed by the Cue's numeric value, so the order must follow the enum; each name is also the
// file's stem, as in "tap.wav".
constexpr std::array<std::string_view, 10> cueNames{"tap",  "on",      "off",    "open",   "close",
                                                    "page", "success", "unlock", "listen", "heard"};

constexpr double twoPi = 2.0 * std::numbers::pi;

double timeOf(std::size_t k)
{
    return static_cast<double>(k) / SoundSynthesis::sampleRate;
}

// A tone with a second partial at the octave and a slightly sharp third, a
// 4 ms linear attack and an exponential decay over 0.28 of its length.
void addNote(std::vector<double>& buffer, double frequency, double start, double length, double amplitude)
{
    const std::size_t offset = SoundSynthesis::sampleCount(start);
    const std::size_t count = SoundSynthesis::sampleCount(length);
    for (std::size_t k = 0; k < count && offset + k < buffer.size(); ++k) {
        const double t = timeOf(k);
        const double tone = std::sin(twoPi * frequency * t) + 0.32 * std::sin(twoPi * 2.0 * frequency * t) +
                            0.12 * std::sin(twoPi * 3.01 * frequency * t);
        // The attack reaches full level at 4 ms; for the 0.09 s note of "on" the decay constant is
        // 0.0252 s.
        buffer[offset + k] += amplitude * tone * std::min(t / 0.004, 1.0) * std::exp(-t / (0.28 * length));
    }
}

// A glide from f0 by `change` Hz over the whole buffer, under a half-sine envelope.
void addSweep(std::vector<double>& buffer, double length, double f0, double change, double amplitude)
{
    // The half-sine envelope starts and ends at zero and peaks mid-buffer, at 60 ms for the 0.12 s
    // "open" sweep.
    for (std::size_t k = 0; k < buffer.size(); ++k) {
        const double t = timeOf(k);
        buffer[k] += amplitude * std::sin(twoPi * (f0 + change * t / length) * t) *
                     std::sin(std::numbers::pi * t / length);
    }
}

void addChirp(std::vector<double>& buffer)
{
    for (std::size_t k = 0; k < buffer.size(); ++k) {
        const double t = timeOf(k);
        // The 6 ms decay leaves about 0.003 of the starting level at the end of the 35 ms tap.
        buffer[k] += 0.42 * std::sin(twoPi * (1900.0 - 9000.0 * t) * t) * std::exp(-t / 0.006);
    }
}

// Little-endian, low byte first, as the WAV header and samples need: 0x1234 is written as 0x34,
// 0x12.
void put16(QByteArray& out, std::uint16_t value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void put32(QByteArray& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

} // namespace

std::string_view SoundKit::rawValue(Cue cue)
{
    return cueNames[static_cast<std::size_t>(cue)];
}

std::optional<SoundKit::Cue> SoundKit::cueFromRaw(std::string_view raw)
{
    for (Cue cue : allCues)
        if (rawValue(cue) == raw)
            return cue;
    return std::nullopt;
}

SoundKit::SoundKit(std::filesystem::path folder, std::unique_ptr<SoundPlayer> player)
    : m_folder(std::move(folder)), m_player(std::move(player))
{
    // Connected with m_writes as context, so the handler runs on the object's thread and goes away
    // with it. The waiting cue is cleared whether or not preparing worked; after a failure m_ids
    // stays empty, so the next play tries again.
    QObject::connect(&m_writes, &QueuedWrites::written, &m_writes, [this](std::error_code error) {
        m_preparing = false;
        if (!error)
            registerFiles();
        if (const std::optional<Cue> cue = std::exchange(m_waitingCue, std::nullopt); cue && isPrepared())
            play(*cue);
    });
}

SoundKit::~SoundKit() = default;

std::filesystem::path SoundKit::standardFolder()
{
    return corvel::CorvelPaths::supportDirectory() / "sounds-v1";
}

std::filesystem::path SoundKit::fileFor(Cue cue) const
{
    return m_folder / (std::string(rawValue(cue)) + ".wav");
}

void SoundKit::play(Cue cue)
{
    if (!m_enabled || m_quiet)
        return;
    // Only the latest cue asked for while preparing is kept; earlier ones are replaced.
    if (m_ids.empty()) {
        m_waitingCue = cue;
        prepare();
        return;
    }
    // A cue whose file the player would not take has no id and stays silent.
    if (const auto it = m_ids.find(cue); it != m_ids.end())
        m_player->play(it->second);
}

void SoundKit::prepare()
{
    if (m_preparing)
        return;
    m_preparing = true;
    // The job gets copies of the folder and the file list, so the writer thread never reads this
    // object.
    m_writes.submit([folder = m_folder, files = allFiles()]() -> std::error_code {
        // Tried again at the next cue: said once while the trouble lasts.
        const std::error_code unusable = corvel::PrivateFiles::makeFolder(folder);
        SaveLog::outcome(folder, unusable);
        if (unusable)
            return unusable;
        std::error_code ec;
        for (const auto& [cue, file] : files) {
            // An error while checking existence counts as missing, so the file is written.
            if (std::filesystem::exists(file, ec))
                continue;
            // Written whole or not at all: a file once present is never rewritten,
            // so a torn one would stay broken for good.
            const QByteArray bytes = SoundSynthesis::wav(SoundSynthesis::samples(cue));
            SaveLog::outcome(
                file, corvel::AtomicFile::write(
                          file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
        }
        // Reports success even when some files failed to write; those failures go only to SaveLog,
        // and registering then skips any file the player rejects.
        return {};
    });
}

std::vector<std::pair<SoundKit::Cue, std::filesystem::path>> SoundKit::allFiles() const
{
    std::vector<std::pair<Cue, std::filesystem::path>> files;
    for (Cue cue : allCues)
        files.emplace_back(cue, fileFor(cue));
    return files;
}

void SoundKit::registerFiles()
{
    for (Cue cue : allCues) {
        if (const auto id = m_player->add(fileFor(cue)))
            m_ids[cue] = *id;
    }
}

void SoundKit::flush()
{
    // Waits for a preparing job and delivers its outcome now, so the written handler runs before
    // this returns.
    m_writes.flush();
}

namespace SoundSynthesis {

std::size_t sampleCount(double seconds)
{
    // Non-positive durations give no samples; others are truncated to whole samples.
    return seconds > 0 ? static_cast<std::size_t>(seconds * sampleRate) : 0;
}

std::vector<double> samples(SoundKit::Cue cue)
{
    using Cue = SoundKit::Cue;
    double length = 0; // seconds
    switch (cue) {
    case Cue::tap:
        length = 0.035;
        break;
    case Cue::on:
    case Cue::off:
        length = 0.16;
        break;
    case Cue::open:
        length = 0.12;
        break;
    case Cue::close:
        length = 0.1;
        break;
    case Cue::page:
        length = 0.05;
        break;
    case Cue::success:
        length = 0.7;
        break;
    case Cue::unlock:
        length = 0.45;
        break;
    case Cue::listen:
        length = 0.4;
        break;
    case Cue::heard:
        length = 0.3;
        break;
    }
    // Each cue's length covers its last note: "success" ends at 0.18 + 0.5 = 0.68 s, within 0.7 s.
    std::vector<double> buffer(sampleCount(length), 0.0);
    switch (cue) {
    case Cue::tap:
        addChirp(buffer);
        break;
    case Cue::on: // rising fifth
        addNote(buffer, 1046.5, 0, 0.09, 0.22);
        addNote(buffer, 1568, 0.045, 0.11, 0.20);
        break;
    case Cue::off: // falling fifth
        addNote(buffer, 1568, 0, 0.08, 0.18);
        addNote(buffer, 1046.5, 0.045, 0.11, 0.18);
        break;
    case Cue::open:
        addSweep(buffer, length, 420, 1400, 0.16);
        break;
    case Cue::close:
        addSweep(buffer, length, 1100, -1400, 0.12);
        break;
    case Cue::page:
        addNote(buffer, 2093, 0, 0.05, 0.12);
        break;
    case Cue::success: // major arpeggio
        addNote(buffer, 1046.5, 0, 0.45, 0.20);
        addNote(buffer, 1318.5, 0.09, 0.45, 0.18);
        addNote(buffer, 1568, 0.18, 0.5, 0.18);
        break;
    case Cue::unlock:
        addNote(buffer, 1318.5, 0, 0.2, 0.16);
        addNote(buffer, 1975.5, 0.08, 0.35, 0.16);
        break;
    case Cue::listen:
        addNote(buffer, 784, 0, 0.22, 0.16);
        addNote(buffer, 1174.7, 0.07, 0.3, 0.17);
        break;
    case Cue::heard:
        addNote(buffer, 1174.7, 0, 0.16, 0.12);
        addNote(buffer, 880, 0.06, 0.22, 0.12);
        break;
    }
    return buffer;
}

std::int16_t pcm16(double sample)
{
    // NaN would make the conversion undefined; it can only mean silence.
    if (std::isnan(sample))
        return 0;
    if (sample >= 1.0)
        return 32767;
    // Clamped to ±1 and scaled by 32767 with truncation, so -1.0 gives -32767 and 0.5 gives 16383.
    return static_cast<std::int16_t>(std::max(sample, -1.0) * 32767.0);
}

QByteArray wav(const std::vector<double>& samples)
{
    // Two bytes per mono sample after a 44-byte header; the RIFF size, 36 plus the data, is the
    // file length less its first 8 bytes.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    QByteArray out;
    out.reserve(44 + static_cast<qsizetype>(dataBytes));
    out.append("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    put32(out, 16);         // format chunk size
    put16(out, 1);          // linear PCM
    put16(out, 1);          // one channel
    put32(out, sampleRate); // samples per second
    put32(out, sampleRate * 2);
    put16(out, 2);  // bytes per frame
    put16(out, 16); // bits per sample
    out.append("data", 4);
    put32(out, dataBytes);
    for (double sample : samples)
        put16(out, static_cast<std::uint16_t>(pcm16(sample)));
    return out;
}

} // namespace SoundSynthesis
