#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// Plays short sound files by id. Implementations without an audio output
// register nothing, so the app stays silent and keeps working.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Makes the file playable; nothing when it cannot be played here.
    virtual std::optional<std::uint32_t> add(const std::filesystem::path& file) = 0;
    // Starts playing a registered sound; unknown ids are ignored. Does not wait.
    virtual void play(std::uint32_t id) = 0;
};
