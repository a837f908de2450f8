#pragma once

#include "Modules/Planner/VoicePlanSession.h"

#include <QPointer>

class DailyPlanState;

// The voice planning session's AI side on the daily plan's assistant: the
// plan's `voice` job with today's meetings and the plan's clock.
class PlanAssistantPlanner final : public VoicePlanSession::Planner {
public:
    explicit PlanAssistantPlanner(DailyPlanState& plan);
    ~PlanAssistantPlanner() override;

    void plan(const QStringList& said, std::function<void(bool made)> done) override;
    QString say() const override;
    QString tip() const override;
    std::vector<VoicePlanItem> items() const override;
    void clear() override;

private:
    DailyPlanState& m_plan;
    QMetaObject::Connection m_watch;
};

namespace VoicePlanLink {

// Fills the daily plan's voice hooks with the session: starting, listening
// again, cancelling, the proposed items and forgetting them.
void bind(DailyPlanState& plan, VoicePlanSession& session);

} // namespace VoicePlanLink
