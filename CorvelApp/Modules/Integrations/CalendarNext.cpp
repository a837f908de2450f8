/*
 * Keeps today's upcoming calendar events, gathered from a local EventStore and from Google
 * Calendar connections, as one list sorted by start. refresh reads today's local events on a
 * future, and refreshGoogle fetches each usable Google connection in a coroutine. Both end by
 * publishing, which drops ended events, merges the two sources without near-duplicates and sets
 * m_events. m_generation and m_googleCycle are counters that let a newer read make an older answer
 * be ignored. Demo mode sets fixed state and makes refresh, publish and refreshGoogle return at
 * once. refresh calls m_clock and m_calendar unchecked once a store is set, and only watch sets
 * the store, together with both of them.
 */
#include "Modules/Integrations/CalendarNext.h"

#include "Base/PanelColors.h"
#include "Base/Published.h"

#include "Base/TimerTrace.h"
#include "Modules/LiveAlerts/GoogleCalendarFeed.h"
#include "Platform/EventStore.h"

#include <QPointer>

#include <QFutureWatcher>
#include <QRegularExpression>

#include <array>
#include <charconv>

void CalendarNext::setEvents(const QList<Event>& events)
{
    // eventsChanged is emitted only when assignIfChanged reports a different list.
    if (assignIfChanged(m_events, events))
        Q_EMIT eventsChanged();
}

// Returns the first event in start order that begins within leadSeconds, started less than
// graceSeconds ago, and has not ended.
std::optional<CalendarNext::Event> CalendarNext::soon(TimePoint now) const
{
    using Seconds = std::chrono::duration<double>;
    for (const Event& event : m_events) {
        // Seconds are taken as a double so part-seconds are kept in both comparisons.
        const double untilStart = std::chrono::duration_cast<Seconds>(event.start - now).count();
        if (untilStart <= leadSeconds && untilStart > -graceSeconds && event.end > now)
            return event;
    }
    return std::nullopt;
}

void CalendarNext::watch(EventStore& store, Clock clock, CalendarSource calendar)
{
    // Watching a second store first drops every connection from the old store to this object.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = &store;
    m_clock = clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); });
    m_calendar = calendar ? std::move(calendar) : CalendarSource([] { return corvel::Calendar::current(); });
    connect(m_store, &EventStore::changed, this, &CalendarNext::refresh);
    refresh();
    // The Google timer is set up only once, so watching again neither adds another timeout handler
    // nor restarts the ten-minute cycle.
    if (!m_googleTimer.isActive()) {
        m_googleTimer.setInterval(600'000);
        m_googleTimer.setTimerType(Qt::VeryCoarseTimer);
        connect(&m_googleTimer, &QTimer::timeout, this, [this] {
            TimerTrace::tick(QStringLiteral("calendar-google"));
            // Timer ticks fetch from Google only while awake.
            if (awake())
                refreshGoogle();
        });
        m_googleTimer.start();
        refreshGoogle();
    }
}

void CalendarNext::awakeChanged(bool isAwake)
{
    if (isAwake)
        refreshGoogle();
}

