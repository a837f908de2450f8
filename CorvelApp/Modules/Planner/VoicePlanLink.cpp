/*
 * Joins the daily plan and the voice session in both directions. PlanAssistantPlanner answers the
 * session's Planner calls from the plan's AI assistant, and bind() points the plan's voice hooks
 * at the session. The hooks hold the session by QPointer, so once it is destroyed they do nothing
 * and the items hook returns an empty list.
 */
#include "Modules/Planner/VoicePlanLink.h"

#include "Modules/Planner/DailyPlanState.h"

#include <qcoro/qcorotask.h>

namespace {

// Arguments are taken by value because the coroutine can outlive its caller; done always runs at
// the end, with false when the plan was already gone.
QCoro::Task<void> runPlan(QPointer<DailyPlanState> plan, QStringList said, std::function<void(bool)> done)
{
    bool made = false;
    if (plan)
        made = co_await plan->ai().planFromSpeech(said, *plan, plan->meetings(), plan->now());
    done(made);
}

} // namespace

PlanAssistantPlanner::PlanAssistantPlanner(DailyPlanState& plan) : m_plan(plan)
{
    // The assistant is the connection's context, and the destructor disconnects too, because this
    // adapter can be destroyed before the assistant.
    m_watch = QObject::connect(&plan.ai(), &AIAssistant::voiceChanged, &plan.ai(), [this] {
        if (changed)
            changed();
    });
}

PlanAssistantPlanner::~PlanAssistantPlanner()
{
    QObject::disconnect(m_watch);
}

void PlanAssistantPlanner::plan(const QStringList& said, std::function<void(bool made)> done)
{
    runPlan(QPointer<DailyPlanState>(&m_plan), said, std::move(done));
}

QString PlanAssistantPlanner::say() const
{
    return m_plan.ai().voiceSay();
}

QString PlanAssistantPlanner::tip() const
{
    return m_plan.ai().tip();
}

std::vector<VoicePlanItem> PlanAssistantPlanner::items() const
{
    return m_plan.ai().voiceItems();
}

void PlanAssistantPlanner::clear()
{
    m_plan.ai().clearVoice();
}

namespace VoicePlanLink {

void bind(DailyPlanState& plan, VoicePlanSession& session)
{
    QPointer<VoicePlanSession> voice(&session);
    plan.voice.start = [voice](DailyPlanState&) {
        if (voice)
            voice->start();
    };
    plan.voice.listen = [voice] {
        if (voice)
            voice->listen();
    };
    plan.voice.cancel = [voice] {
        if (voice)
            voice->cancel();
    };
    plan.voice.items = [voice] {
        std::vector<DailyPlanState::VoiceItem> list;
        if (voice)
            for (const VoicePlanItem& item : voice->items())
                list.push_back({item.ref, item.title});
        return list;
    };
    // Clearing goes straight to the plan's assistant, not through the session, so it works even
    // when the session is gone.
    plan.voice.clear = [&plan] { plan.ai().clearVoice(); };
    plan.voice.demo = [voice](const QString& screen) {
        if (!voice)
            return;
        // Any screen name other than "confirm" shows the listening screen with a sample sentence.
        if (screen == QLatin1String("confirm"))
            voice->showDemo(VoicePlanSession::Phase::confirm, {});
        else
            voice->showDemo(VoicePlanSession::Phase::listening,
                            QStringLiteral("Email Sam, then two hours on the Q4 deck, and the gym at six"));
    };
}

} // namespace VoicePlanLink
