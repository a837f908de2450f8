#include "PartInputs.h"

#include "PartPieces.h"

#include "CorvelModel.h"

#include "Agents/AgentsState.h"
#include "Media/MediaState.h"
#include "Privacy/PrivacyState.h"
#include "System/SystemState.h"
#include "Timer/TimerState.h"

namespace PartInputsReader {

PartInputs read(const CorvelModel& model, PartInputs::TimePoint now)
{
    PartInputs in;
    const MediaState& media = model.media();
    in.mediaPlaying = media.isPlaying();
    in.mediaAccent = media.accent();
    in.mediaTitle = media.title();

    const AgentsState& agents = model.agents();
    in.primaryAgent = agents.primary();
    if (in.primaryAgent)
        in.primaryKind = PartPieces::sessionKind(*in.primaryAgent);
    in.agentSessions = agents.sessions();
    if (const std::optional<AgentAlert> alert = agents.alert())
        in.agentAlertSession = alert->sessionID;

    in.batteryPercent = model.system().batteryPercent();

    const TimerState& timer = model.timer();
    in.timerEnd = timer.endDate();
    in.timerPaused = timer.pausedRemaining();
    in.timerDuration = timer.duration();

    in.cameraOn = model.privacy().cameraOn();
    in.micOn = model.privacy().micOn();

    in.soon = model.calendar().soon(now);

    const FocusSession& focus = model.focus();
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
