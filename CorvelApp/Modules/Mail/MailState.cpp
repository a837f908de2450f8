/*
 * Keeps the mail page's list of unread inbox mail and its status, refreshing on a timer while the
 * page is active. refresh picks the first usable Gmail connection and starts a detached coroutine
 * that runs fetch: list unread inbox ids, read the inbox label's unread count, then fetch each
 * message's metadata and turn it into a Mail through GmailSource. Results come back to the object
 * only if it still exists, guarded by QPointer. Demo modes set the list directly and block
 * refresh.
 */
#include "Modules/Mail/MailState.h"

#include "Base/TimerTrace.h"
#include "Modules/LiveAlerts/GmailSource.h"

#include <CorvelCore/Json.h>

#include <QPointer>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <chrono>

namespace {

using corvel::Json;

// Callers treat a none result as an unreadable body.
std::optional<Json> objectOf(const QByteArray& body)
{
    return corvel::JsonText::parseObject(std::string_view(body.constData(), std::size_t(body.size())));
}

} // namespace

MailState::MailState(QObject* parent) : QObject(parent) {}

MailState::~MailState() = default;

// Without a stored link, the web inbox URL is built from GmailSource's host and the thread id.
QString MailState::Mail::webLink() const
{
    if (!link.isEmpty())
        return link;
    return QStringLiteral("https://") + GmailSource::webHost() + QStringLiteral("/mail/u/0/#inbox/") + thread;
}

void MailState::setUnread(std::vector<Mail> unread)
{
    // Identical lists emit no signal, so a refresh that finds nothing new does not redraw.
    if (unread == m_unread)
        return;
    m_unread = std::move(unread);
    Q_EMIT unreadChanged();
}

void MailState::setActive(bool on)
{
    // Dropping the old timer first means turning on twice never leaves two timers running.
    m_timer.reset();
    m_active = on;
    if (!on || m_demo)
        return;
    const corvel::SysTime now = m_clock();
    // Refreshes at once only when nothing has loaded yet or the last update is older than
    // staleSeconds; otherwise the timer does the next one.
    if (!m_updated || now - *m_updated > std::chrono::duration<double>(staleSeconds))
        refresh();
    armTimer();
}

void MailState::armTimer()
{
    QPointer<MailState> self(this);
    // The timer is re-armed before refreshing so polling goes on even when refresh returns early,
    // and it only refreshes while awake().
    m_timer = m_delays->after(everySeconds, [self] {
        if (!self)
            return;
        TimerTrace::tick(QStringLiteral("mail"));
        self->armTimer();
        if (self->awake())
            self->refresh();
    });
}

void MailState::refresh()
{
    // m_running keeps fetches from overlapping; demo mode never fetches.
    if (m_running || m_demo)
        return;
    const std::optional<GoogleLink> google = link ? link() : std::nullopt;
    if (!google || !google->http || !google->connections) {
        setStatus(Status::notConnected);
        return;
    }
    QList<Connection> gmail;
    for (const Connection& connection : google->connections())
        if (connection.app == QLatin1String("gmail"))
            gmail.append(connection);
    // Only the first Gmail connection not needing reconnect is used. If every Gmail connection
    // needs reconnect the list is cleared with status reconnect; with none at all, notConnected.
    const auto usable =
        std::find_if(gmail.begin(), gmail.end(), [](const Connection& c) { return !c.needsReconnect; });
    if (usable == gmail.end()) {
        setUnread({});
        setTotal(0);
        setStatus(gmail.isEmpty() ? Status::notConnected : Status::reconnect);
        return;
    }
    const Connection account = *usable;
    m_running = true;
    // Loading shows only when there is nothing to display, so a refresh keeps the current list
    // visible.
    if (m_unread.empty())
        setStatus(Status::loading);
    QPointer<MailState> self(this);
    // The coroutine takes everything by value because it outlives this call; it is started at once
    // and never awaited.
    [](QPointer<MailState> self, GoogleLink google, Connection account,
       corvel::SysTime now) -> QCoro::Task<void> {
        const Outcome<Fetched, RunFailure> result = co_await fetch(*google.http, account, now);
        // A rejected credential is reported even if this object is gone by then.
        if (!result && result.failure().kind == RunFailure::Kind::rejected && google.rejected)
            google.rejected(account.id);
        if (!self)
            co_return;
        self->m_running = false;
        if (result) {
            self->setUnread(result.value().mail);
            self->setTotal(result.value().total);
            self->m_updated = self->m_clock();
            self->setStatus(Status::ready);
        } else if (result.failure().kind == RunFailure::Kind::rejected) {
            self->setUnread({});
            self->setTotal(0);
            self->setStatus(Status::reconnect);
        } else {
            self->setStatus(Status::failed);
        }
    }(self, *google, account, m_clock());
}

