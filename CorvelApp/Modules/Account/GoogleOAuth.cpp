#include "Modules/Account/GoogleOAuth.h"

#include "Modules/Account/LoopbackListener.h"

#include <CorvelCore/Json.h>

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>

namespace {

// Transfer timeout for every request, in milliseconds: Qt aborts a transfer once no data has moved
// for 60 s.
constexpr int requestMs = 60'000;

// Hands out no cookies and stores none, so nothing one endpoint sets is ever sent back on a later
// request.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Every request is built this way: a 3xx answer comes back as it is instead of being followed, the
// cache is neither read nor written, and a stalled transfer ends after requestMs.
QNetworkRequest plainRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(requestMs);
    return request;
}

// Accepts an override base only if it is https with a host, or plain http to localhost or a
// literal loopback address. Anything else makes fromEnvironment fall back to Google's own
// addresses.
bool acceptableBase(const QUrl& base)
{
    if (!base.isValid() || base.host().isEmpty())
        return false;
    if (base.scheme() == QLatin1String("https"))
        return true;
    const QHostAddress address(base.host());
    return base.scheme() == QLatin1String("http") &&
           (base.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback()));
}

QUrl joined(const QUrl& base, const char* path)
{
    QUrl url = base;
    QString prefix = base.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + QLatin1String(path));
    return url;
}

// A member that is absent or not a string reads as an empty QString.
QString stringMember(const corvel::Json& object, const char* key)
{
    const std::optional<std::string> value = corvel::JsonText::string(object, key);
    return value ? QString::fromStdString(*value) : QString();
}

} // namespace

// The flag alone is only checked before and after the browser wait. Stopping an attached listener
// is what interrupts a sign-in that is still waiting for the callback.
void OAuthCancel::cancel()
{
    m_cancelled = true;
    if (m_listener)
        m_listener->stop();
}

GoogleOAuth::Endpoints GoogleOAuth::Endpoints::google()
{
    return {QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")),
            QUrl(QStringLiteral("https://oauth2.googleapis.com/token")),
            QUrl(QStringLiteral("https://oauth2.googleapis.com/revoke")),
            QUrl(QStringLiteral("https://openidconnect.googleapis.com/v1/userinfo"))};
}

GoogleOAuth::Endpoints GoogleOAuth::Endpoints::under(const QUrl& base)
{
    return {joined(base, "/o/oauth2/v2/auth"), joined(base, "/token"), joined(base, "/revoke"),
            joined(base, "/v1/userinfo")};
}

GoogleOAuth::Endpoints GoogleOAuth::Endpoints::fromEnvironment()
{
    const QUrl base(qEnvironmentVariable("QUELBY_GOOGLE_OAUTH").trimmed());
    return acceptableBase(base) ? under(base) : google();
}

