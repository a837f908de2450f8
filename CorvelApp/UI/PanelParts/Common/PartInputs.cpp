#include "UI/PanelParts/Common/PartInputs.h"

#include "UI/PanelParts/Common/PartPieces.h"

#include "Panel/CorvelModel.h"

#include "Modules/Agents/AgentIcons.h"
#include "Modules/Agents/AgentsState.h"
#include "Modules/Media/MediaState.h"
#include "Modules/Privacy/PrivacyState.h"
#include "Modules/System/SystemState.h"
#include "Modules/Timer/TimerState.h"

namespace PartInputsReader {

PartInputs read(const CorvelModel& model, PartInputs::TimePoint now)
{
    PartInputs in;
    const Features& features = model.features();
    const MediaState& media = features.media();
    in.mediaPlaying = media.isPlaying();
    in.mediaAccent = media.accent();
    in.mediaTitle = media.title();
    // The artwork is drawn from the icon cache under its identifier (the
    // part models put it there); the player's icon is left to the caller.
    if (!media.artwork().isNull())
        in.mediaArtwork = media.artworkID();

    const AgentsState& agents = features.agents();
    in.primaryAgent = agents.primary();
    // Without a session the glyphs draw the agent the tools name first.
    in.primaryKind =
        in.primaryAgent ? PartPieces::sessionKind(*in.primaryAgent) : AgentIcons::shared().primaryKind();
    in.agentIcon = AgentIcons::shared().icon(in.primaryKind);
    in.agentSessions = agents.sessions();
    if (const std::optional<AgentAlert> alert = agents.alert())
        in.agentAlertSession = alert->sessionID;

    in.batteryPercent = features.system().batteryPercent();

    const TimerState& timer = features.timer();
    in.timerEnd = timer.endDate();
    in.timerPaused = timer.pausedRemaining();
    in.timerDuration = timer.duration();

    in.cameraOn = features.privacy().cameraOn();
    in.micOn = features.privacy().micOn();

    in.soon = features.calendar().soon(now);

    const FocusSession& focus = features.focus();
    in.focusPhase = focus.phase();
    in.focusEnd = focus.endDate();
    in.focusPaused = focus.pausedRemaining();
    return in;
}

} // namespace PartInputsReader

double epochSeconds(PartInputs::TimePoint time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}
