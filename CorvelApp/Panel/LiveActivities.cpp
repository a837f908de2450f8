/*
 * Rules for the closed panel's live activities. fromSource turns each configured source into at
 * most one activity, and all collects these behind a privacy entry. visible then applies hiding or
 * a forced pair, sides assigns the wings through CompactConfig, and secondary picks the side
 * bubble from what is left. wingWidth sizes a wing and preferredPage picks the page to open. Each
 * function reads only its arguments and keeps no state between calls.
 */
#include "Panel/LiveActivities.h"

#include <algorithm>
#include <map>

namespace LiveActivities {

namespace {

// For the battery source, an audio flash wins over a charging flash. The music source counts a
// track held open in place as well as a playing one.
std::optional<CompactActivity> fromSource(CompactSource source, const LiveSources& s)
{
    switch (source) {
    case CompactSource::battery:
        if (s.audioFlash)
            return CompactActivity::audio(*s.audioFlash);
        if (s.chargingFlash)
            return CompactActivity::charging();
        return std::nullopt;
    case CompactSource::event:
        return s.meetingSoon ? std::optional(CompactActivity::meeting()) : std::nullopt;
    case CompactSource::agents:
        return s.agentsBusy ? std::optional(CompactActivity::agent()) : std::nullopt;
    case CompactSource::focus:
        return s.focusRunning ? std::optional(CompactActivity::focus()) : std::nullopt;
    case CompactSource::timer:
        return s.timerActive ? std::optional(CompactActivity::timer()) : std::nullopt;
    case CompactSource::music:
        return s.mediaPlaying || s.mediaHeld ? std::optional(CompactActivity::media()) : std::nullopt;
    case CompactSource::app:
        if (s.appFlash)
            return CompactActivity::app(*s.appFlash);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

bool lists(const std::vector<CompactActivity>& list, const CompactActivity& activity)
{
    return std::find(list.begin(), list.end(), activity) != list.end();
}

std::vector<CompactActivity> all(const LiveSources& sources, const std::vector<CompactSource>& priority)
{
    std::vector<CompactActivity> live;
    if (sources.cameraOn || sources.micOn)
        live.push_back(CompactActivity::privacy());
    // asked records the sources already handled, so a source repeated in priority adds no second
    // activity. Example: priority {timer, music, timer} with both active gives privacy (when on),
    // timer, music.
    std::vector<CompactSource> asked;
    for (CompactSource source : priority) {
        if (std::find(asked.begin(), asked.end(), source) != asked.end())
            continue;
        asked.push_back(source);
        if (std::optional<CompactActivity> activity = fromSource(source, sources))
            live.push_back(std::move(*activity));
    }
    return live;
}

std::vector<CompactActivity> visible(const std::vector<CompactActivity>& all,
                                     const std::vector<CompactActivity>& hidden,
                                     const std::optional<CompactActivity>& forced,
                                     const std::optional<CompactActivity>& forcedSecondary)
{
    // A forced activity ignores both all and hidden. forcedSecondary counts only alongside a
    // forced activity.
    if (forced) {
        std::vector<CompactActivity> list{*forced};
        if (forcedSecondary)
            list.push_back(*forcedSecondary);
        return list;
    }
    std::vector<CompactActivity> list;
    for (const CompactActivity& activity : all)
        if (!lists(hidden, activity))
            list.push_back(activity);
    return list;
}

WingSides sides(const std::vector<CompactActivity>& live, const CompactConfig& config)
{
    // Privacy at the front fills both wings with the same activity, and config is not consulted.
    if (!live.empty() && live.front().kind() == CompactActivityKind::privacy)
        return {live.front(), live.front()};
    std::vector<CompactSource> order;
    std::map<CompactSource, CompactActivity> firstOf;
    // Only the first activity of each source is kept. order lists sources as they first appear in
    // live, and activities without a source are skipped.
    for (const CompactActivity& activity : live) {
        const std::optional<CompactSource> source = activity.source();
        if (!source || firstOf.count(*source))
            continue;
        firstOf.emplace(*source, activity);
        order.push_back(*source);
    }
    // config.resolve picks the left and right source from that order. pick turns a source with no
    // activity here into an empty slot.
    const CompactSides resolved = config.resolve(order);
    const auto pick = [&](std::optional<CompactSource> source) -> std::optional<CompactActivity> {
        if (!source)
            return std::nullopt;
        const auto it = firstOf.find(*source);
        return it == firstOf.end() ? std::nullopt : std::optional(it->second);
    };
    return {pick(resolved.left), pick(resolved.right)};
}

std::optional<CompactActivity> secondary(const Presentation& presentation,
                                         const std::vector<CompactActivity>& live, const WingSides& sides)
{
    if (presentation.kind() != Presentation::Kind::compact || !presentation.compactActivity())
        return std::nullopt;
    const CompactActivity& primary = *presentation.compactActivity();
    // No bubble at all while the shown activity cannot itself be a bubble.
    if (!primary.canBeSecondary())
        return std::nullopt;
    // The first activity in live order that can be a bubble, differs from the shown one and sits
    // on neither wing.
    for (const CompactActivity& activity : live) {
        if (!activity.canBeSecondary() || activity == primary)
            continue;
        if (activity == sides.left || activity == sides.right)
            continue;
        return activity;
    }
    return std::nullopt;
}

// Only the right wing decides the width. An app's measured name gets 6 + 16 added and is clamped
// to [54, 120]: a 40-point name gives 62, a 110-point name gives 120. Without textWidth an app
// wing is 54.
double wingWidth(const WingSides& sides, const std::function<double(const QString&)>& textWidth)
{
    if (!sides.right)
        return minWing;
    switch (sides.right->kind()) {
    case CompactActivityKind::charging:
        return 66;
    case CompactActivityKind::audio:
        return 68;
    case CompactActivityKind::app: {
        const double text = textWidth ? textWidth(sides.right->runningApp()->name) : 0;
        return std::clamp(text + 6 + 16, minWing, maxWing);
    }
    default:
        return minWing;
    }
}

CorvelPage preferredPage(bool agentAlert, bool agentsNeedAttention, bool timerAlerting,
                         const std::vector<CorvelPage>& tabs)
{
    if (agentAlert || agentsNeedAttention)
        return CorvelPage::agents;
    if (timerAlerting)
        return CorvelPage::timer;
    return tabs.empty() ? CorvelPage::dashboard : tabs.front();
}

} // namespace LiveActivities
