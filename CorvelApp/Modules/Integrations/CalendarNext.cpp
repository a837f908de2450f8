#include "Modules/Integrations/CalendarNext.h"

#include "Base/PanelColors.h"
#include "Base/Published.h"

#include "Platform/EventStore.h"

#include <QFutureWatcher>
#include <QRegularExpression>

#include <array>
#include <charconv>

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

void CalendarNext::watch(EventStore& store, Clock clock, CalendarSource calendar)
{
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = &store;
    m_clock = clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); });
    m_calendar = calendar ? std::move(calendar) : CalendarSource([] { return corvel::Calendar::current(); });
    connect(m_store, &EventStore::changed, this, &CalendarNext::refresh);
    refresh();
}

void CalendarNext::refresh()
{
    if (m_demo || !m_store)
        return;
    m_allowed = m_store->access(EventStore::Kind::events) == StoreAccess::full;
    if (!m_allowed) {
        setEvents({});
        return;
    }
    const corvel::Calendar calendar = m_calendar();
    const TimePoint now = m_clock();
    const TimePoint start = calendar.startOfDay(now);
    const TimePoint end = calendar.adding(corvel::CalendarUnit::day, 1, start).value_or(now);
    const std::uint64_t generation = ++m_generation;
    auto* watcher = new QFutureWatcher<std::vector<StoreEvent>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation || m_demo)
            return; // a newer read is on its way
        setEvents(localEvents(watcher->future().result(), m_clock()));
    });
    watcher->setFuture(m_store->events(start, end, calendar));
}

QList<CalendarNext::Event> CalendarNext::localEvents(const std::vector<StoreEvent>& occurrences, TimePoint now)
{
    QList<Event> events;
    for (const StoreEvent& occurrence : occurrences) {
        if (occurrence.allDay || occurrence.end <= now)
            continue;
        Event event;
        // Each occurrence of a repeating event is its own: the start follows
        // the identifier as seconds, written as a decimal with a fraction.
        const double seconds = std::chrono::duration<double>(occurrence.start.time_since_epoch()).count();
        char text[64];
        const auto written = std::to_chars(text, text + sizeof text, seconds);
        QString start = QString::fromLatin1(text, written.ptr - text);
        if (!start.contains(QLatin1Char('.')) && !start.contains(QLatin1Char('e')))
            start += QStringLiteral(".0");
        event.id = occurrence.id + start;
        event.title = occurrence.title.isEmpty() ? QStringLiteral("Event") : occurrence.title;
        event.start = occurrence.start;
        event.end = occurrence.end;
        event.color = occurrence.color.isValid() ? occurrence.color : PanelColors::accent();
        event.link = meetingLink(occurrence.url, occurrence.location, occurrence.notes);
        event.calendar = occurrence.calendar;
        events.append(std::move(event));
    }
    return events;
}

std::optional<QUrl> CalendarNext::meetingLink(const QString& url, const QString& location, const QString& notes)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(https://[^\s"<>]*(zoom\.us|meet\.google\.com|teams\.microsoft\.com|teams\.live\.com|webex\.com)[^\s"<>]*)"));
    for (const QString* text : {&url, &location, &notes}) {
        const QRegularExpressionMatch match = pattern.match(*text);
        if (!match.hasMatch())
            continue;
        const QUrl link(match.captured(0), QUrl::StrictMode);
        if (!link.isValid())
            return std::nullopt;
        return link;
    }
    return std::nullopt;
}

void CalendarNext::loadDemo(TimePoint now)
{
    m_demo = true;
    m_allowed = true;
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
