/*
 * Polls the Gmail inbox of one connection through the history API and reports new unread inbox
 * mail. The first poll, and any poll whose history id draws a 404, only stores the mailbox's
 * current historyId through baseline. Later polls page through messageAdded and labelRemoved
 * records since the stored id and fetch metadata for at most fetchLimit new messages; item turns
 * each one into an alert. Messages that lost UNREAD come back as ids to drop, and the cursor's
 * history id stays at its start while any new message is left neither fetched nor counted.
 */
#include "Modules/LiveAlerts/GmailSource.h"

#include <CorvelCore/Json.h>

#include <QUrl>

#include <algorithm>

namespace {

using corvel::Json;

// Callers treat an empty result as a bad body.
std::optional<Json> objectOf(const QByteArray& body)
{
    return corvel::JsonText::parseObject(std::string_view(body.constData(), std::size_t(body.size())));
}

// Returns a static empty array when the key is missing or not an array, so the result can be
// looped over directly.
const Json& arrayAt(const Json& object, const char* key)
{
    static const Json empty = Json::array();
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? *it : empty;
}

} // namespace

QString GmailSource::webHost()
{
    return QStringLiteral("mail.google.com");
}

// Repeated metadataHeaders ask for only these three headers; item reads From and Subject and takes
// the date from internalDate.
QList<QueryItem> GmailSource::metadataQuery()
{
    return {{QStringLiteral("format"), QStringLiteral("metadata")},
            {QStringLiteral("metadataHeaders"), QStringLiteral("From")},
            {QStringLiteral("metadataHeaders"), QStringLiteral("Subject")},
            {QStringLiteral("metadataHeaders"), QStringLiteral("Date")}};
}

// Stores the profile's current historyId as the starting point and reports nothing, so mail older
// than it never alerts. A status other than 200, or a reply without historyId, is a server
// failure, and the cursor passed in stays unbaselined.
QCoro::Task<LivePollResult> GmailSource::baseline(LiveCursor cursor)
{
    const QString path = QStringLiteral("/gmail/v1/users/me/profile");
    const Outcome<HTTPReply, RunFailure> reply = co_await m_http.get(m_connectionID, path, {}, {});
    if (!reply)
        co_return reply.failure();
    const std::optional<Json> body = objectOf(reply.value().body);
    const std::optional<QString> history = body ? LiveParse::text(*body, "historyId") : std::nullopt;
    if (reply.value().status != 200 || !history)
        co_return RunFailure::server(reply.value().status);
    cursor.historyId = history;
    cursor.baselined = true;
    co_return LivePoll{{}, 0, cursor, std::nullopt, {}};
}

