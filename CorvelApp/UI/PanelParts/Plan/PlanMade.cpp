#include "UI/PanelParts/Plan/PlanMade.h"

PlanMade::PlanMade(QObject* parent)
    : QObject(parent), m_ownDelays(std::make_unique<TimerDelays>()), m_delays(m_ownDelays.get())
{}

// The pending removals go with their handles, before the delays they wait on.
PlanMade::~PlanMade() = default;

void PlanMade::mark(const QString& id)
{
    if (!m_ids.contains(id)) {
        m_ids.append(id);
        Q_EMIT idsChanged();
    }
    // Each mark lapses on its own; the first to run takes the id out.
    m_pending.push_back(m_delays->after(markSeconds, [this, id] {
        if (m_ids.removeAll(id) > 0)
            Q_EMIT idsChanged();
    }));
}
