#include "Modules/Integrations/CalendarNext.h"

#include "Base/PanelColors.h"
#include "Base/Published.h"

#include <array>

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

void CalendarNext::loadDemo(TimePoint now)
{
    using namespace std::chrono_literals;
    Event meeting;
    meeting.id = QStringLiteral("demo-sync");
    meeting.title = QStringLiteral("Design sync");
    meeting.start = now + 8min;
    meeting.end = now + 38min;
    meeting.color = PanelColors::accent();
    meeting.link = QUrl(QStringLiteral("https://meet.example/design-sync"));
    meeting.calendar = QStringLiteral("Work");
    setEvents({meeting});
}

bool CalendarNext::joinable(const QUrl& link)
{
    if (!link.isValid())
        return false;
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !link.host().isEmpty();
    // The desktop meeting apps that register a scheme of their own.
    static const std::array<QLatin1String, 5> apps{QLatin1String("zoommtg"), QLatin1String("zoomus"),
                                                   QLatin1String("msteams"), QLatin1String("webex"),
                                                   QLatin1String("skype")};
    for (const QLatin1String& app : apps)
        if (scheme == app)
            return true;
    return false;
}
