#pragma once

#include <array>
#include <optional>
#include <string_view>

// The soft background noises of a focus session, in the order pickers list them.
enum class AmbientSound { off, rain, brown, pink, wind };

namespace AmbientSounds {

inline constexpr std::array<AmbientSound, 5> all{AmbientSound::off, AmbientSound::rain, AmbientSound::brown,
                                                 AmbientSound::pink, AmbientSound::wind};

std::string_view rawValue(AmbientSound sound);
// Nothing for any other text; callers treat that as off.
std::optional<AmbientSound> fromRaw(std::string_view raw);

} // namespace AmbientSounds

// What the focus session asks of a sound player. GUI thread.
class AmbientPlaying {
public:
    virtual ~AmbientPlaying() = default;
    // Plays the sound at a volume of 0-1 (clamped); off stops.
    virtual void play(AmbientSound sound, double volume) = 0;
    // Fades out and then releases the audio output.
    virtual void stop() = 0;
};