void CalendarNext::setActive(bool on)
{
    // The minute timer is stopped first, so setActive(false) just stops it.
    m_activeTimer.stop();
    if (!on)
        return;
    refresh();
    refreshGoogle();
    // A QTimer starts with interval 0, so this test connects the timeout handler only on the first
    // activation.
    if (m_activeTimer.interval() != 60'000) {
        m_activeTimer.setInterval(60'000);
        connect(&m_activeTimer, &QTimer::timeout, this, [this] {
            TimerTrace::tick(QStringLiteral("calendar-60"));
            if (awake())
                refresh();
        });
    }
    m_activeTimer.start();
}

void CalendarNext::setAllowed(bool allowed)
{
    if (assignIfChanged(m_allowed, allowed))
        Q_EMIT allowedChanged();
}

void CalendarNext::setGoogle(GoogleState state)
{
    if (assignIfChanged(m_googleState, state))
        Q_EMIT googleChanged();
}

void CalendarNext::publish()
{
    if (m_demo)
        return;
    // publish also runs before watch when there is no store, so the clock and calendar fall back
    // when unset.
    const TimePoint now = m_clock ? m_clock() : std::chrono::system_clock::now();
    const corvel::Calendar calendar = m_calendar ? m_calendar() : corvel::Calendar::current();
    const TimePoint dayStart = calendar.startOfDay(now);
    // The window runs to the start of the next day, or only to now if the calendar cannot add a
    // day.
    const TimePoint windowEnd = calendar.adding(corvel::CalendarUnit::day, 1, dayStart).value_or(now);
    // Events are allowed if either local access is full or Google is connected.
    setAllowed(m_localAllowed || googleConnected());
    QList<Event> local;
    // Local events that have ended are dropped here; Google events are filtered inside merge.
    for (const Event& event : std::as_const(m_local))
        if (event.end > now)
            local.append(event);
    setEvents(merge(local, m_google, now, windowEnd));
}

QList<CalendarNext::Event> CalendarNext::merge(const QList<Event>& local, const QList<Event>& google, TimePoint now,
                                               TimePoint windowEnd)
{
    // Local events go in first, so a Google event with the same title starting less than 60
    // seconds away is dropped as a twin, and the stable sort keeps the local event first on equal
    // starts.
    QList<Event> merged = local;
    for (const Event& event : google) {
        if (event.end <= now || event.start >= windowEnd)
            continue;
        const bool twin = std::any_of(merged.begin(), merged.end(), [&](const Event& taken) {
            return taken.title == event.title && std::chrono::abs(taken.start - event.start) < std::chrono::seconds(60);
        });
        if (!twin)
            merged.append(event);
    }
    std::stable_sort(merged.begin(), merged.end(), [](const Event& a, const Event& b) { return a.start < b.start; });
    return merged;
}

// Unlike soon, this skips events that have already started.
std::optional<CalendarNext::Event> CalendarNext::upcoming(TimePoint now) const
{
    for (const Event& event : m_events)
        if (event.start > now)
            return event;
    return std::nullopt;
}

std::optional<CalendarNext::Event> CalendarNext::next() const
{
    if (m_events.isEmpty())
        return std::nullopt;
    // The earliest event in the list, which may already be under way.
    return m_events.front();
}

void CalendarNext::refreshGoogle()
{
    if (m_demo)
        return;
    // Without a link, or with a link lacking a feed or connections, the Google state is none and
    // nothing is fetched.
    const std::optional<GoogleLink> google = link ? link() : std::nullopt;
    if (!google || !google->feed || !google->connections) {
        setGoogle(GoogleState::none);
        return;
    }
    QList<Connection> calendars;
    QList<Connection> usable;
    for (const Connection& connection : google->connections()) {
        // Only google-calendar connections count; those needing reconnection are left out of the
        // fetch but still decide between notConnected and reconnect.
        if (connection.app != QLatin1String("google-calendar"))
            continue;
        calendars.append(connection);
        if (!connection.needsReconnect)
            usable.append(connection);
    }
    if (usable.isEmpty()) {
        m_google.clear();
        ++m_googleCycle; // a cycle still running would bring back what is gone
        setGoogle(calendars.isEmpty() ? GoogleState::notConnected : GoogleState::reconnect);
        // refresh is called so the list is published again without the Google events.
        refresh();
        return;
    }
    // A newer cycle replaces this one: its late answer is dropped.
    const std::uint64_t cycle = ++m_googleCycle;
    // The lambda captures nothing and takes its arguments by value, so they live in the coroutine
    // frame, and the QPointer becomes null if this object is destroyed while a fetch is awaited.
    [](QPointer<CalendarNext> self, GoogleLink google, QList<Connection> usable,
       std::uint64_t cycle) -> QCoro::Task<void> {
        QList<Event> collected;
        bool anyOK = false;
        bool anyRejected = false;
        for (const Connection& connection : usable) {
            const auto result = co_await google.feed->events(connection.id, false);
            // After each awaited fetch, the work stops if the object is gone or a newer cycle has
            // started.
            if (!self || self->m_googleCycle != cycle)
                co_return;
            if (result) {
                for (const GoogleEvent& item : result.value()) {
                    Event event;
                    // The "g:" prefix keeps Google identifiers apart from local ones.
                    event.id = QStringLiteral("g:") + item.id;
                    event.title = item.title;
                    event.start = item.start;
                    event.end = item.end;
                    event.color = PanelColors::accent();
                    event.link = item.link;
                    event.calendar = QStringLiteral("Google");
                    collected.append(std::move(event));
                }
                anyOK = true;
            } else if (result.failure().kind == RunFailure::Kind::rejected) {
                if (google.rejected)
                    google.rejected(connection.id);
                anyRejected = true;
            }
        }
        if (!self || self->m_googleCycle != cycle)
            co_return;
        // Any successful connection replaces m_google with the events it fetched; if all were
        // rejected the list is cleared; if all failed otherwise, the previous Google events are
        // kept.
        if (anyOK) {
            std::stable_sort(collected.begin(), collected.end(),
                             [](const Event& a, const Event& b) { return a.start < b.start; });
            self->m_google = collected;
            self->setGoogle(GoogleState::ready);
        } else if (anyRejected) {
            self->m_google.clear();
            self->setGoogle(GoogleState::reconnect);
        } else {
            self->setGoogle(self->googleConnected() ? GoogleState::ready : GoogleState::none);
        }
        // refresh re-reads local events and then publishes the merged list.
        self->refresh();
    }(QPointer<CalendarNext>(this), *google, usable, cycle);
}

void CalendarNext::refresh()
{
    if (m_demo)
        return;
    if (!m_store) {
        publish();
        return;
    }
    // Local events are read only with full access; otherwise the local list is cleared and
    // published empty.
    m_localAllowed = m_store->access(EventStore::Kind::events) == StoreAccess::full;
    if (!m_localAllowed) {
        m_local.clear();
        publish();
        return;
    }
    const corvel::Calendar calendar = m_calendar();
    const TimePoint now = m_clock();
    const TimePoint start = calendar.startOfDay(now);
    const TimePoint end = calendar.adding(corvel::CalendarUnit::day, 1, start).value_or(now);
    // Each read bumps the generation, so only the newest read's answer is used.
    const std::uint64_t generation = ++m_generation;
    auto* watcher = new QFutureWatcher<std::vector<StoreEvent>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // The watcher is owned by this object and deletes itself later, after its result is read.
        watcher->deleteLater();
        if (generation != m_generation || m_demo)
            return; // a newer read is on its way
        // The clock is read again when the result arrives, so events that ended during the read
        // are dropped.
        m_local = localEvents(watcher->future().result(), m_clock());
        publish();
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
        // An event with no title is shown as "Event".
        event.title = occurrence.title.isEmpty() ? QStringLiteral("Event") : occurrence.title;
        event.start = occurrence.start;
        event.end = occurrence.end;
        // An invalid occurrence colour falls back to the panel accent.
        event.color = occurrence.color.isValid() ? occurrence.color : PanelColors::accent();
        event.link = meetingLink(occurrence.url, occurrence.location, occurrence.notes);
        event.calendar = occurrence.calendar;
        events.append(std::move(event));
    }
    return events;
}

std::optional<QUrl> CalendarNext::meetingLink(const QString& url, const QString& location, const QString& notes)
{
    // The pattern matches an https URL that contains one of the meeting hosts, up to whitespace, a
    // quote or angle brackets; it is compiled once.
    static const QRegularExpression pattern(
        QStringLiteral(R"(https://[^\s"<>]*(zoom\.us|meet\.google\.com|teams\.microsoft\.com|teams\.live\.com|webex\.com)[^\s"<>]*)"));
    // The url, the location and the notes are searched in that order, and the first match decides:
    // a match that is not a strictly valid URL gives no link rather than trying the next field.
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

void CalendarNext::loadDemoNotConnected()
{
    // With m_demo set, refresh, publish and refreshGoogle return at once, and both timers are
    // stopped here.
    m_demo = true;
    m_activeTimer.stop();
    m_googleTimer.stop();
    setAllowed(false);
    setEvents({});
    setGoogle(GoogleState::notConnected);
}

void CalendarNext::loadDemo(TimePoint now)
{
    // The timers keep running, but with m_demo set their handlers change nothing.
    m_demo = true;
    setAllowed(true);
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
    // The scheme is lowercased, so HTTPS and https are treated alike.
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