QCoro::Task<Outcome<MailState::Fetched, RunFailure>> MailState::fetch(LiveHTTP& http, Connection account,
                                                                      corvel::SysTime now)
{
    const QString listPath = QStringLiteral("/gmail/v1/users/me/messages");
    const QList<QueryItem> listQuery{{QStringLiteral("labelIds"), QStringLiteral("INBOX")},
                                     {QStringLiteral("labelIds"), QStringLiteral("UNREAD")},
                                     {QStringLiteral("maxResults"), QString::number(listLimit)}};
    const Outcome<HTTPReply, RunFailure> list = co_await http.get(account.id, listPath, listQuery, {});
    if (!list)
        co_return list.failure();
    // A non-200 reply fails with its status; a 200 reply whose body is not an object fails as
    // server(200).
    if (list.value().status != 200)
        co_return RunFailure::server(list.value().status);
    const std::optional<Json> body = objectOf(list.value().body);
    if (!body)
        co_return RunFailure::server(200);
    QStringList ids;
    if (const auto messages = body->find("messages"); messages != body->end() && messages->is_array())
        for (const Json& message : *messages)
            if (message.is_object() && message.contains("id") && message["id"].is_string())
                ids.append(QString::fromStdString(message["id"].get<std::string>()));

    Fetched fetched;
    // The total starts as the number of ids, and the label's messagesUnread is used when larger.
    // Example: 10 ids listed but 57 unread gives 57; a failed label request keeps 10.
    fetched.total = int(ids.size());
    const QString labelPath = QStringLiteral("/gmail/v1/users/me/labels/INBOX");
    const Outcome<HTTPReply, RunFailure> label = co_await http.get(account.id, labelPath, {}, {});
    if (label && label.value().status == 200)
        if (const std::optional<Json> inbox = objectOf(label.value().body))
            if (const std::optional<int> unread =
                    corvel::JsonText::smallInteger(corvel::JsonText::member(*inbox, "messagesUnread")))
                fetched.total = std::max(*unread, int(ids.size()));

    const GmailSource source(account.id, account.account, http);
    for (const QString& id : std::as_const(ids)) {
        const QString path = QStringLiteral("/gmail/v1/users/me/messages/") + id;
        const Outcome<HTTPReply, RunFailure> reply =
            co_await http.get(account.id, path, GmailSource::metadataQuery(), {});
        // A transport failure on any message fails the whole fetch, while a non-200 reply, an
        // unreadable body or a message the source turns into no item skips just that message.
        if (!reply)
            co_return reply.failure();
        const std::optional<Json> message =
            reply.value().status == 200 ? objectOf(reply.value().body) : std::nullopt;
        if (!message)
            continue;
        const std::optional<LiveItem> item = source.item(*message, id, id, now);
        if (!item)
            continue;
        Mail mail;
        mail.id = id;
        // A message without a threadId uses its own id as the thread.
        mail.thread = message->contains("threadId") && (*message)["threadId"].is_string()
                          ? QString::fromStdString((*message)["threadId"].get<std::string>())
                          : id;
        mail.sender = item->title;
        mail.subject = item->subtitle;
        const auto snippet = message->find("snippet");
        mail.preview = preview(snippet != message->end() && snippet->is_string()
                                   ? QString::fromStdString(snippet->get<std::string>())
                                   : QString());
        mail.date = item->date;
        mail.link = item->url.value_or(QString());
        fetched.mail.push_back(std::move(mail));
    }
    co_return fetched;
}

// Whitespace runs, including leading and trailing ones, become single spaces before counting. Text
// with fewer than previewLimit graphemes hits the end boundary first and is returned whole.
QString MailState::preview(const QString& snippet)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString text = snippet;
    text.replace(blanks, QStringLiteral(" "));
    // The first 140 characters as the user sees them, not code units.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype position = 0;
    while (count < previewLimit) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            return text;
        position = next;
        ++count;
    }
    return text.left(position);
}

void MailState::open(const Mail& mail) const
{
    // An invalid URL or no openUrl handler does nothing.
    const QUrl url(mail.webLink(), QUrl::StrictMode);
    if (url.isValid() && openUrl)
        openUrl(url);
}

// Sets demo mode first so no later refresh or activation replaces the empty list.
void MailState::loadDemoNotConnected()
{
    setDemo(true);
    m_timer.reset();
    setUnread({});
    setStatus(Status::notConnected);
}

// Dates are ages back from now, thread equals id, and the empty link makes webLink build the inbox
// URL.
void MailState::loadDemo(corvel::SysTime now)
{
    using std::chrono::seconds;
    const auto mail = [&](const char* id, const char* sender, const char* subject, const char* preview,
                          seconds age) {
        return Mail{QString::fromLatin1(id),
                    QString::fromLatin1(id),
                    QString::fromUtf8(sender),
                    QString::fromUtf8(subject),
                    QString::fromUtf8(preview),
                    now - age,
                    QString()};
    };
    setDemo(true);
    m_timer.reset();
    setUnread({
        mail("m1", "Theo Marsh", "Onboarding copy",
             "Final pass on the onboarding copy, two small changes left.", seconds(900)),
        mail("m2", "Stripe", "Payment received", "You received a payment of 999 INR.", seconds(3600)),
        mail("m3", "Lee Okafor", "Move Thursday's call?", "Could we move Thursday's call to the afternoon?",
             seconds(7200)),
        mail("m4", "GitHub", "Build passed", "All checks have passed on main.", seconds(10800)),
    });
    setTotal(4);
    m_updated = now;
    setStatus(Status::ready);
}
