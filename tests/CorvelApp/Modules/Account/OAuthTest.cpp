// Google's OAuth client: PKCE, the consent address, the client settings, the
// loopback listener with real sockets, and the token endpoint's answers from
// a scripted service on 127.0.0.1.
#include "Base/Defaults.h"
#include "Modules/Account/GoogleOAuth.h"
#include "Modules/Account/LoopbackListener.h"

#include "AwaitTask.h"
#include "ScriptedServer.h"
#include "TempDir.h"

#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <fstream>

using corvel::test::ScriptedServer;

namespace {

// One raw request to the listener; what came back (empty when it closed without answering).
QByteArray sendRaw(quint16 port, const QByteArray& request)
{
    // Returns "not connected" if no connection is made within 3 s. This lets tests tell a closed
    // port apart from an open one that answered nothing.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 3000))
        return "not connected";
    socket.write(request);
    QByteArray answer;
    (void)QTest::qWaitFor(
        [&] {
            // Collects bytes until the listener closes the connection, waiting up to 3 s. The
            // final readAll picks up anything that arrived together with the close.
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        3000);
    return answer + socket.readAll();
}

QByteArray get(quint16 port, const QByteArray& target)
{
    // A minimal HTTP/1.1 GET with only a Host header and no body.
    return sendRaw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

} // namespace

TEST(PKCE, VerifiersChallengesAndABrokenRandomSource)
{
    const std::optional<QString> a = OAuthPKCE::verifier();
    const std::optional<QString> b = OAuthPKCE::verifier();
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    // Two verifiers must differ, and each is 64 characters drawn from letters, digits, '-' and
    // '_'.
    EXPECT_EQ(a->size(), 64);
    for (const QChar c : *a)
        EXPECT_TRUE(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) << c.toLatin1();
    // RFC 7636, appendix B.
    EXPECT_EQ(OAuthPKCE::challenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    // The challenge is a 32-byte digest in unpadded base64url: 32 × 4 / 3 ≈ 42.7, which rounds up
    // to 43 characters.
    EXPECT_EQ(OAuthPKCE::challenge(*a).size(), 43);

    // A source that fails, or that "succeeds" without filling anything: no verifier at all.
    EXPECT_EQ(OAuthPKCE::verifier([](unsigned char*, int) { return false; }), std::nullopt);
    // Even a source that reports success yields nullopt if it leaves the buffer untouched.
    EXPECT_EQ(OAuthPKCE::verifier([](unsigned char*, int) { return true; }), std::nullopt);
}

TEST(PKCE, ASignInWithoutRandomnessNeverStarts)
{
    int opened = 0;
    // The opener counts calls, so the test can prove no consent page was opened. Port 1 is never
    // reached because signIn stops first.
    GoogleOAuth google([] { return std::optional(OAuthClientConfig{QStringLiteral("id"), std::nullopt}); },
                       [&](const QUrl&) { ++opened; }, GoogleOAuth::Endpoints::under(QUrl(QStringLiteral("http://127.0.0.1:1"))));
    google.random = [](unsigned char*, int) { return false; };
    // signIn({}) asks for no extra scopes.
    const auto result = corvel::test::await(google.signIn({}));
    ASSERT_FALSE(result);
    // Without randomness the sign-in fails with the general "failed" kind, and the opener count
    // stays 0.
    EXPECT_EQ(result.failure().kind, OAuthFailure::Kind::failed);
    EXPECT_EQ(opened, 0);
}

TEST(OAuthRequests, ConsentAddressAndForm)
{
    // A duplicated scope is passed through twice, after the fixed openid, email and profile.
    const QUrl url = GoogleOAuth::consentPage(QUrl(QStringLiteral("https://accounts.example/o/oauth2/v2/auth")),
                                              QStringLiteral("id.apps"), QStringLiteral("http://127.0.0.1:5/callback"),
                                              {QStringLiteral("x/y"), QStringLiteral("x/y")}, QStringLiteral("st"),
                                              QStringLiteral("ch"));
    // Parameters come in this fixed order. Spaces and the redirect's ':' and '/' are
    // percent-encoded, and the prompt asks for both consent and account choice.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://accounts.example/o/oauth2/v2/auth?client_id=id.apps"
                             "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcallback&response_type=code"
                             "&scope=openid%20email%20profile%20x%2Fy%20x%2Fy&state=st&code_challenge=ch"
                             "&code_challenge_method=S256&access_type=offline&prompt=consent%20select_account"
                             "&include_granted_scopes=true"));
    // The form is sorted by key, whatever order it was given in. '+' becomes %2B, '/' becomes %2F
    // and a space becomes %20, while '~', '.', '_' and '-' stay as they are.
    EXPECT_EQ(GoogleOAuth::encode({{QStringLiteral("redirect_uri"), QStringLiteral("http://h/c b")},
                                   {QStringLiteral("client_id"), QStringLiteral("a+b")},
                                   {QStringLiteral("code"), QStringLiteral("4/0A~x.y_z-")}}),
              QByteArray("client_id=a%2Bb&code=4%2F0A~x.y_z-&redirect_uri=http%3A%2F%2Fh%2Fc%20b"));
}

TEST(OAuthClientConfig, FoundInTheEnvironmentTheDefaultsOrTheCatalogFolder)
{
    corvel::test::TempDir dir;
    std::ofstream(dir / "oauth.json") << R"({"google": {"clientId": "from-file", "clientSecret": ""},
                                             "github": {"clientId": "gh"}})";
    std::unique_ptr<Defaults> defaults(Defaults::inMemory());
    std::map<QString, QString> environment;
    OAuthClientConfig::Sources sources;
    // Environment lookups go to this map, so each step below can set or clear variables without
    // touching the process.
    sources.environment = [&](const QString& name) -> std::optional<QString> {
        const auto it = environment.find(name);
        return it == environment.end() ? std::nullopt : std::optional(it->second);
    };
    sources.defaults = defaults.get();
    sources.catalogFolder = dir.path();
    const auto load = [&] {
        return OAuthClientConfig::load(QStringLiteral("google"), QStringLiteral("QB_GOOGLE_CLIENT"), sources);
    };

    // With only the file present, its id is used and its empty secret becomes nullopt.
    EXPECT_EQ(load(), (OAuthClientConfig{QStringLiteral("from-file"), std::nullopt})) << "an empty secret is none";
    // A defaults entry takes precedence over the file.
    defaults->setString(QStringLiteral("oauth.google.id"), QStringLiteral("from-defaults"));
    EXPECT_EQ(load(), (OAuthClientConfig{QStringLiteral("from-defaults"), std::nullopt}));
    environment[QStringLiteral("QB_GOOGLE_CLIENT_ID")] = QString();
    EXPECT_EQ(load()->id, QStringLiteral("from-defaults")) << "an empty variable is passed over";
    // An environment id takes precedence over defaults. An empty secret variable is kept as an
    // empty string, unlike the file's empty secret, which became nullopt.
    environment[QStringLiteral("QB_GOOGLE_CLIENT_ID")] = QStringLiteral("from-env");
    environment[QStringLiteral("QB_GOOGLE_CLIENT_SECRET")] = QString();
    EXPECT_EQ(load(), (OAuthClientConfig{QStringLiteral("from-env"), QString()})) << "the empty secret is kept";

    // A numeric clientId makes the whole file count as absent, so with the environment and
    // defaults cleared nothing is found.
    std::ofstream(dir / "oauth.json") << R"({"google": {"clientId": 3}})";
    environment.clear();
    defaults->remove(QStringLiteral("oauth.google.id"));
    EXPECT_EQ(load(), std::nullopt) << "a file of another shape counts as none";
    // The built-in source is consulted only after the environment, defaults and file have all come
    // up empty.
    sources.built = [](const QString& name) {
        return std::optional(OAuthClientConfig{QStringLiteral("built-") + name, std::nullopt});
    };
    EXPECT_EQ(load()->id, QStringLiteral("built-google")) << "the build's settings come last";
}

