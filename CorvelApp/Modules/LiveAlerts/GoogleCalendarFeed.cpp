/*
 * Fetches the next 36 hours of a connection's primary Google Calendar and turns the JSON list
 * reply into GoogleEvent values. GoogleCalendarFeed::events builds the query, awaits
 * LiveHTTP::get, and hands a 200 body to GoogleEventParser::parse. parse keeps only the events
 * that GoogleEventParser::event accepts. Each successful result is cached per connection id with
 * the time the request started, and reused for cacheSeconds unless the caller forces a refetch.
 */
#include "Modules/LiveAlerts/GoogleCalendarFeed.h"

#include <CorvelCore/Json.h>

#include <QPointer>

namespace {

using corvel::Json;

// Strict parsing plus a required scheme rejects relative or malformed text, so a link is either
// absolute or absent.
std::optional<QUrl> validUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

// Only the dateTime member is read, so a start or end given only as a date yields none and the
// event is dropped.
std::optional<LiveTime> dateTimeOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object())
        return std::nullopt;
    return LiveParse::date(LiveParse::text(*it, "dateTime"));
}

} // namespace

namespace GoogleEventParser {

const QRegularExpression& meeting()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(https://[^\s"<>]*(zoom\.us|meet\.google\.com|teams\.microsoft\.com|teams\.live\.com|webex\.com)[^\s"<>]*)"));
    return pattern;
}

// Only a body that is not a JSON object fails. A missing or non-array items member gives an empty
// list, and entries that event rejects are skipped without failing the reply.
std::optional<std::vector<GoogleEvent>> parse(const QByteArray& body)
{
    const std::optional<Json> parsed =
        corvel::JsonText::parseObject(std::string_view(body.constData(), std::size_t(body.size())));
    if (!parsed)
        return std::nullopt;
    const Json& json = *parsed;
    std::vector<GoogleEvent> events;
    const auto items = json.find("items");
    if (items == json.end() || !items->is_array())
        return events;
    for (const Json& item : *items)
        if (item.is_object())
            if (std::optional<GoogleEvent> parsed = event(item))
                events.push_back(std::move(*parsed));
    return events;
}

// The meeting link comes from the first source that gives a valid URL: hangoutLink, then a video
// entry point of conferenceData, then a meeting address found in the location text.
std::optional<GoogleEvent> event(const Json& object)
{
    if (!object.is_object() || LiveParse::text(object, "status") == QStringLiteral("cancelled"))
        return std::nullopt;
    GoogleEvent event;
    const std::optional<QString> id = LiveParse::text(object, "id");
    if (!id)
        return std::nullopt;
    event.id = *id;
    const std::optional<LiveTime> start = dateTimeOf(object, "start");
    const std::optional<LiveTime> end = dateTimeOf(object, "end");
    if (!start || !end)
        return std::nullopt;
    event.start = *start;
    event.end = *end;
    // The answer comes from the first attendee marked self; with no such attendee, response stays
    // none and the event is kept.
    if (const auto attendees = object.find("attendees"); attendees != object.end() && attendees->is_array()) {
        for (const Json& attendee : *attendees) {
            if (!attendee.is_object() || attendee.value("self", Json()) != Json(true))
                continue;
            event.response = LiveParse::text(attendee, "responseStatus");
            break;
        }
    }
    if (event.response == QStringLiteral("declined"))
        return std::nullopt;
    event.location = LiveParse::text(object, "location").value_or(QString());
    if (const std::optional<QString> hangout = LiveParse::text(object, "hangoutLink"))
        event.link = validUrl(*hangout);
    if (!event.link) {
        const auto conference = object.find("conferenceData");
        if (conference != object.end() && conference->is_object()) {
            const auto points = conference->find("entryPoints");
            if (points != conference->end() && points->is_array())
                for (const Json& point : *points) {
                    // Only the first video entry point counts. The break runs even when its uri is
                    // missing or invalid, which leaves the location fallback.
                    if (!point.is_object() || LiveParse::text(point, "entryPointType") != QStringLiteral("video"))
                        continue;
                    if (const std::optional<QString> uri = LiveParse::text(point, "uri"))
                        event.link = validUrl(*uri);
                    break;
                }
        }
    }
    if (!event.link && !event.location.isEmpty()) {
        const QRegularExpressionMatch match = meeting().match(event.location);
        if (match.hasMatch())
            event.link = validUrl(match.captured(0));
    }
    // An organizer marked self leaves organizer empty; otherwise the display name is preferred,
    // then the email.
    if (const auto organizer = object.find("organizer");
        organizer != object.end() && organizer->is_object()) {
        if (organizer->value("self", Json()) != Json(true))
            event.organizer = LiveParse::text(*organizer, "displayName")
                                  .value_or(LiveParse::text(*organizer, "email").value_or(QString()));
    }
    event.title = LiveParse::text(object, "summary").value_or(QStringLiteral("Event"));
    event.htmlLink = LiveParse::text(object, "htmlLink");
    return event;
}

} // namespace GoogleEventParser

