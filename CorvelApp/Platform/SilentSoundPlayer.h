#pragma once

#include "Platform/SoundPlayer.h"

#include <vector>

// A player that makes no sound: it registers every existing file (or none,
// when told to refuse) and records what it was asked to play.
class SilentSoundPlayer : public SoundPlayer {
public:
    std::optional<std::uint32_t> add(const std::filesystem::path& file) override;
    void play(std::uint32_t id) override;

    void setRefusing(bool refusing) { m_refusing = refusing; }

    const std::vector<std::filesystem::path>& added() const { return m_added; }
    // The files played, in order.
    const std::vector<std::filesystem::path>& played() const { return m_played; }
    int addAttempts() const { return m_attempts; }

private:
    bool m_refusing = false;
    int m_attempts = 0;
    std::vector<std::filesystem::path> m_added;
    std::vector<std::filesystem::path> m_played;
};
