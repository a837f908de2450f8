/*
 * Polls the GitHub notifications of one connection and turns unread ones into live alerts. A fixed
 * table maps each notification reason to an alert type and heading, and unknown reasons fall back
 * to github.other and "GitHub". webURL turns an API address into the matching web page. poll sends
 * If-Modified-Since once baselined and keeps the Last-Modified and poll-interval headers. It
 * remembers each notification by id and update time, so a thread alerts again only when it
 * changes, and the first poll remembers without reporting.
 */
#include "Modules/LiveAlerts/GitHubSource.h"

#include <CorvelCore/Json.h>

#include <QUrl>

#include <cmath>

namespace {

using corvel::Json;

// Returns a static empty object when the key is missing or not an object. Callers can then read
// fields from the result without checks, and the returned reference stays valid.
const Json& objectAt(const Json& object, const char* key)
{
    static const Json empty = Json::object();
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : empty;
}

struct Reason {
    const char* reason;
    const char* type;
    const char* heading;
};

// Searched in order by exact reason text. Several reasons share a type, so only the heading tells
// them apart.
constexpr Reason reasons[] = {
    {"review_requested", "github.review", "Review requested"},
    {"mention", "github.mention", "You were mentioned"},
    {"team_mention", "github.mention", "Your team was mentioned"},
    {"assign", "github.assign", "Assigned to you"},
    {"comment", "github.other", "New comment"},
    {"ci_activity", "github.other", "CI activity"},
    {"author", "github.other", "Activity on your work"},
    {"state_change", "github.other", "Status changed"},
    {"approval_requested", "github.other", "Approval requested"},
    {"security_alert", "github.other", "Security alert"},
};

// Returns nullptr for a reason not in the table; type and heading turn that into their defaults.
const Reason* find(const QString& reason)
{
    for (const Reason& row : reasons)
        if (reason == QLatin1String(row.reason))
            return &row;
    return nullptr;
}

} // namespace

QString GitHubSource::apiHost()
{
    return QStringLiteral("api.github.com");
}

QString GitHubSource::webHost()
{
    return QStringLiteral("github.com");
}

QString GitHubSource::type(const QString& reason)
{
    const Reason* row = find(reason);
    return QLatin1String(row ? row->type : "github.other");
}

QString GitHubSource::heading(const QString& reason)
{
    const Reason* row = find(reason);
    return QLatin1String(row ? row->heading : "GitHub");
}

// A path split into repos, o, r, pulls, 7 maps to o/r/pull/7 on the web host. Another host, fewer
// than five parts, a first part other than repos, or another resource kind falls back to repoURL,
// which may itself be empty.
std::optional<QString> GitHubSource::webURL(const std::optional<QString>& apiURL,
                                            const std::optional<QString>& repoURL)
{
    if (!apiURL)
        return repoURL;
    // Strict parsing makes a malformed address fail isValid and fall back to the repository page.
    const QUrl url(*apiURL, QUrl::StrictMode);
    if (!url.isValid() || url.host() != apiHost())
        return repoURL;
    const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 5 || parts[0] != QLatin1String("repos"))
        return repoURL;
    QString mapped;
    if (parts[3] == QLatin1String("pulls"))
        mapped = QStringLiteral("/pull/");
    else if (parts[3] == QLatin1String("issues"))
        mapped = QStringLiteral("/issues/");
    else if (parts[3] == QLatin1String("commits"))
        mapped = QStringLiteral("/commit/");
    else
        return repoURL;
    // Path parts after the fifth are dropped, so the link goes to the item itself.
    return QStringLiteral("https://") + webHost() + QLatin1Char('/') + parts[1] + QLatin1Char('/') +
           parts[2] + mapped + parts[4];
}

