/*
 * Sends requests described by a service's catalog entry and sorts each answer into a result or a
 * RunFailure. request() builds a BuiltRequest: it checks the path, merges inline and given query
 * items, fixes https on the app's first host, and sets the headers and credential. run(), reply()
 * and verify() all go through request() and then fetch(). fetch() may swap the host for a loopback
 * route, sends with no redirects, cookies or cache, caps the body at a byte limit and bounds the
 * transfer time. run() first places the action's path, query and body arguments, and send() and
 * reply() map statuses to failures by different rules; the loopback routes, fixed at construction,
 * and the network manager are the only state.
 */
#include "Modules/Integrations/ConnectionRunner.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cctype>

namespace {

// Set both on the manager and on each request; Qt aborts a transfer when no data moves for this
// long.
constexpr int stallMs = 20'000; // no data for this long ends the request
// A single-shot timer in fetch() aborts the reply after this long, however steadily data arrives.
constexpr int wholeMs = 30'000; // the whole transfer

// Cookies are neither sent nor kept.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // Handing out no cookies and refusing to store any keeps each request free of state from
    // earlier answers.
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

QByteArray encoded(const QString& text)
{
    // Everything outside RFC 3986's unreserved set, so a value can never add
    // a path segment, a query or a fragment.
    return QUrl::toPercentEncoding(text);
}

// The items of a query part as written in a URL ("a=1&b").
QList<QueryItem> parseQuery(const QString& part)
{
    // Example: "a=1&b&&c=x+y%21" gives a="1", b with no value, and c="x y!"; the empty piece
    // between the two "&" is skipped.
    QList<QueryItem> items;
    if (part.isEmpty())
        return items;
    for (const QString& piece : part.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        // "+" becomes a space before percent-decoding, so an encoded "%2B" still ends up as a
        // literal "+".
        const auto decode = [](QStringView text) {
            QString plus = text.toString();
            plus.replace(QLatin1Char('+'), QLatin1Char(' '));
            return QUrl::fromPercentEncoding(plus.toUtf8());
        };
        // Without "=" the item has no value and is written back without one; "a=" gives an empty
        // value and is written back as "a=".
        if (equals < 0)
            items.append({decode(piece), std::nullopt});
        else
            items.append({decode(QStringView(piece).left(equals)), decode(QStringView(piece).mid(equals + 1))});
    }
    return items;
}

// A path that is already percent-encoded: RFC 3986 path characters only,
// and every "%" followed by two hexadecimal digits.
bool isEncodedPath(QStringView path)
{
    // Besides letters, digits and "%" escapes, only these unreserved and sub-delimiter characters
    // plus ":", "@" and "/"; "#" is not among them, so the path cannot carry a fragment.
    static const QLatin1String allowed("-._~!$&'()*+,;=:@/");
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            continue;
        if (c == u'%') {
            // A "%" needs two more characters: "/a%4" is cut short at the end and fails, and "%G1"
            // fails on the non-hex digit.
            if (i + 2 >= path.size() || !isxdigit(path[i + 1].toLatin1()) || !isxdigit(path[i + 2].toLatin1()))
                return false;
            // Both digits are skipped so they are not checked again as ordinary characters.
            i += 2;
            continue;
        }
        // Anything outside ASCII, or an ASCII character not listed (space, "#", "\"), refuses the
        // path.
        if (c > 127 || !allowed.contains(QLatin1Char(char(c))))
            return false;
    }
    return true;
}

bool isLineBreakOrNul(char16_t c)
{
    // Covers the Unicode line and paragraph separators and NEL as well as CR and LF, so a token
    // holding any of them is never put into a header.
    return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\u0085' || c == u'\u2028' ||
           c == u'\u2029' || c == u'\0';
}

void setHeader(QList<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& name, const QByteArray& value)
{
    // Drops every earlier header with this name, compared without case, then appends; a later call
    // overrides an earlier one and moves it to the end, keeping one entry per name.
    headers.erase(std::remove_if(headers.begin(), headers.end(),
                                 [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; }),
                  headers.end());
    headers.append({name, value});
}

QString redacted(QString body, const QString& token)
{
    // An empty text would match everywhere; there is nothing of it to hide.
    if (!token.isEmpty())
        body.replace(token, QStringLiteral("[token]"));
    return body;
}

