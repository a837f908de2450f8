#pragma once

#include "Platform/GlobalInput.h"

#include <chrono>
#include <optional>

// Phases for a touchpad's scrolling, which X reports as bare steps: a step
// after a pause begins a gesture, the steps that follow change it, and a pause
// after the last one ends it. Times are passed in, so the rule needs no clock.
class ScrollPhases {
public:
    using Time = std::chrono::steady_clock::time_point;
    // Longer than the gaps inside one gesture (a touchpad reports every 10 to
    // 20 ms while the fingers move), shorter than a deliberate stop.
    static constexpr std::chrono::milliseconds pause{150};

    // The phase of a step at `now`: began once `pause` has passed since the
    // last step (or for the first step ever), changed otherwise.
    GlobalInput::Phase step(Time now);
    // When the open gesture ends unless another step comes; nothing when no
    // gesture is open.
    std::optional<Time> endsAt() const;
    // Closes the open gesture when its pause is over at `now`. True when it
    // did: the caller reports an ended phase with no motion.
    bool end(Time now);

private:
    std::optional<Time> m_last;
};
