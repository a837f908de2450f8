#include "Modules/Integrations/CalendarNext.h"

#include "Base/Published.h"

void CalendarNext::setEvents(const QList<Event>& events)
{
    if (assignIfChanged(m_events, events))
        Q_EMIT eventsChanged();
}

std::optional<CalendarNext::Event> CalendarNext::soon(TimePoint now) const
{
    using Seconds = std::chrono::duration<double>;
    for (const Event& event : m_events) {
        const double untilStart = std::chrono::duration_cast<Seconds>(event.start - now).count();
        if (untilStart <= leadSeconds && untilStart > -graceSeconds && event.end > now)
            return event;
    }
    return std::nullopt;
}