TEST(LoopbackListener, OnlyThisSignInsRedirectEndsTheWait)
{
    LoopbackListener listener(QStringLiteral("S1"));
    // start() binds a port and returns it; the test connects to that port directly.
    const Outcome<quint16, QString> port = listener.start();
    ASSERT_TRUE(port);
    std::optional<Outcome<QUrl, OAuthFailure>> result;
    // An immediately invoked coroutine stores the outcome in result when the wait ends. It is not
    // awaited, so the test can drive sockets meanwhile and poll result.
    [](LoopbackListener& l, std::optional<Outcome<QUrl, OAuthFailure>>& out) -> QCoro::Task<void> {
        out = co_await l.callback(30);
    }(listener, result);

    // A request to another path, or a POST to the right one, is closed with no reply at all.
    EXPECT_EQ(get(port.value(), "/favicon.ico"), QByteArray()) << "another path: closed without an answer";
    EXPECT_EQ(sendRaw(port.value(), "POST /callback?code=x&state=S1 HTTP/1.1\r\nContent-Length: 0\r\n\r\n"),
              QByteArray());
    // A callback carrying another state still gets a full 200 page with no-store caching, but it
    // does not end this sign-in's wait.
    const QByteArray foreign = get(port.value(), "/callback?code=stolen&state=OTHER");
    EXPECT_TRUE(foreign.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(foreign.contains("Sign-in was not completed")) << "never \"signed in\" for another state";
    EXPECT_TRUE(foreign.contains("Cache-Control: no-store"));
    // 20 ms gives a wait that wrongly ended a chance to show before result is checked.
    QTest::qWait(20);
    EXPECT_FALSE(result) << "the wait goes on";

    const QByteArray ours = get(port.value(), "/callback?code=4%2F0Ab&state=S1");
    EXPECT_TRUE(ours.contains("You are signed in"));
    // Content-Length is the exact byte size of the success page.
    const QByteArray length = "Content-Length: " + QByteArray::number(LoopbackListener::page(true).size());
    EXPECT_TRUE(ours.contains(length));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 3000));
    ASSERT_TRUE(*result);
    // The returned URL keeps the query. The encoded code "4%2F0Ab" decodes to "4/0Ab".
    EXPECT_EQ(QUrlQuery(result->value()).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded),
              QStringLiteral("4/0Ab"));
    // Once the redirect is accepted, the listener stops listening, so connecting fails.
    EXPECT_EQ(get(port.value(), "/callback?code=again&state=S1"), QByteArray("not connected"))
        << "finished: the port is closed";
}