QCoro::Task<LivePollResult> GmailSource::poll(LiveCursor incoming, LiveTime now)
{
    LiveCursor cursor = incoming;
    cursor.lastPoll = now;
    if (!incoming.baselined || !incoming.historyId)
        co_return co_await baseline(cursor);

    const QString start = *incoming.historyId;
    QString newest = start;
    std::vector<std::pair<QString, QString>> added; // message id, thread id
    QStringList read;
    std::optional<QString> token;
    std::optional<QString> lastRecord; // the id of the last history record read
    bool truncated = false;
    // Every page repeats the same start id and adds the token from the previous reply. labelId
    // INBOX limits the records to the inbox.
    for (int page = 0;; ++page) {
        QList<QueryItem> query{{QStringLiteral("startHistoryId"), start},
                               {QStringLiteral("historyTypes"), QStringLiteral("messageAdded")},
                               {QStringLiteral("historyTypes"), QStringLiteral("labelRemoved")},
                               {QStringLiteral("labelId"), QStringLiteral("INBOX")},
                               {QStringLiteral("maxResults"), QStringLiteral("100")}};
        if (token)
            query.append({QStringLiteral("pageToken"), *token});
        const QString path = QStringLiteral("/gmail/v1/users/me/history");
        const Outcome<HTTPReply, RunFailure> reply = co_await m_http.get(m_connectionID, path, query, {});
        if (!reply)
            co_return reply.failure();
        if (reply.value().status == 404) {
            // The history id has expired: start again from a new baseline.
            cursor.baselined = false;
            cursor.historyId.reset();
            co_return co_await baseline(cursor);
        }
        const std::optional<Json> body = objectOf(reply.value().body);
        if (reply.value().status != 200 || !body)
            co_return RunFailure::server(reply.value().status);
        for (const Json& record : arrayAt(*body, "history")) {
            if (!record.is_object())
                continue;
            // Tracks the last record id across all pages; a truncated read resumes from it.
            if (const std::optional<QString> id = LiveParse::text(record, "id"))
                lastRecord = id;
            for (const Json& entry : arrayAt(record, "messagesAdded")) {
                if (!entry.is_object() || !entry.contains("message") || !entry["message"].is_object())
                    continue;
                const Json& message = entry["message"];
                const std::optional<QString> id = LiveParse::text(message, "id");
                // A message added twice across records or pages is kept once, with its first
                // thread id. A missing threadId falls back to the message id.
                if (!id ||
                    std::any_of(added.begin(), added.end(), [&](const auto& p) { return p.first == *id; }))
                    continue;
                added.emplace_back(*id, LiveParse::text(message, "threadId").value_or(*id));
            }
            for (const Json& entry : arrayAt(record, "labelsRemoved")) {
                if (!entry.is_object())
                    continue;
                const Json& labels = arrayAt(entry, "labelIds");
                // Only removals that include UNREAD count as the message being read.
                if (std::find(labels.begin(), labels.end(), Json("UNREAD")) == labels.end())
                    continue;
                if (!entry.contains("message") || !entry["message"].is_object())
                    continue;
                if (const std::optional<QString> id = LiveParse::text(entry["message"], "id"))
                    read.append(*id);
            }
        }
        // Each page's historyId overwrites the previous one, so the last page read wins.
        if (const std::optional<QString> history = LiveParse::text(*body, "historyId"))
            newest = *history;
        token = LiveParse::text(*body, "nextPageToken");
        if (!token)
            break;
        // With pageLimit 3, pages 0, 1 and 2 are read; a further token after page 2 sets truncated
        // instead of reading more.
        if (page + 1 >= pageLimit) {
            truncated = true;
            break;
        }
    }

    // History beyond the last page read is not skipped: the next poll goes on
    // from the last record read instead of the mailbox's newest id.
    cursor.historyId = truncated ? lastRecord.value_or(start) : newest;
    // Messages already seen, or read again within this same history, are left out. skip then drops
    // the earliest entries in history order.
    std::vector<std::pair<QString, QString>> fresh;
    for (const auto& pair : added)
        if (!incoming.seen.contains(pair.first) && !read.contains(pair.first))
            fresh.push_back(pair);
    // With fetchLimit 10 and 14 fresh messages, skip is 4: the last 10 are fetched and more
    // reports 4.
    const std::size_t skip = fresh.size() > std::size_t(fetchLimit) ? fresh.size() - fetchLimit : 0;

    std::vector<LiveItem> items;
    QStringList handled; // fetched, or passed over for good
    // A transport failure on any message ends the whole poll with that failure, and nothing from
    // this poll is remembered.
    for (std::size_t i = skip; i < fresh.size(); ++i) {
        const auto& [id, thread] = fresh[i];
        const QString path = QStringLiteral("/gmail/v1/users/me/messages/") + id;
        const Outcome<HTTPReply, RunFailure> reply =
            co_await m_http.get(m_connectionID, path, metadataQuery(), {});
        if (!reply)
            co_return reply.failure();
        const std::optional<Json> body = objectOf(reply.value().body);
        if (reply.value().status == 200 && body) {
            // item may find nothing to show when the message is no longer unread in the inbox. The
            // id is still handled, so it is not fetched again.
            if (std::optional<LiveItem> built = item(*body, id, thread, now))
                items.push_back(std::move(*built));
            handled.append(id);
        } else if (reply.value().status == 404) {
            handled.append(id); // gone for good
        }
        // Any other answer leaves the message unremembered: a later poll of
        // the same history tries it again.
    }

    // Mail beyond the fetch limit is counted now; a failed detail is not
    // remembered. Either way the cursor must not move past it, so the history
    // id stays where it was while anything is left over.
    const int more = int(skip);
    // Skipped ids are remembered although never shown, so they are counted once in more and never
    // fetched later.
    QStringList remembered;
    for (std::size_t i = 0; i < skip; ++i)
        remembered.append(fresh[i].first);
    remembered.append(handled);
    // If 10 were fetched but only 8 handled, the history id goes back to start. The next poll
    // re-reads the same history; the 8 handled and the skipped ids are in seen, so only the 2 are
    // tried again.
    const bool leftOver = handled.size() < qsizetype(fresh.size() - skip);
    if (leftOver)
        cursor.historyId = start;
    cursor.remember(remembered);
    // Read messages come back as the ids their alerts carry, using item's gmail: prefix, so alerts
    // already shown for them can be dropped.
    QStringList dropped;
    for (const QString& id : read)
        dropped.append(QStringLiteral("gmail:") + id);
    co_return LivePoll{std::move(items), more, cursor, std::nullopt, dropped};
}