QCoro::Task<LivePollResult> GitHubSource::poll(LiveCursor incoming, LiveTime now)
{
    LiveCursor cursor = incoming;
    cursor.lastPoll = now;
    QMap<QString, QString> headers;
    // Only a baselined cursor sends the saved date, so the first poll always gets a full list to
    // baseline from.
    if (incoming.baselined && incoming.lastModified)
        headers.insert(QStringLiteral("If-Modified-Since"), *incoming.lastModified);
    // Built before the await: GCC cannot take string literals inside a co_await expression.
    const QString path = QStringLiteral("/notifications");
    const QList<QueryItem> query{{QStringLiteral("participating"), QStringLiteral("true")},
                                 {QStringLiteral("per_page"), QStringLiteral("10")}};
    const Outcome<HTTPReply, RunFailure> reply = co_await m_http.get(m_connectionID, path, query, headers);
    if (!reply)
        co_return reply.failure();
    std::optional<double> minInterval;
    // The interval is read before the status check, so a 304 reply still passes it on.
    if (const std::optional<QString> header = reply.value().header(QStringLiteral("x-poll-interval"))) {
        bool ok = false;
        const double seconds = header->trimmed().toDouble(&ok);
        // The wait is added to a date: one longer than a day (or negative) reads as missing.
        if (ok && seconds >= 0 && seconds <= 86400)
            minInterval = seconds;
    }
    if (reply.value().status == 304)
        co_return LivePoll{{}, 0, cursor, minInterval, {}};
    const QByteArray& body = reply.value().body;
    // A body that does not parse becomes a null value, which fails the array check. The poll then
    // reports a server failure with the reply's status, even when that status is 200.
    const Json json = corvel::JsonText::parse(std::string_view(body.constData(), std::size_t(body.size())))
                          .value_or(Json());
    bool objects = json.is_array();
    if (objects)
        for (const Json& element : json)
            objects = objects && element.is_object();
    if (reply.value().status != 200 || !objects)
        co_return RunFailure::server(reply.value().status);

    // Saved only after a valid 200, so a bad reply never moves the conditional date.
    if (const std::optional<QString> modified = reply.value().header(QStringLiteral("last-modified")))
        cursor.lastModified = modified;
    std::vector<LiveItem> items;
    QStringList keys;
    for (const Json& note : json) {
        const std::optional<QString> id = LiveParse::text(note, "id");
        const std::optional<QString> updated = LiveParse::text(note, "updated_at");
        if (!id || !updated)
            continue;
        // A missing unread field counts as unread. Only an explicit false skips the note, and such
        // a note is not added to keys.
        if (note.value("unread", Json(true)) == Json(false))
            continue;
        // Id 42 updated at T gives 42|T. A new update changes T and so the key, and the thread
        // alerts again.
        const QString key = *id + QLatin1Char('|') + *updated;
        keys.append(key);
        // A key already seen is still in keys, so it is passed on to remember again.
        if (incoming.seen.contains(key))
            continue;
        const QString reason = LiveParse::text(note, "reason").value_or(QString());
        const Json& subject = objectAt(note, "subject");
        const Json& repository = objectAt(note, "repository");
        const QString repo = LiveParse::text(repository, "full_name").value_or(QString());
        const QString title = LiveParse::text(subject, "title").value_or(QString());
        LiveItem item;
        item.id = QStringLiteral("gh:") + key;
        item.connection = m_connectionID;
        item.kind = LiveKind::github;
        item.type = type(reason);
        item.title = heading(reason);
        item.subtitle = repo.isEmpty() ? title : repo + QStringLiteral(": ") + title;
        // An unparsable update time falls back to the poll time.
        item.date = LiveParse::date(updated).value_or(now);
        item.url = webURL(LiveParse::text(subject, "url"), LiveParse::text(repository, "html_url"));
        items.push_back(std::move(item));
    }
    cursor.remember(keys);
    cursor.baselined = true;
    // The first poll builds the items and then discards them, so it only fills the cursor with
    // keys and Last-Modified.
    if (!incoming.baselined)
        items.clear();
    co_return LivePoll{std::move(items), 0, cursor, minInterval, {}};
}