TEST(LoopbackListener, ErrorsTimeoutsAndStops)
{
    {
        LoopbackListener listener(QStringLiteral("S"));
        const quint16 port = listener.start().value();
        std::optional<Outcome<QUrl, OAuthFailure>> result;
        [](LoopbackListener& l, std::optional<Outcome<QUrl, OAuthFailure>>& out) -> QCoro::Task<void> {
            out = co_await l.callback(30);
        }(listener, result);
        // The error parameter arrives with a matching state, so the wait ends with the URL, while
        // the page shown is the not-completed one.
        const QByteArray page = get(port, "/callback?error=access_denied&code=x&state=S");
        EXPECT_TRUE(page.contains("Sign-in was not completed")) << "an error is never shown as success";
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 3000));
        EXPECT_TRUE(*result) << "the sign-in itself turns it into denied";
    }
    {
        LoopbackListener listener;
        ASSERT_TRUE(listener.start());
        // A 0.05 timeout ends the wait with the timeout failure.
        const auto result = corvel::test::await(listener.callback(0.05));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.failure(), OAuthFailure::timeout());
        // After the listener has finished, a new wait returns cancelled at once instead of waiting
        // 5.
        const auto later = corvel::test::await(listener.callback(5));
        EXPECT_EQ(later.failure(), OAuthFailure::cancelled()) << "a wait after the end ends at once";
    }
    {
        LoopbackListener listener;
        const quint16 port = listener.start().value();
        // Stopping 10 ms in ends the pending wait as cancelled and closes the port straight away.
        QTimer::singleShot(10, &listener, [&] { listener.stop(); });
        const auto result = corvel::test::await(listener.callback(30));
        EXPECT_EQ(result.failure(), OAuthFailure::cancelled());
        EXPECT_EQ(get(port, "/callback?code=late"), QByteArray("not connected")) << "stopped at once";
    }
}