// Returns nothing unless the message still carries both INBOX and UNREAD, so mail read or archived
// between the history read and this fetch gives no alert.
std::optional<LiveItem> GmailSource::item(const Json& message, const QString& fallbackID,
                                          const QString& fallbackThread, LiveTime now) const
{
    if (!message.is_object())
        return std::nullopt;
    QStringList labels;
    for (const Json& label : arrayAt(message, "labelIds"))
        if (label.is_string())
            labels.append(QString::fromStdString(label.get<std::string>()));
    if (!labels.contains(QStringLiteral("INBOX")) || !labels.contains(QStringLiteral("UNREAD")))
        return std::nullopt;
    static const Json noHeaders = Json::array();
    const Json* headers = &noHeaders;
    if (const auto payload = message.find("payload"); payload != message.end() && payload->is_object())
        headers = &arrayAt(*payload, "headers");
    // Names match case-insensitively and the first match wins. A matching header without a value
    // yields nothing, and the search does not go on to later headers.
    const auto header = [&](const QString& name) -> std::optional<QString> {
        for (const Json& h : *headers) {
            if (!h.is_object())
                continue;
            const std::optional<QString> key = LiveParse::text(h, "name");
            if (key && key->compare(name, Qt::CaseInsensitive) == 0)
                return LiveParse::text(h, "value");
        }
        return std::nullopt;
    };
    const QString id = LiveParse::text(message, "id").value_or(fallbackID);
    const QString thread = LiveParse::text(message, "threadId").value_or(fallbackThread);
    const QString sender = LiveParse::senderName(header(QStringLiteral("From")).value_or(QString()));
    const QString subject = header(QStringLiteral("Subject")).value_or(QString()).trimmed();
    const bool important =
        labels.contains(QStringLiteral("IMPORTANT")) || labels.contains(QStringLiteral("CATEGORY_PERSONAL"));
    LiveTime date = now;
    // internalDate is a string of milliseconds since the epoch; an unparsable value leaves the
    // poll time.
    if (const std::optional<QString> internal = LiveParse::text(message, "internalDate")) {
        bool ok = false;
        const qlonglong ms = internal->toLongLong(&ok);
        if (ok)
            date = LiveTime(std::chrono::milliseconds(ms));
    }
    // The listed characters, including '@', stay literal in the path. An empty account falls back
    // to u/0.
    QString accountPart = QString::fromLatin1(QUrl::toPercentEncoding(m_account, "!$&'()*+,;=:@"));
    if (accountPart.isEmpty())
        accountPart = QStringLiteral("0");

    LiveItem item;
    item.id = QStringLiteral("gmail:") + id;
    item.connection = m_connectionID;
    item.kind = LiveKind::gmail;
    item.type = important ? QStringLiteral("gmail.important") : QStringLiteral("gmail.mail");
    item.title = sender.isEmpty() ? QStringLiteral("New email") : sender;
    item.subtitle = subject.isEmpty() ? QStringLiteral("(no subject)") : subject;
    item.date = date;
    // The link opens the thread in the inbox, not the single message.
    item.url = QStringLiteral("https://") + webHost() + QStringLiteral("/mail/u/") + accountPart +
               QStringLiteral("/#inbox/") + thread;
    return item;
}
