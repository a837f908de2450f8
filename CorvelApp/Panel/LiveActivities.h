#pragma once

#include "Panel/AudioMoment.h"
#include "Panel/CompactActivity.h"
#include "Panel/CompactConfig.h"
#include "Base/CorvelPage.h"
#include "Panel/Presentation.h"

#include "Modules/Apps/RunningApp.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What each live source reports right now.
struct LiveSources {
    std::optional<AudioMoment> audioFlash;
    bool chargingFlash = false;
    bool meetingSoon = false;
    bool agentsBusy = false;
    bool focusRunning = false;
    bool timerActive = false;
    bool mediaPlaying = false;
    // A paused track whose music activity is open in place: pausing there
    // keeps it under the pointer (the controller closes it when the pointer
    // leaves) instead of dropping it.
    bool mediaHeld = false;
    std::optional<RunningApp> appFlash;
    bool cameraOn = false;
    bool micOn = false;
};

// What the two wings of the closed panel show.
struct WingSides {
    std::optional<CompactActivity> left;
    std::optional<CompactActivity> right;

    bool operator==(const WingSides&) const = default;
};

// The rules of the closed panel's live activities, wings and side bubble.
namespace LiveActivities {

inline constexpr double minWing = 54;
inline constexpr double maxWing = 120;

// Privacy first when a camera or the microphone is on, then at most one
// activity per source in the order of `priority`; sources missing there give nothing.
std::vector<CompactActivity> all(const LiveSources& sources, const std::vector<CompactSource>& priority);

// `activity` is one of `list`.
bool lists(const std::vector<CompactActivity>& list, const CompactActivity& activity);

// The forced list when one is set (whatever is live or hidden), else `all`
// without the hidden activities.
std::vector<CompactActivity> visible(const std::vector<CompactActivity>& all,
                                     const std::vector<CompactActivity>& hidden,
                                     const std::optional<CompactActivity>& forced,
                                     const std::optional<CompactActivity>& forcedSecondary);

// Privacy at the front takes both wings; otherwise the slots pick among the
// first activity of each live source.
WingSides sides(const std::vector<CompactActivity>& live, const CompactConfig& config);

// The side bubble's activity: only in the closed panel showing a bubble kind;
// the first bubble kind of `live` on neither wing and not the shown one.
std::optional<CompactActivity> secondary(const Presentation& presentation,
                                         const std::vector<CompactActivity>& live, const WingSides& sides);

// Width of one wing by what the right wing shows; `textWidth` measures an
// app's name at 12.5 points, semibold.
double wingWidth(const WingSides& sides, const std::function<double(const QString&)>& textWidth);

// A pending agent alert or a waiting agent opens the agents page, a ringing
// timer the timer page, else the first tab (the dashboard without tabs).
CorvelPage preferredPage(bool agentAlert, bool agentsNeedAttention, bool timerAlerting,
                         const std::vector<CorvelPage>& tabs);

} // namespace LiveActivities