// A null clock falls back to the system clock; an injected one drives both the cache age and the
// query window.
GoogleCalendarFeed::GoogleCalendarFeed(LiveHTTP& http, Clock clock, QObject* parent)
    : QObject(parent), m_http(http),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); }))
{}

QCoro::Task<Outcome<std::vector<GoogleEvent>, RunFailure>> GoogleCalendarFeed::events(QString connectionID,
                                                                                      bool force)
{
    const LiveTime now = m_clock();
    // Example: a result fetched at 10:00:00 is reused at 10:00:59 and refetched from 10:01:00.
    if (!force) {
        const auto it = m_cache.constFind(connectionID);
        // A fetch time in the future (the clock was set back) is stale, not fresh for ever.
        if (it != m_cache.constEnd() && it->at <= now &&
            now - it->at < std::chrono::duration<double>(cacheSeconds))
            co_return it->events;
    }
    // windowSeconds of 129,600 is 36 hours, so the query spans now to now plus 36 hours.
    const auto window =
        std::chrono::duration_cast<LiveTime::duration>(std::chrono::duration<double>(windowSeconds));
    // singleEvents expands recurring events into instances so they can be ordered by start time.
    // At most 25 come back, and fields trims the reply to what event reads.
    const QList<QueryItem> query{
        {QStringLiteral("timeMin"), LiveParse::format(now)},
        {QStringLiteral("timeMax"), LiveParse::format(now + window)},
        {QStringLiteral("singleEvents"), QStringLiteral("true")},
        {QStringLiteral("orderBy"), QStringLiteral("startTime")},
        {QStringLiteral("maxResults"), QStringLiteral("25")},
        {QStringLiteral("eventTypes"), QStringLiteral("default")},
        {QStringLiteral("fields"),
         QStringLiteral(
             "items(id,status,summary,start,end,location,hangoutLink,htmlLink,conferenceData/"
             "entryPoints,attendees(self,responseStatus),organizer(displayName,email,self),updated)")},
    };
    // The feed may be destroyed while the request is awaited; the guard keeps the cache write off
    // a dead object.
    QPointer<GoogleCalendarFeed> self(this);
    const QString path = QStringLiteral("/calendar/v3/calendars/primary/events");
    const Outcome<HTTPReply, RunFailure> reply = co_await m_http.get(connectionID, path, query, {});
    if (!reply)
        co_return reply.failure();
    // A non-200 status and an unparseable body both become a server failure carrying the status.
    std::optional<std::vector<GoogleEvent>> events =
        reply.value().status == 200 ? GoogleEventParser::parse(reply.value().body) : std::nullopt;
    if (!events)
        co_return RunFailure::server(reply.value().status);
    if (self)
        self->m_cache.insert(connectionID, Entry{now, *events});
    co_return std::move(*events);
}