// The app's token auth entry when it has one; otherwise an entry of the connection's auth type
// with its other fields left default-constructed.
AppSpec::Auth credentialEntry(const AppSpec& app, const Connection& connection)
{
    if (const AppSpec::Auth* token = app.tokenAuth())
        return *token;
    AppSpec::Auth entry;
    entry.type = connection.auth;
    return entry;
}

bool isLoopback(const QUrl& base)
{
    if (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https"))
        return false;
    const QString host = base.host();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// fetch()'s result; when answered is false every other field keeps its default.
struct ConnectionRunner::Fetched {
    bool answered = false; // an HTTP answer with a status
    int status = 0;
    QByteArray body;
    QHash<QString, QString> headers;
};

// Parses the stored text body again; a scalar top level such as a bare number or string counts as
// no JSON.
std::optional<corvel::Json> RunResult::json() const
{
    const QByteArray bytes = body.toUtf8();
    std::optional<corvel::Json> value =
        corvel::JsonText::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!value || !(value->is_object() || value->is_array()))
        return std::nullopt;
    return value;
}

std::optional<QString> HTTPReply::header(const QString& name) const
{
    // fetch() stores the names lower-cased, so lowering the asked name makes the lookup
    // case-insensitive.
    const auto it = headers.constFind(name.toLower());
    return it == headers.constEnd() ? std::nullopt : std::optional(*it);
}

std::optional<QByteArray> BuiltRequest::header(const QByteArray& name) const
{
    // setHeader keeps one entry per name, so the first match is the only one.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

ConnectionRunner::Routes ConnectionRunner::routesFromEnvironment()
{
    Routes routes;
    const QString text = qEnvironmentVariable("QUELBY_SERVICE_HOSTS");
    for (const QString& pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // A pair with no "=", or with nothing before it (equals is 0), names no host and is
        // skipped.
        if (equals <= 0)
            continue;
        const QUrl base(pair.mid(equals + 1).trimmed());
        if (base.isValid() && isLoopback(base))
            routes.insert(pair.left(equals).trimmed(), base);
    }
    return routes;
}

ConnectionRunner::ConnectionRunner(Routes routes, QObject* parent)
    : ConnectionRunner(std::make_unique<QNetworkAccessManager>(), std::move(routes), parent)
{}

// A null `network` is replaced by a manager of the runner's own, so m_network is never null
// afterwards.
ConnectionRunner::ConnectionRunner(std::unique_ptr<QNetworkAccessManager> network, Routes routes, QObject* parent)
    : QObject(parent), m_network(network ? std::move(network) : std::make_unique<QNetworkAccessManager>())
{
    // Routes passed in directly are filtered again, so neither constructor admits a target that is
    // not loopback.
    for (auto it = routes.cbegin(); it != routes.cend(); ++it) {
        if (isLoopback(it.value()))
            m_routes.insert(it.key(), it.value());
    }
    // The manager takes ownership of the jar.
    m_network->setCookieJar(new NoCookies(m_network.get()));
    // Redirects come back as ordinary answers: send() counts any 3xx as a server failure, while
    // reply() hands it to the caller.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setTransferTimeout(stallMs);
}

ConnectionRunner::~ConnectionRunner() = default;

bool ConnectionRunner::sendable(const QString& token)
{
    if (token.isEmpty())
        return false;
    return std::none_of(token.begin(), token.end(), [](QChar c) { return isLineBreakOrNul(c.unicode()); });
}

QString ConnectionRunner::plainText(const corvel::Json& value)
{
    // Strings lose their JSON quotes; numbers, booleans, null, objects and arrays become their
    // JSON text, so 42 gives "42" and true gives "true".
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(corvel::JsonText::dump(value));
}

Outcome<BuiltRequest, RunFailure> ConnectionRunner::request(const AppSpec& app, const AppSpec::Auth& auth,
                                                            const QString& token, const QString& method,
                                                            const QString& path, const QList<QueryItem>& query,
                                                            const std::optional<QString>& body)
{
    // The path must start at the host root, and an app without hosts has nowhere to send it.
    if (!path.startsWith(QLatin1Char('/')) || app.hosts.isEmpty())
        return RunFailure::badRequest();
    // The first "?" splits off a query written inline in the path; its items are kept and merged
    // with `query` below.
    const qsizetype question = path.indexOf(QLatin1Char('?'));
    const QString pathPart = question < 0 ? path : path.left(question);
    const QString queryPart = question < 0 ? QString() : path.mid(question + 1);

    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(app.hosts.first());
    // The path is already percent-encoded; anything that is not (a "#", a
    // space, a letter outside ASCII) makes no valid address and is refused.
    if (!isEncodedPath(pathPart))
        return RunFailure::badRequest();
    url.setPath(pathPart, QUrl::StrictMode);
    if (!url.isValid())
        return RunFailure::badRequest();

    // Inline items come first, then `query`, in order; duplicates are kept, so "?a=1" plus {a,
    // "2"} sends "a=1&a=2".
    QList<QueryItem> items = parseQuery(queryPart);
    items.append(query);
    if (!items.isEmpty()) {
        QStringList pieces;
        for (const QueryItem& item : items) {
            // Each name and value is re-encoded from its decoded form, so an inline "%2F" is sent
            // as "%2F" and a "+" that meant a space becomes "%20".
            QString piece = QString::fromLatin1(encoded(item.name));
            if (item.value)
                piece += QLatin1Char('=') + QString::fromLatin1(encoded(*item.value));
            pieces.append(piece);
        }
        url.setQuery(pieces.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    // The finished address is checked once more: https, a non-empty host, and that host listed
    // among the app's hosts.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !app.hosts.contains(url.host()))
        return RunFailure::hostMismatch();

    BuiltRequest built;
    built.url = url;
    built.method = method.toUtf8();
    // The app's headers go first, so the fixed Accept and User-Agent and then the credential
    // header override any of the same name.
    if (app.headers) {
        for (auto it = app.headers->cbegin(); it != app.headers->cend(); ++it)
            setHeader(built.headers, it.key().toUtf8(), it.value().toUtf8());
    }
    setHeader(built.headers, "Accept", "application/json");
    setHeader(built.headers, "User-Agent", "Quelby/1");
    // Checked only after the address is built, so a bad path reports badRequest even when the
    // token is also unusable.
    if (!sendable(token))
        return RunFailure::rejected();
    // Defaults to "Authorization" with "Bearer " before the token; a prefix given as empty sends
    // the token alone.
    const QString header = auth.header.value_or(QStringLiteral("Authorization"));
    const QString prefix = auth.prefix.value_or(QStringLiteral("Bearer "));
    setHeader(built.headers, header.toUtf8(), (prefix + token).toUtf8());
    // The body is sent as given and always labelled JSON.
    if (body) {
        built.body = body->toUtf8();
        setHeader(built.headers, "Content-Type", "application/json");
    }
    return built;
}

// Only scheme, host and port change; path and query stay. A host without a route comes back
// unchanged, and a base without a port leaves the port unset.
std::optional<QUrl> ConnectionRunner::routed(const QUrl& url) const
{
    const auto it = m_routes.constFind(url.host());
    if (it == m_routes.constEnd())
        return url;
    QUrl target = url;
    target.setScheme(it->scheme());
    target.setHost(it->host());
    target.setPort(it->port());
    return target;
}

QCoro::Task<ConnectionRunner::Fetched> ConnectionRunner::fetch(BuiltRequest built, qsizetype limit)
{
    Fetched out;
    const std::optional<QUrl> target = routed(built.url);
    if (!target)
        co_return out;
    // Redirect, cache and cookie controls are set on each request as well, so none of them depends
    // only on the manager's settings.
    QNetworkRequest request(*target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(stallMs);
    for (const auto& [name, value] : built.headers)
        request.setRawHeader(name, value);

    // sendCustomRequest passes any method string through, with or without a body.
    QNetworkReply* reply = built.body ? m_network->sendCustomRequest(request, built.method, *built.body)
                                      : m_network->sendCustomRequest(request, built.method);
    // The body is cut at the limit before anything decodes it: a huge answer
    // costs bounded memory.
    QByteArray body;
    bool cut = false;
    // Reads at most what the limit leaves; once the body is full, any further unread byte marks it
    // cut and aborts. Example: limit 10 with 15 bytes waiting reads 10, sees 5 more and aborts.
    const auto take = [reply, &body, &cut, limit] {
        if (cut)
            return;
        body += reply->read(limit - body.size());
        if (body.size() >= limit && reply->bytesAvailable() > 0) {
            cut = true;
            reply->abort();
        }
    };
    // The reply is the connection's context, so the lambda is not called after the reply is gone.
    const QMetaObject::Connection reading = connect(reply, &QNetworkReply::readyRead, reply, take);
    QTimer whole;
    whole.setSingleShot(true);
    // An abort finishes the reply, which ends the wait below.
    connect(&whole, &QTimer::timeout, reply, &QNetworkReply::abort);
    whole.start(wholeMs);

    if (!reply->isFinished())
        co_await reply;
    whole.stop();
    // Collects what arrived after the last readyRead, before the reading connection is dropped.
    take();
    disconnect(reading);
    // deleteLater keeps the reply alive for the status and header reads below.
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Errors below 200 are the network's and the proxy's; from 200 on the
    // server answered and its status tells the rest.
    const bool transportFailed = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied && !cut;
    if (!status.isValid() || transportFailed)
        co_return out;
    out.answered = true;
    out.status = status.toInt();
    out.body = std::move(body);
    // Names are lower-cased here, the form HTTPReply::header looks up; a repeated name keeps only
    // its last value.
    for (const auto& [name, value] : reply->rawHeaderPairs())
        out.headers.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
    co_return out;
}

QCoro::Task<Outcome<RunResult, RunFailure>> ConnectionRunner::send(const AppSpec& app, const AppSpec::Auth& auth,
                                                                  const QString& token, const QString& method,
                                                                  const QString& path,
                                                                  const QList<QueryItem>& query,
                                                                  const std::optional<QString>& body)
{
    Outcome<BuiltRequest, RunFailure> built = request(app, auth, token, method, path, query, body);
    if (!built)
        co_return built.failure();
    // fetch() caps the bytes at resultLimit; the text is cut again to that length below, then
    // every copy of the token is replaced.
    const Fetched answer = co_await fetch(std::move(built).value(), resultLimit);
    if (!answer.answered)
        co_return RunFailure::offline();
    // Both 401 and 403 count as a refused credential here, whereas reply() first checks a 403 for
    // rate limiting.
    if (answer.status == 401 || answer.status == 403)
        co_return RunFailure::rejected();
    // Redirects (3xx) fail too, since none is followed.
    if (answer.status >= 300)
        co_return RunFailure::server(answer.status);
    co_return RunResult{answer.status, redacted(QString::fromUtf8(answer.body.left(resultLimit)), token)};
}

QCoro::Task<Outcome<RunResult, RunFailure>> ConnectionRunner::run(const AppSpec& app, const Connection& connection,
                                                                 const AppSpec::Action& action,
                                                                 const QMap<QString, corvel::Json>& args)
{
    // Without a token nothing is sent.
    if (!connection.token)
        co_return RunFailure::rejected();
    const AppSpec::Auth auth = credentialEntry(app, connection);
    QString path = action.path;
    corvel::Json bodyMap = corvel::Json::object();
    QList<QueryItem> query;
    if (action.params) {
        // Each parameter's "in" picks its place: a path argument replaces every "{name}", a query
        // one is appended raw for request() to encode, and a body one keeps its JSON value.
        // Arguments without a parameter, and parameters with any other "in", are dropped.
        for (auto it = action.params->cbegin(); it != action.params->cend(); ++it) {
            const auto arg = args.constFind(it.key());
            if (arg == args.constEnd())
                continue;
            if (it->in == QLatin1String("path"))
                path.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'),
                             QString::fromLatin1(encoded(plainText(*arg))));
            else if (it->in == QLatin1String("query"))
                query.append({it.key(), plainText(*arg)});
            else if (it->in == QLatin1String("body"))
                bodyMap[it.key().toStdString()] = *arg;
        }
    }
    // A "{" still present is a placeholder without an argument; a filled value cannot add one,
    // since "{" is percent-encoded.
    if (path.contains(QLatin1Char('{')))
        co_return RunFailure::badRequest();
    std::optional<QString> body;
    // With no body arguments there is no body and no Content-Type.
    if (!bodyMap.empty())
        body = QString::fromStdString(corvel::JsonText::dump(bodyMap));
    co_return co_await send(app, auth, *connection.token, action.method, path, query, body);
}

QCoro::Task<Outcome<HTTPReply, RunFailure>> ConnectionRunner::reply(const AppSpec& app, const Connection& connection,
                                                                   const QString& path,
                                                                   const QList<QueryItem>& query,
                                                                   const QMap<QString, QString>& headers)
{
    if (!connection.token)
        co_return RunFailure::rejected();
    Outcome<BuiltRequest, RunFailure> built =
        request(app, credentialEntry(app, connection), *connection.token, QStringLiteral("GET"), path, query, {});
    if (!built)
        co_return built.failure();
    BuiltRequest get = std::move(built).value();
    // Caller headers are set after request() built the request, so they can replace Accept,
    // User-Agent and even the credential header.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        setHeader(get.headers, it.key().toUtf8(), it.value().toUtf8());
    Fetched answer = co_await fetch(std::move(get), replyLimit);
    if (!answer.answered)
        co_return RunFailure::offline();
    const int status = answer.status;
    // A 429 stays a rate limit as server(429); a 401 refuses the credential outright.
    if (status == 429)
        co_return RunFailure::server(429);
    if (status == 401)
        co_return RunFailure::rejected();
    // A 403 counts as rate limiting when the first 4,000 bytes, lower-cased, mention "ratelimit",
    // "rate limit" or "quota", or x-ratelimit-remaining is "0"; otherwise it refuses the
    // credential.
    if (status == 403) {
        const QString start = QString::fromUtf8(answer.body.left(rateLimitInspection)).toLower();
        const bool limited = start.contains(QLatin1String("ratelimit")) ||
                             start.contains(QLatin1String("rate limit")) || start.contains(QLatin1String("quota")) ||
                             answer.headers.value(QStringLiteral("x-ratelimit-remaining")) == QLatin1String("0");
        co_return limited ? RunFailure::server(429) : RunFailure::rejected();
    }
    // Every other status below 500 (2xx, 3xx and the remaining 4xx) returns as a reply for the
    // caller to judge.
    if (status >= 500)
        co_return RunFailure::server(status);
    co_return HTTPReply{status, std::move(answer.body), std::move(answer.headers)};
}

QCoro::Task<Outcome<ConnectionRunner::Verified, RunFailure>> ConnectionRunner::verify(const AppSpec& app,
                                                                                     const QString& token)
{
    // Without token auth there is no header to send the token in.
    const AppSpec::Auth* auth = app.tokenAuth();
    if (!auth)
        co_return RunFailure::badRequest();
    QString method;
    QString path;
    std::optional<QString> body;
    // A fixed probe takes precedence over the catalog's actions.
    if (const auto probe = probes().constFind(app.id); probe != probes().constEnd()) {
        path = probe->path;
        body = probe->body;
        method = body ? QStringLiteral("POST") : QStringLiteral("GET");
    } else {
        // Otherwise the first read action with no required parameter; a parameter whose required
        // flag is unset counts as optional.
        const auto usable = std::find_if(app.actions.begin(), app.actions.end(), [](const AppSpec::Action& a) {
            if (a.behavior != QLatin1String("read"))
                return false;
            if (!a.params)
                return true;
            return std::none_of(a.params->cbegin(), a.params->cend(),
                                [](const AppSpec::Param& p) { return p.required.value_or(false); });
        });
        if (usable == app.actions.end())
            co_return RunFailure::badRequest();
        method = usable->method;
        path = usable->path;
    }
    const AppSpec::Auth entry = *auth;
    Outcome<RunResult, RunFailure> result = co_await send(app, entry, token, method, path, {}, body);
    if (!result)
        co_return result.failure();
    // The label is searched in the redacted text; an answer that is not JSON gives an empty label,
    // not a failure.
    const std::optional<corvel::Json> json = result.value().json();
    // Slack refuses a token with status 200 and "ok": false in its answer.
    if (app.id == QLatin1String("slack") && json && json->is_object()) {
        const auto ok = json->find("ok");
        if (ok != json->end() && ok->is_boolean() && !ok->get<bool>())
            co_return RunFailure::rejected();
    }
    // The status here is always the successful one, below 300.
    co_return Verified{accountLabel(app.id, json), result.value().status};
}