GoogleOAuth::GoogleOAuth(ConfigSource config, Opener open, Endpoints endpoints, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_open(std::move(open)), m_endpoints(std::move(endpoints)),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setCookieJar(new NoCookies(m_network.get()));
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

GoogleOAuth::~GoogleOAuth() = default;

// Keys are stably sorted before joining, so the body's order never depends on how the caller built
// the list. For example, grant_type and client_id come out as client_id=…&grant_type=…. Only the
// values are percent-encoded.
QByteArray GoogleOAuth::encode(QList<std::pair<QString, QString>> form)
{
    std::stable_sort(form.begin(), form.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArrayList pairs;
    for (const auto& [key, value] : form)
        pairs.append(key.toUtf8() + '=' + QUrl::toPercentEncoding(value));
    return pairs.join('&');
}

QUrl GoogleOAuth::consentPage(const QUrl& authorization, const QString& clientID, const QString& redirect,
                              const QStringList& scopes, const QString& state, const QString& challenge)
{
    // openid, email and profile are always requested ahead of the caller's scopes, and the whole
    // set is joined with single spaces.
    QStringList all{QStringLiteral("openid"), QStringLiteral("email"), QStringLiteral("profile")};
    all.append(scopes);
    // offline access with a consent prompt asks Google for a refresh token, and
    // include_granted_scopes adds scopes granted earlier. These pairs keep the order written here;
    // unlike encode, nothing is sorted.
    const QList<std::pair<const char*, QString>> items = {
        {"client_id", clientID},
        {"redirect_uri", redirect},
        {"response_type", QStringLiteral("code")},
        {"scope", all.join(QLatin1Char(' '))},
        {"state", state},
        {"code_challenge", challenge},
        {"code_challenge_method", QStringLiteral("S256")},
        {"access_type", QStringLiteral("offline")},
        {"prompt", QStringLiteral("consent select_account")},
        {"include_granted_scopes", QStringLiteral("true")},
    };
    QByteArrayList pieces;
    for (const auto& [name, value] : items)
        pieces.append(QByteArray(name) + '=' + QUrl::toPercentEncoding(value));
    QUrl url = authorization;
    url.setQuery(QString::fromLatin1(pieces.join('&')), QUrl::StrictMode);
    return url;
}

QCoro::Task<Outcome<OAuthTokens, OAuthFailure>> GoogleOAuth::signIn(QStringList scopes,
                                                                  std::shared_ptr<OAuthCancel> cancel)
{
    // Without a client configuration, no port is opened and no page is shown.
    const std::optional<OAuthClientConfig> client = config();
    if (!client)
        co_return OAuthFailure::notConfigured();
    if (cancel && cancel->cancelled())
        co_return OAuthFailure::cancelled();
    // The PKCE verifier and the state are drawn the same way. If either draw fails, the sign-in
    // stops before any port is opened.
    const std::optional<QString> verifier = OAuthPKCE::verifier(random);
    const std::optional<QString> state = OAuthPKCE::verifier(random);
    if (!verifier || !state)
        co_return OAuthFailure::failed(QStringLiteral("Sign-in could not start safely. Try again."));

    // The listener checks the state and lives only as long as this coroutine. It is handed to
    // cancel only after it has started, so cancel() has something to stop during the wait.
    const auto listener = std::make_unique<LoopbackListener>(*state);
    const Outcome<quint16, QString> port = listener->start();
    if (!port)
        co_return OAuthFailure::listener(port.failure());
    if (cancel)
        cancel->m_listener = listener.get();
    const QString redirect = QStringLiteral("http://127.0.0.1:") + QString::number(port.value()) +
                             QStringLiteral("/callback");

    // Tells the code after the browser wait whether this object was destroyed while the coroutine
    // was suspended.
    QPointer<GoogleOAuth> self(this);
    if (m_open)
        m_open(consentPage(m_endpoints.authorization, client->id, redirect, scopes, *state,
                           OAuthPKCE::challenge(*verifier)));
    // A callback failure, such as a timeout or a stopped listener, stops the listener and is
    // passed back unchanged.
    const Outcome<QUrl, OAuthFailure> answer = co_await listener->callback(timeout);
    if (!answer) {
        listener->stop();
        co_return answer.failure();
    }
    // A cancel that lands after the callback still wins, and the code is never exchanged.
    if (!self || (cancel && cancel->cancelled()))
        co_return OAuthFailure::cancelled();

    const QUrlQuery query(answer.value());
    // An error parameter in the answer ends as denied. A state other than ours, or a missing code,
    // fails, so an answer not made for this sign-in is never exchanged.
    if (query.hasQueryItem(QStringLiteral("error")))
        co_return OAuthFailure::denied();
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != *state ||
        !query.hasQueryItem(QStringLiteral("code")))
        co_return OAuthFailure::failed(QStringLiteral("The sign-in answer did not match. Try again."));

    QList<std::pair<QString, QString>> form = {
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded)},
        {QStringLiteral("redirect_uri"), redirect},
        {QStringLiteral("client_id"), client->id},
        {QStringLiteral("code_verifier"), *verifier},
    };
    // The client secret is added only when the configuration carries one.
    if (client->secret)
        form.append({QStringLiteral("client_secret"), *client->secret});
    // A first sign-in has no earlier refresh token to fall back on, so tokens.refresh stays empty
    // if Google sends none.
    co_return co_await tokens(std::move(form), std::nullopt);
}

QCoro::Task<Outcome<OAuthTokens, OAuthFailure>> GoogleOAuth::refresh(QString refreshToken)
{
    const std::optional<OAuthClientConfig> client = config();
    if (!client)
        co_return OAuthFailure::notConfigured();
    QList<std::pair<QString, QString>> form = {
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("client_id"), client->id},
    };
    if (client->secret)
        form.append({QStringLiteral("client_secret"), *client->secret});
    // Passing the old refresh token keeps it when Google answers a refresh without issuing a new
    // one.
    co_return co_await tokens(std::move(form), refreshToken);
}

QNetworkReply* GoogleOAuth::post(const QUrl& url, const QByteArray& body)
{
    QNetworkRequest request = plainRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return m_network->post(request, body);
}

