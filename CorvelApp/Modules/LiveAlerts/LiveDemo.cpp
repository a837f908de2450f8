/*
 * Builds the demonstration's made-up accounts, their scripted items and the sources that replay
 * them, with no account, token or network. `mode` reads the option from the arguments, while
 * `connections`, `schedule` and `source` give each made-up connection a DemoSource holding that
 * connection's steps. DemoSource::poll answers at once through pollNow: the first poll only marks
 * the cursor baselined, and each later poll returns the steps whose delay has passed and whose
 * item id the incoming cursor has not seen. The runner's Net answers every request with a
 * LocalReply, so any request it makes gets 200 and an empty JSON object.
 */
#include "Modules/LiveAlerts/LiveDemo.h"

#include "Modules/Integrations/ConnectionRunner.h"
#include "Modules/LiveAlerts/GitHubSource.h"
#include "Modules/LiveAlerts/GmailSource.h"

#include <QNetworkReply>
#include <QTimer>

#include <cstring>

namespace {

// demoAddress is the alias and account of both Google connections; placeholder fills every token
// and both Google refresh tokens.
const QString demoAddress = QStringLiteral("ada.demo@example.com");
const QString placeholder = QStringLiteral("demo");

// A reply that is complete at once: 200, JSON, "{}".
class LocalReply final : public QNetworkReply {
public:
    // Status, headers and operation are set before the device is opened, so they are in place
    // whenever a caller first looks at the reply.
    LocalReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setRawHeader("Content-Type", "application/json");
        setRawHeader("Cache-Control", "no-store");
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // The signals go out from the event loop, not the constructor, so a caller that connects
        // to finished() after createRequest returns still receives it; readyRead comes before
        // setFinished(true) and finished().
        QTimer::singleShot(0, this, [this] {
            Q_EMIT metaDataChanged();
            Q_EMIT readyRead();
            setFinished(true);
            Q_EMIT finished();
        });
    }
    // Nothing is in transit, since the whole body is already in memory, so there is nothing to
    // cancel.
    void abort() override {}
    qint64 bytesAvailable() const override
    {
        // What remains of the body plus anything QIODevice itself holds: before any read this is 2
        // - 0 = 2.
        return m_body.size() - m_offset + QNetworkReply::bytesAvailable();
    }
    bool isSequential() const override { return true; }

protected:
    // Copies from the current offset; once the body is used up it returns -1 (end of stream), and
    // 0 only when maxSize is 0 with bytes left. With maxSize 1: 1, 1, then -1.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_body.size() - m_offset);
        if (n <= 0)
            return m_offset >= m_body.size() ? -1 : 0;
        std::memcpy(data, m_body.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }

private:
    QByteArray m_body = "{}";
    qint64 m_offset = 0;
};

// Every item is dated `now`; url and join stay empty unless given.
LiveItem demoItem(const QString& connection, const QString& id, LiveKind kind, const QString& type,
                  const QString& title, const QString& subtitle, LiveTime now,
                  std::optional<QString> url = {}, std::optional<QString> join = {})
{
    return LiveItem{id, connection, kind, type, title, subtitle, now, std::move(url), std::move(join)};
}

} // namespace

// Nothing is awaited, so the poll finishes on its first resumption.
QCoro::Task<LivePollResult> DemoSource::poll(LiveCursor cursor, LiveTime now)
{
    co_return pollNow(cursor, now);
}

LivePoll DemoSource::pollNow(const LiveCursor& incoming, LiveTime now) const
{
    LiveCursor cursor = incoming;
    cursor.lastPoll = now;
    // First poll: only the baseline is set, and no item is returned even when a step is already
    // due.
    if (!incoming.baselined) {
        cursor.baselined = true;
        return LivePoll{{}, 0, cursor, std::nullopt, {}};
    }
    // Seconds since the source started, e.g. started 10:00:00, now 10:00:09 gives 9, so steps at 3
    // and 8 are due and one at 13 is not.
    const double elapsed = std::chrono::duration<double>(now - m_started).count();
    std::vector<LiveItem> due;
    QStringList ids;
    for (const DemoStep& step : m_items) {
        // The seen check is what keeps a delivered step from coming back on a later poll.
        if (step.after <= elapsed && !incoming.seen.contains(step.item.id)) {
            due.push_back(step.item);
            ids.append(step.item.id);
        }
    }
    // The delivered ids go to the returned cursor through remember.
    cursor.remember(ids);
    return LivePoll{std::move(due), 0, cursor, std::nullopt, {}};
}

namespace LiveDemo {

// The first argument that is the option, or starts with "--live-demo=", decides; any later ones
// are ignored. rfind at position 0 is a prefix test.
std::optional<QString> mode(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--live-demo")
            return QStringLiteral("default");
        if (argument.rfind("--live-demo=", 0) == 0) {
            const QString value = QString::fromStdString(argument.substr(std::string("--live-demo=").size()));
            return value.isEmpty() ? QStringLiteral("default") : value;
        }
    }
    return std::nullopt;
}