TEST(TokenEndpoint, AnswersBecomeTokensOrFailures)
{
    ScriptedServer server;
    // This client has a secret, so the token requests below carry client_secret.
    GoogleOAuth google(
        [] { return std::optional(OAuthClientConfig{QStringLiteral("cid"), QStringLiteral("shh")}); }, {},
        GoogleOAuth::Endpoints::under(QUrl(server.base())));
    const auto before = std::chrono::system_clock::now();

    // The answer has no expires_in and no refresh_token, and its scope string has two spaces in a
    // row.
    server.queue(200, R"({"access_token":"ya29.n","scope":"openid  email"})");
    auto tokens = corvel::test::await(google.refresh(QStringLiteral("1//old")));
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens.value().refresh, QStringLiteral("1//old")) << "no new one: the old stays";
    // Splitting the scope string skips the empty piece between the two spaces.
    EXPECT_EQ(tokens.value().scopes, (QStringList{QStringLiteral("openid"), QStringLiteral("email")}));
    // With no lifetime given, expiry is about an hour after the request. It is checked from both
    // sides to allow for clock movement during the call.
    EXPECT_GE(tokens.value().expiresAt, before + std::chrono::seconds(3599)) << "an hour when not said";
    EXPECT_LE(tokens.value().expiresAt, std::chrono::system_clock::now() + std::chrono::seconds(3600));
    EXPECT_EQ(server.requests().back().body,
              QByteArray("client_id=cid&client_secret=shh&grant_type=refresh_token&refresh_token=1%2F%2Fold"));
    EXPECT_EQ(server.requests().back().header("content-type"), QByteArray("application/x-www-form-urlencoded"));

    // A lifetime of the wrong kind, or one no clock can hold, reads as not said.
    for (const char* expires : {R"("3600")", "null", "1e300", "-1e300", "18446744073709551615"}) {
        SCOPED_TRACE(expires);
        server.queue(200, QByteArray(R"({"access_token":"ya29.n","expires_in":)") + expires + "}");
        const auto asked = std::chrono::system_clock::now();
        tokens = corvel::test::await(google.refresh(QStringLiteral("1//old")));
        ASSERT_TRUE(tokens);
        EXPECT_GE(tokens.value().expiresAt, asked + std::chrono::seconds(3599));
        EXPECT_LE(tokens.value().expiresAt, std::chrono::system_clock::now() + std::chrono::seconds(3600));
    }

    struct Row {
        const char* name;
        int status;
        QByteArray body;
        OAuthFailure failure;
    };
    // invalid_grant maps to revoked. Any other error code is shown in parentheses, and an answer
    // with no error code shows the HTTP status, even a 200 that carries no access token.
    const Row rows[] = {
        {"invalid_grant", 400, R"({"error":"invalid_grant"})", OAuthFailure::revoked()},
        {"another error", 401, R"({"error":"invalid_client"})",
         OAuthFailure::failed(QStringLiteral("Google did not complete the sign-in (invalid_client)."))},
        {"an empty 503", 503, "", OAuthFailure::failed(QStringLiteral("Google did not complete the sign-in (503)."))},
        {"200 without a token", 200, R"({"token_type":"Bearer"})",
         OAuthFailure::failed(QStringLiteral("Google did not complete the sign-in (200)."))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.queue(row.status, row.body);
        tokens = corvel::test::await(google.refresh(QStringLiteral("1//old")));
        ASSERT_FALSE(tokens);
        EXPECT_EQ(tokens.failure(), row.failure);
    }

    GoogleOAuth nowhere([] { return std::optional(OAuthClientConfig{QStringLiteral("cid"), std::nullopt}); }, {},
                        GoogleOAuth::Endpoints::under(QUrl(QStringLiteral("http://127.0.0.1:1"))));
    EXPECT_EQ(corvel::test::await(nowhere.refresh(QStringLiteral("r"))).failure(), OAuthFailure::offline());
    // When the config source returns nothing, refresh and signIn both fail as not configured.
    GoogleOAuth unconfigured([] { return std::optional<OAuthClientConfig>(); }, {},
                             GoogleOAuth::Endpoints::under(QUrl(server.base())));
    EXPECT_EQ(corvel::test::await(unconfigured.refresh(QStringLiteral("r"))).failure(), OAuthFailure::notConfigured());
    EXPECT_EQ(corvel::test::await(unconfigured.signIn({})).failure(), OAuthFailure::notConfigured());
}

TEST(UserInformation, ProfileAndAddress)
{
    ScriptedServer server;
    // Fetching profile and email needs no client config, so the config source can return nothing.
    GoogleOAuth google([] { return std::optional<OAuthClientConfig>(); }, {},
                       GoogleOAuth::Endpoints::under(QUrl(server.base())));
    server.queue(200, R"({"sub":"7","email":"a@x","given_name":"Ada","picture":"https://p/1"})");
    const std::optional<AccountUser> user = corvel::test::await(google.profile(QStringLiteral("ya29")));
    ASSERT_TRUE(user);
    EXPECT_EQ(*user, (AccountUser{QStringLiteral("7"), QStringLiteral("a@x"), QStringLiteral("Ada"),
                                  QStringLiteral("https://p/1")}));
    EXPECT_EQ(server.requests().back().target, QByteArray("/v1/userinfo"));
    // The access token is sent as a Bearer Authorization header to the userinfo path.
    EXPECT_EQ(server.requests().back().header("authorization"), QByteArray("Bearer ya29"));

    // A profile without an email is rejected as a whole.
    server.queue(200, R"({"sub":"7","name":"No Address"})");
    EXPECT_EQ(corvel::test::await(google.profile(QStringLiteral("t"))), std::nullopt);
    // A 401 gives nullopt even though the body holds an email.
    server.queue(401, R"({"sub":"7","email":"a@x"})");
    EXPECT_EQ(corvel::test::await(google.email(QStringLiteral("t"))), std::nullopt);
    server.queue(200, R"({"email":"only@x"})");
    // email() needs only the email field.
    EXPECT_EQ(corvel::test::await(google.email(QStringLiteral("t"))), QStringLiteral("only@x"));

    // revoke() returns without a result, so the test polls until the last request the server saw
    // targets /revoke.
    google.revoke(QStringLiteral("1//r"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().back().target == "/revoke"; }, 3000));
    EXPECT_EQ(server.requests().back().body, QByteArray("token=1%2F%2Fr"));
}