QCoro::Task<Outcome<OAuthTokens, OAuthFailure>> GoogleOAuth::tokens(QList<std::pair<QString, QString>> form,
                                                                  std::optional<QString> previousRefresh)
{
    QNetworkReply* reply = post(m_endpoints.token, encode(std::move(form)));
    // deleteLater only takes effect after control returns to the event loop, so the reply stays
    // readable for the rest of this coroutine.
    co_await reply;
    reply->deleteLater();
    const QVariant statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status, or a Qt error below ContentAccessDenied (the connection and proxy errors),
    // counts as offline. An HTTP error that does carry a status falls through so its JSON error
    // can be read.
    if (!statusCode.isValid() ||
        (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied))
        co_return OAuthFailure::offline();
    const int status = statusCode.toInt();
    const QByteArray body = reply->readAll();
    // A body that is not a JSON object becomes an empty object, which always leads to the failure
    // path.
    corvel::Json object =
        corvel::JsonText::parseObject(std::string_view(body.constData(), static_cast<std::size_t>(body.size())))
            .value_or(corvel::Json::object());

    const auto access = object.find("access_token");
    if (status == 200 && !object.empty() && access != object.end() && access->is_string()) {
        // A lifetime the clock cannot hold reads as missing.
        const std::chrono::system_clock::duration expires =
            corvel::JsonText::seconds(corvel::JsonText::member(object, "expires_in"))
                .value_or(std::chrono::hours(1));
        // If expires_in is missing or unreadable, the lifetime is one hour. Otherwise expiresAt is
        // now plus that many seconds; for example, 3599 gives now + 3599 s.
        OAuthTokens tokens;
        tokens.access = QString::fromStdString(access->get<std::string>());
        // The scope text is space-separated: "openid email" gives two entries, and a missing scope
        // gives an empty list.
        tokens.scopes = stringMember(object, "scope").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (const std::optional<std::string> refresh = corvel::JsonText::string(object, "refresh_token"))
            tokens.refresh = QString::fromStdString(*refresh);
        else
            tokens.refresh = previousRefresh;
        tokens.expiresAt = std::chrono::system_clock::now() + expires;
        co_return tokens;
    }
    const std::optional<std::string> error = corvel::JsonText::string(object, "error");
    // invalid_grant is reported as revoked. Any other failure names Google's error code, or the
    // HTTP status when the body has none, as in "Google did not complete the sign-in (400).".
    if (error && *error == "invalid_grant")
        co_return OAuthFailure::revoked();
    const QString detail = error ? QString::fromStdString(*error) : QString::number(status);
    co_return OAuthFailure::failed(QStringLiteral("Google did not complete the sign-in (") + detail +
                                   QStringLiteral(")."));
}

void GoogleOAuth::revoke(const QString& token)
{
    // Nothing awaits this reply and its answer is never read. It deletes itself when finished.
    QNetworkReply* reply = post(m_endpoints.revocation, encode({{QStringLiteral("token"), token}}));
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

QCoro::Task<std::optional<corvel::Json>> GoogleOAuth::userInfo(QString accessToken)
{
    // Same request settings as the token calls, with the access token sent as a bearer header.
    QNetworkRequest request = plainRequest(m_endpoints.userInfo);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    QNetworkReply* reply = m_network->get(request);
    co_await reply;
    reply->deleteLater();
    // Any status but 200 gives nothing, and so does a reply with no status, whose invalid
    // attribute reads as 0. A 200 whose body is not a JSON object also gives nothing.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    const QByteArray body = reply->readAll();
    co_return corvel::JsonText::parseObject(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
}

QCoro::Task<std::optional<AccountUser>> GoogleOAuth::profile(QString accessToken)
{
    const std::optional<corvel::Json> object = co_await userInfo(std::move(accessToken));
    if (!object)
        co_return std::nullopt;
    // sub becomes the user's id. Without both sub and email there is no user.
    const std::optional<std::string> sub = corvel::JsonText::string(*object, "sub");
    const std::optional<std::string> email = corvel::JsonText::string(*object, "email");
    if (!sub || !email)
        co_return std::nullopt;
    AccountUser user;
    user.id = QString::fromStdString(*sub);
    user.email = QString::fromStdString(*email);
    // When name is absent, given_name is used in its place; with neither, the name stays unset.
    if (const std::optional<std::string> name = corvel::JsonText::string(*object, "name"))
        user.name = QString::fromStdString(*name);
    else if (const std::optional<std::string> given = corvel::JsonText::string(*object, "given_name"))
        user.name = QString::fromStdString(*given);
    if (const std::optional<std::string> picture = corvel::JsonText::string(*object, "picture"))
        user.avatar = QString::fromStdString(*picture);
    co_return user;
}

// Needs only the address, so a userinfo answer without sub still gives a result here.
QCoro::Task<std::optional<QString>> GoogleOAuth::email(QString accessToken)
{
    const std::optional<corvel::Json> object = co_await userInfo(std::move(accessToken));
    if (!object)
        co_return std::nullopt;
    const std::optional<std::string> address = corvel::JsonText::string(*object, "email");
    if (!address)
        co_return std::nullopt;
    co_return QString::fromStdString(*address);
}