QList<Connection> connections(LiveTime now)
{
    // Fields common to all three; both timestamps are `now` and access is read-only.
    const auto make = [&](const char* id, const char* app, const QString& alias, const char* auth) {
        Connection connection;
        connection.id = QLatin1String(id);
        connection.app = QLatin1String(app);
        connection.alias = alias;
        connection.auth = QLatin1String(auth);
        connection.token = placeholder;
        connection.account = alias;
        connection.createdAt = now;
        connection.lastUsedAt = now;
        connection.access = QStringLiteral("read");
        return connection;
    };
    Connection gmail = make("demo-gmail", "gmail", demoAddress, "google");
    gmail.refreshToken = placeholder;
    // The Google connections expire an hour after `now` and have empty scopes; the GitHub one uses
    // device auth, the repo scope, and no refresh token or expiry.
    gmail.expiresAt = now + std::chrono::seconds(3600);
    gmail.scopes = QStringList();
    Connection calendar = make("demo-calendar", "google-calendar", demoAddress, "google");
    calendar.refreshToken = placeholder;
    calendar.expiresAt = now + std::chrono::seconds(3600);
    calendar.scopes = QStringList();
    Connection github = make("demo-github", "github", QStringLiteral("@demouser"), "device");
    github.scopes = QStringList{QStringLiteral("repo")};
    return {gmail, calendar, github};
}

std::unique_ptr<ConnectionRunner> runner()
{
    return std::make_unique<ConnectionRunner>(std::make_unique<Net>());
}

QMap<QString, std::vector<DemoStep>> schedule(bool burst, LiveTime now)
{
    const QString gmail = QStringLiteral("demo-gmail");
    QMap<QString, std::vector<DemoStep>> script;
    // Burst: four mails, all due at 3 s, on the Gmail connection only, with distinct ids burst0 to
    // burst3 and no links; the other connections get no script.
    if (burst) {
        const std::pair<const char*, const char*> mails[] = {
            {"Ada Finch", "Re: Launch checklist for Friday"},
            {"Theo Marsh", "Onboarding copy, final pass"},
            {"Stripe", "You received a payment of 999 INR"},
            {"Lee", "Can we move Thursday's call?"},
        };
        std::vector<DemoStep> steps;
        for (int i = 0; i < 4; ++i)
            steps.push_back({3, demoItem(gmail, QStringLiteral("gmail:burst%1").arg(i), LiveKind::gmail,
                                         QStringLiteral("gmail.mail"), QString::fromUtf8(mails[i].first),
                                         QString::fromUtf8(mails[i].second), now)});
        script.insert(gmail, steps);
        return script;
    }
    // Otherwise one item each: mail at 3 s, the calendar invite (with a join link) at 8 s, the
    // review request at 13 s.
    script.insert(gmail, {{3, demoItem(gmail, QStringLiteral("gmail:demo1"), LiveKind::gmail,
                                       QStringLiteral("gmail.mail"), QStringLiteral("Ada Finch"),
                                       QStringLiteral("Re: Launch checklist for Friday"), now,
                                       QStringLiteral("https://") + GmailSource::webHost() +
                                           QStringLiteral("/mail/u/0/#inbox"))}});
    const QString calendar = QStringLiteral("demo-calendar");
    script.insert(calendar, {{8, demoItem(calendar, QStringLiteral("cal:inv:demo1"), LiveKind::calendar,
                                          QStringLiteral("calendar.invite"), QStringLiteral("Design sync"),
                                          QStringLiteral("Fri 3:00 to 3:30 PM, from Ada"), now,
                                          QStringLiteral("https://calendar.google.com"),
                                          QStringLiteral("https://meet.google.com/abc-defg-hij"))}});
    const QString github = QStringLiteral("demo-github");
    script.insert(github, {{13, demoItem(github, QStringLiteral("gh:demo1"), LiveKind::github,
                                         QStringLiteral("github.review"), QStringLiteral("Review requested"),
                                         QStringLiteral("sample-org/sample-app: Add shield rules"), now,
                                         QStringLiteral("https://") + GitHubSource::webHost() +
                                             QStringLiteral("/sample-org/sample-app"))}});
    return script;
}

std::unique_ptr<LiveSource> source(const Connection& connection, LiveTime started,
                                   const QMap<QString, std::vector<DemoStep>>& script)
{
    const std::optional<LiveKind> kind = LiveKinds::of(connection.app);
    // An app with no live kind gets no source.
    if (!kind)
        return nullptr;
    // A connection missing from the script gets an empty step list, so it baselines and then never
    // delivers.
    return std::make_unique<DemoSource>(connection.id, *kind, started, script.value(connection.id));
}

QNetworkReply* Net::createRequest(Operation op, const QNetworkRequest& request, QIODevice*)
{
    // The upload data is ignored; the manager parents the reply.
    return new LocalReply(op, request, this);
}

} // namespace LiveDemo
