#pragma once

#include "Platform/SoundPlayer.h"

#include <memory>
#include <vector>

class QSoundEffect;

// Sounds through QtMultimedia on the default audio output. Registers nothing
// while the machine has no audio output. GUI thread only.
class QtSoundPlayer : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    std::optional<std::uint32_t> add(const std::filesystem::path& file) override;
    void play(std::uint32_t id) override;

private:
    std::vector<std::unique_ptr<QSoundEffect>> m_effects; // id n is m_effects[n - 1]
};
