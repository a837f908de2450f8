// The integrations state with its real store (temporary files), runner and
// Google client, all talking to one scripted service on 127.0.0.1 that plays
// Google's token, user-information and revocation endpoints and the
// services' APIs. The "browser" follows the consent page's redirect itself.
#include "Modules/Features.h"
#include "Modules/Integrations/IntegrationsState.h"
#include "Platform/DemoCaptureDevices.h"

#include "AwaitTask.h"
#include "ManualDelays.h"
#include "ScriptedServer.h"
#include "TempDir.h"

#include <CorvelCore/AtomicFile.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using corvel::test::ScriptedServer;
using namespace std::chrono;

namespace {

// Catalog for the state tests: gmail and google-calendar both list "scope.shared", so the sign-in
// scope can be checked for duplicates, and gmail's "scope.send" is a write scope that a read
// connection must leave out. "google-soon" is marked soon and has no routed host, and GitHub uses
// token auth, so a Google sign-in connects neither of them.
const char* stateCatalogText = R"({"version": 1, "apps": [
  {"id": "gmail", "name": "Gmail", "group": "Google", "hosts": ["gmail.googleapis.com"],
   "auth": [{"type": "google", "scopeRead": ["scope.shared", "scope.mail"], "scopeWrite": ["scope.send"]}],
   "actions": [{"id": "labels.list", "title": "L", "behavior": "read", "method": "GET", "path": "/gmail/v1/users/me/labels"}]},
  {"id": "google-calendar", "name": "Google Calendar", "group": "Google", "hosts": ["www.googleapis.com"],
   "auth": [{"type": "google", "scopeRead": ["scope.calendar", "scope.shared"]}],
   "actions": [{"id": "calendars.list", "title": "C", "behavior": "read", "method": "GET", "path": "/calendar/v3/users/me/calendarList"}]},
  {"id": "google-soon", "name": "Soon", "group": "Google", "hosts": ["soon.googleapis.com"], "soon": true,
   "auth": [{"type": "google", "scopeRead": ["scope.soon"]}], "actions": []},
  {"id": "github", "name": "GitHub", "group": "Developer", "hosts": ["api.github.com"], "auth": [{"type": "token"}],
   "actions": [{"id": "notifications.list", "title": "N", "behavior": "read", "method": "GET", "path": "/notifications"}]}
]})";

// Parsed once, on the first call, and kept for the process, so every state built by make() holds
// the address of the same catalog in setup.catalog.
const ConnectionCatalog& stateCatalog()
{
    static const ConnectionCatalog c(ConnectionCatalog::parse(stateCatalogText));
    return c;
}

// Reads one field from a URL-encoded form body and fully decodes it. For example,
// "grant_type=refresh_token&refresh_token=1%2F%2Fgrant" gives "1//grant" for "refresh_token". A
// field that is absent comes back as an empty string.
QString formValue(const QByteArray& body, const char* name)
{
    return QUrlQuery(QString::fromUtf8(body)).queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

// The fields below are settings that a test changes before it acts. answer() reads them at the
// moment each request arrives, so changing tokenAnswer partway through a test changes the next
// token exchange.
class Integrations : public ::testing::Test {
protected:
    corvel::test::TempDir dir;
    ScriptedServer server;
    // Lets a test move the remove-confirmation window forward with advance() instead of waiting in
    // real time.
    corvel::test::ManualDelays delays;
    QNetworkAccessManager browser;
    // A fixed clock passed in through setup.now. Expiry and lastUsedAt are judged against it, not
    // against the wall clock, and tests move it by adding to now.
    system_clock::time_point now = system_clock::time_point(seconds(1'750'000'000));
    // Read each time the store asks for its key, so setting it to false makes later loads and
    // saves fail without rebuilding the store.
    bool keyAvailable = true;
    // Counts consent pages opened; lastScope keeps the scope of the most recent one.
    int opened = 0;
    bool follow = true; // the "browser" comes back from the consent page
    QString lastScope;
    // Every onChange call as (app id, added), in the order they arrive.
    QList<std::pair<QString, bool>> changes;
    // What the fake Google answers.
    QByteArray tokenAnswer = R"({"access_token":"ya29.first","expires_in":3600,"refresh_token":"1//grant","scope":"a b"})";
    // Carries no refresh_token, so a refresh must keep the grant already stored.
    QByteArray refreshAnswer = R"({"access_token":"ya29.renewed","expires_in":3600})";
    QByteArray userAnswer = R"({"sub":"42","email":"ada@example.com"})";
    // Set it to something other than 200 to make the user-information lookup fail.
    int userStatus = 200;
    std::unique_ptr<IntegrationsState> state;

    void SetUp() override
    {
        // Every request goes through answer(), so it sees the fixture's current fields.
        server.handler = [this](const ScriptedServer::Request& r) { return answer(r); };
        make();
    }

    // Builds a new state over the same store file, so calling it again reopens whatever an earlier
    // store or writer saved, under the current keyAvailable.
    void make()
    {
        IntegrationsState::Setup setup;
        // Returns the same fixed key whenever it is available, so a second store can open what the
        // first one sealed. While keyAvailable is false it returns nothing.
        setup.store = std::make_unique<ConnectionStore>(dir / "connections.v1", [this] {
            SecretVault::SymmetricKey key;
            key.fill(9);
            return keyAvailable ? std::optional(key) : std::nullopt;
        });
        ConnectionRunner::Routes routes;
        // Only these three hosts are routed to the scripted server; google-soon's host has no
        // route.
        for (const char* host : {"gmail.googleapis.com", "www.googleapis.com", "api.github.com"})
            routes.insert(QLatin1String(host), QUrl(server.base()));
        setup.runner = std::make_unique<ConnectionRunner>(routes);
        // The consent opener is visit(), which plays the browser. Endpoints::under points the
        // token, user-information and revocation endpoints at the scripted server.
        setup.google = std::make_unique<GoogleOAuth>(
            [] { return std::optional(OAuthClientConfig{QStringLiteral("client-1"), std::nullopt}); },
            [this](const QUrl& consent) { visit(consent); }, GoogleOAuth::Endpoints::under(QUrl(server.base())));
        setup.google->timeout = 10;
        setup.catalog = &stateCatalog();
        setup.now = [this] { return now; };
        setup.delays = &delays;
        setup.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        state = std::make_unique<IntegrationsState>(std::move(setup));
        // Set after construction, so changes records only what happens from here on.
        state->onChange = [this](const QString& app, bool added) { changes.append({app, added}); };
    }

    // The user approves at once: the browser lands on the app's redirect.
    void visit(const QUrl& consent)
    {
        // Counts and records the consent page even when the browser does not follow it, so a
        // sign-in left waiting still shows as opened.
        ++opened;
        const QUrlQuery query(consent);
        lastScope = query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded);
        // With follow false the sign-in is left waiting; ANewSignInEndsTheOneStillWaiting relies
        // on this.
        if (!follow)
            return;
        // Returns to the redirect_uri the client asked for, echoing its state value
        // percent-encoded, so the client can match the answer to its own request.
        QUrl back(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        back.setQuery(QStringLiteral("code=c0de&state=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(query.queryItemValue(QStringLiteral("state")))));
        QNetworkReply* reply = browser.get(QNetworkRequest(back));
        // The reply's content is never read; it is only released once it finishes.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }

    ScriptedServer::Reply answer(const ScriptedServer::Request& r)
    {
        // Drops any query, so routing goes by path alone.
        const QByteArray path = r.target.split('?').first();
        // One endpoint serves both grants: a form with grant_type=refresh_token gets
        // refreshAnswer, and any other form gets tokenAnswer.
        if (path == "/token")
            return {200, formValue(r.body, "grant_type") == QLatin1String("refresh_token") ? refreshAnswer : tokenAnswer};
        if (path == "/revoke")
            return {200, "{}"};
        if (path == "/v1/userinfo")
            return {userStatus, userAnswer};
        if (path == "/gmail/v1/users/me/labels")
            return {200, R"({"labels":[{"id":"INBOX"},{"id":"SENT"},{"id":"X"}]})"};
        if (path == "/calendar/v3/users/me/calendarList")
            return {200, R"({"items":[{"id":"primary"}]})"};
        // "/user" is where a pasted token is checked and "/notifications" is GitHub's live
        // summary. Both accept only the good bearer token; any other token gets 401, which is how
        // the wrong and bad tokens are refused.
        if (path == "/notifications" || path == "/user") {
            const bool good = r.header("authorization") == "Bearer ghp_good";
            if (!good)
                return {401, R"({"message":"Bad credentials"})"};
            return {200, path == "/user" ? QByteArray(R"({"login":"octo"})") : QByteArray("[{},{}]")};
        }
        return {404, "{}"};
    }

    // Counts the recorded requests whose path, with the query removed, equals path.
    int requestsTo(const QByteArray& path) const
    {
        return int(std::count_if(server.requests().begin(), server.requests().end(),
                                 [&](const ScriptedServer::Request& r) { return r.target.split('?').first() == path; }));
    }
    // Waits up to 5 s for every in-flight live refresh to finish, because connecting starts
    // summary fetches that return later.
    bool idle()
    {
        return QTest::qWaitFor([&] { return state->refreshing().isEmpty(); }, 5000);
    }
    // A stored Google connection whose token is "ya29.old", so a refresh shows up as a changed
    // token. expires sets its freshness, and refresh defaults to the grant that tokenAnswer hands
    // out.
    Connection google(const char* id, const char* app, std::optional<system_clock::time_point> expires,
                      const char* refresh = "1//grant")
    {
        Connection c;
        c.id = QLatin1String(id);
        c.app = QLatin1String(app);
        c.alias = QStringLiteral("ada@example.com");
        c.auth = QStringLiteral("google");
        c.token = QStringLiteral("ya29.old");
        c.account = c.alias;
        c.createdAt = now;
        c.refreshToken = QLatin1String(refresh);
        c.expiresAt = expires;
        return c;
    }
};

} // namespace

TEST_F(Integrations, OneGoogleSignInConnectsSeveralApps)
{
    // Five ids: a duplicate gmail, an app marked soon and a token app, which are to be collapsed
    // or skipped.
    const std::optional<QString> message = corvel::test::await(state->connectGoogleApps(
        {QStringLiteral("gmail"), QStringLiteral("google-calendar"), QStringLiteral("google-soon"),
         QStringLiteral("github"), QStringLiteral("gmail")}));
    EXPECT_EQ(message, std::nullopt);
    // A single consent page covers both apps that can be connected.
    EXPECT_EQ(opened, 1);
    // From gmail's read scopes (shared, mail) and calendar's (calendar, shared), the shared one
    // appears once. The three are given sorted, after openid, email and profile, and the write
    // scope "scope.send" is not there.
    EXPECT_EQ(lastScope, QStringLiteral("openid email profile scope.calendar scope.mail scope.shared"))
        << "read scopes only, each once, in order";
    EXPECT_EQ(state->signingIn(), std::nullopt);

    const QList<Connection> list = state->store().connections();
    ASSERT_EQ(list.size(), 2);
    for (const Connection& c : list) {
        SCOPED_TRACE(c.app.toStdString());
        EXPECT_EQ(c.auth, QStringLiteral("google"));
        EXPECT_EQ(c.alias, QStringLiteral("ada@example.com"));
        EXPECT_EQ(c.token, QStringLiteral("ya29.first"));
        EXPECT_EQ(c.refreshToken, QStringLiteral("1//grant"));
        EXPECT_EQ(c.access, QStringLiteral("read"));
        // The stored scopes are the token answer's "scope" value "a b" split on spaces, not the
        // scopes that were asked for.
        EXPECT_EQ(c.scopes, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }
    // One added change per new connection, in the order the apps were asked for.
    EXPECT_EQ(changes, (QList<std::pair<QString, bool>>{{QStringLiteral("gmail"), true},
                                                          {QStringLiteral("google-calendar"), true}}));
    ASSERT_TRUE(idle());
    // The fake labels answer has three items, which gives "3 labels". The calendar list has one
    // item, which gives the singular "1 calendar". This assumes the store lists connections in the
    // order they were made.
    EXPECT_EQ(state->live().value(list[0].id), QStringLiteral("3 labels"));
    EXPECT_EQ(state->live().value(list[1].id), QStringLiteral("1 calendar"));

    // Everything asked for is connected: no second browser.
    EXPECT_EQ(corvel::test::await(state->connectGoogleApps({QStringLiteral("gmail"), QStringLiteral("google-soon")})),
              std::nullopt);
    EXPECT_EQ(opened, 1);
}

TEST_F(Integrations, AnUnknownAddressNamesTheAppInstead)
{
    // The user-information lookup fails, yet the sign-in still succeeds.
    userStatus = 500;
    EXPECT_EQ(corvel::test::await(state->connectGoogleApps({QStringLiteral("gmail")})), std::nullopt);
    ASSERT_EQ(state->store().connections().size(), 1);
    EXPECT_EQ(state->store().connections().front().account, QString());
    // With no e-mail address to show, the alias falls back to the app's catalog name.
    EXPECT_EQ(state->store().connections().front().alias, QStringLiteral("Gmail"));
}

TEST_F(Integrations, ANewSignInEndsTheOneStillWaiting)
{
    // The first sign-in opens its consent page, but nobody comes back from it.
    follow = false;
    std::optional<std::optional<QString>> first;
    // A coroutine started without being awaited: it runs until connectGoogleApps suspends, and it
    // fills out later, when it resumes. The outer optional tells whether it has finished at all.
    [](IntegrationsState& s, QStringList apps, std::optional<std::optional<QString>>& out) -> QCoro::Task<void> {
        out = co_await s.connectGoogleApps(std::move(apps));
    }(*state, {QStringLiteral("gmail")}, first);
    // The consent page opens before connectGoogleApps first suspends.
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(state->signingIn(), QStringLiteral("google"));
    follow = true;
    // The second sign-in is followed through, and starting it ends the one that was waiting.
    EXPECT_EQ(corvel::test::await(state->connectGoogleApps({QStringLiteral("google-calendar")})), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 5000));
    EXPECT_EQ(*first, QStringLiteral("Sign-in was cancelled."));
    ASSERT_EQ(state->store().connections().size(), 1);
    // Only the app from the second sign-in is stored.
    EXPECT_EQ(state->store().connections().front().app, QStringLiteral("google-calendar"));
    EXPECT_EQ(state->signingIn(), std::nullopt);
}

TEST_F(Integrations, TokensAreRefreshedOnlyNearTheirEnd)
{
    struct Row {
        const char* name;
        std::optional<system_clock::time_point> expires;
        bool refreshed;
    };
    // The rule the table pins down: refresh when no expiry is known or when less than 60 s remain.
    // Exactly 60 s left still counts as fresh.
    const Row rows[] = {
        {"no expiry known", std::nullopt, true},
        {"59 seconds left", now + seconds(59), true},
        {"exactly 60 seconds left", now + seconds(60), false},
        {"61 seconds left", now + seconds(61), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the recorded requests so that requestsTo counts only this row.
        server.clear();
        // persist replaces the whole list, so each row starts again from one connection holding
        // the old token.
        ASSERT_TRUE(state->store().persist({google("g", "gmail", row.expires)}));
        const auto fresh = corvel::test::await(state->freshConnection(state->store().connections().front()));
        ASSERT_TRUE(fresh);
        EXPECT_EQ(requestsTo("/token"), row.refreshed ? 1 : 0);
        EXPECT_EQ(fresh.value().token, row.refreshed ? QStringLiteral("ya29.renewed") : QStringLiteral("ya29.old"));
        if (row.refreshed) {
            EXPECT_EQ(fresh.value().refreshToken, QStringLiteral("1//grant")) << "no new one: the old stays";
            EXPECT_EQ(state->store().connections().front().token, QStringLiteral("ya29.renewed"));
            // The refresh sent the stored refresh token in its form.
            EXPECT_EQ(formValue(server.requests().back().body, "refresh_token"), QStringLiteral("1//grant"));
        }
    }
    // A token connection with no expiry, which would be refreshed if it were a Google connection.
    Connection token = google("t", "github", std::nullopt);
    token.auth = QStringLiteral("token");
    server.clear();
    EXPECT_TRUE(corvel::test::await(state->freshConnection(token)));
    EXPECT_EQ(requestsTo("/token"), 0) << "only Google connections are refreshed";
}

// Tokens refreshed while the store cannot save them are still used, and kept
// for the next request instead of refreshing again.
TEST_F(Integrations, RefreshedTokensThatCannotBeSavedAreKept)
{
    // Expired 5 s ago, so the first get must refresh it. After that the key goes away, and the
    // refreshed token cannot be saved.
    ASSERT_TRUE(state->store().persist({google("g", "gmail", now - seconds(5))}));
    keyAvailable = false;
    const auto first = corvel::test::await(state->get(QStringLiteral("g"), QStringLiteral("/gmail/v1/users/me/labels"), {}, {}));
    ASSERT_TRUE(first);
    // The request was still sent with the refreshed token, even though saving it failed.
    EXPECT_EQ(server.requests().back().header("authorization"), QByteArray("Bearer ya29.renewed"));
    EXPECT_EQ(state->store().connections().front().token, QStringLiteral("ya29.old")) << "nothing could be saved";
    const auto second = corvel::test::await(state->get(QStringLiteral("g"), QStringLiteral("/gmail/v1/users/me/labels"), {}, {}));
    ASSERT_TRUE(second);
    // The second get reused the refreshed token it kept in memory, rather than calling the token
    // endpoint a second time.
    EXPECT_EQ(requestsTo("/token"), 1);
    EXPECT_EQ(server.requests().back().header("authorization"), QByteArray("Bearer ya29.renewed"));
}

TEST_F(Integrations, ARevokedGrantOrARefusedTokenAsksForReconnecting)
{
    // The token endpoint now refuses every refresh.
    refreshAnswer = R"({"error":"invalid_grant"})";
    ASSERT_TRUE(state->store().persist({google("g", "gmail", std::nullopt)}));
    const auto got = corvel::test::await(state->get(QStringLiteral("g"), QStringLiteral("/x"), {}, {}));
    // get refreshes before sending, because this connection's expiry is unknown, and the refused
    // grant makes it fail as rejected.
    ASSERT_FALSE(got);
    EXPECT_EQ(got.failure(), RunFailure::rejected());
    EXPECT_FALSE(state->store().connections().front().needsReconnect) << "get only reports it";
    // Unlike get, a live refresh records a refusal on the stored connection.
    corvel::test::await(state->refresh(QStringLiteral("g")));
    EXPECT_TRUE(state->store().connections().front().needsReconnect);

    // A token connection refused with 401, then accepted again.
    Connection github = google("h", "github", std::nullopt);
    github.auth = QStringLiteral("token");
    github.token = QStringLiteral("ghp_bad");
    github.refreshToken.reset();
    ASSERT_TRUE(state->store().persist({github}));
    // The bad token gets 401 from "/notifications", which marks the connection.
    corvel::test::await(state->refresh(QStringLiteral("h")));
    EXPECT_TRUE(state->store().connections().front().needsReconnect);
    github.token = QStringLiteral("ghp_good");
    // Saves the good token while the reconnect mark is still set, so the next refresh must clear
    // the mark.
    github.needsReconnect = true;
    ASSERT_TRUE(state->store().persist({github}));
    // Moves the clock an hour past createdAt, so lastUsedAt can only match if the refresh updated
    // it.
    now += hours(1);
    corvel::test::await(state->refresh(QStringLiteral("h")));
    EXPECT_FALSE(state->store().connections().front().needsReconnect);
    EXPECT_EQ(state->store().connections().front().lastUsedAt, now);
    // The fake answers "[{},{}]", which gives two notifications.
    EXPECT_EQ(state->live().value(QStringLiteral("h")), QStringLiteral("2 unread notifications"));

    server.clear();
    // An id that is not in the store fails as a bad request, and nothing is sent.
    const auto unknown = corvel::test::await(state->get(QStringLiteral("nobody"), QStringLiteral("/x"), {}, {}));
    EXPECT_EQ(unknown.failure(), RunFailure::badRequest());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Integrations, ConnectingWithAPastedToken)
{
    // Input is checked before anything goes out: a token that is only whitespace, then a token
    // with an inner line break.
    EXPECT_EQ(corvel::test::await(state->connectToken(QStringLiteral("github"), QStringLiteral("  \n "))),
              QStringLiteral("Paste a token first."));
    EXPECT_EQ(corvel::test::await(state->connectToken(QStringLiteral("github"), QStringLiteral("ghp_a\nb"))),
              QStringLiteral("A token is one line. Paste it again."));
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing is sent for those";
    // gmail offers only Google auth, so it refuses a token before any request.
    EXPECT_EQ(corvel::test::await(state->connectToken(QStringLiteral("gmail"), QStringLiteral("x"))),
              QStringLiteral("This service can't be connected with a token."));

    // The wrong token gets 401 from "/user", the message uses the app's name, and nothing is
    // stored.
    EXPECT_EQ(corvel::test::await(state->connectToken(QStringLiteral("github"), QStringLiteral("ghp_wrong"))),
              QStringLiteral("GitHub did not accept this token."));
    EXPECT_TRUE(state->store().connections().isEmpty());

    // Surrounding spaces are trimmed; the stored token is checked below to be exactly the token
    // without them.
    EXPECT_EQ(corvel::test::await(state->connectToken(QStringLiteral("github"), QStringLiteral(" ghp_good "))),
              std::nullopt);
    ASSERT_EQ(state->store().connections().size(), 1);
    const Connection c = state->store().connections().front();
    // The "/user" login, prefixed with "@", serves as both alias and account.
    EXPECT_EQ(c.alias, QStringLiteral("@octo"));
    EXPECT_EQ(c.account, QStringLiteral("@octo"));
    EXPECT_EQ(c.token, QStringLiteral("ghp_good"));
    EXPECT_EQ(c.auth, QStringLiteral("token"));
    EXPECT_EQ(state->phase(), IntegrationsState::Phase::idle);
    ASSERT_TRUE(idle());
    EXPECT_EQ(state->live().value(c.id), QStringLiteral("2 unread notifications"));
}

TEST_F(Integrations, RemovingRevokesAGrantOnlyWithItsLastConnection)
{
    // "a" and "b" share one grant, while "c" has a grant of its own.
    ASSERT_TRUE(state->store().persist({google("a", "gmail", now + hours(1)),
                                        google("b", "google-calendar", now + hours(1)),
                                        google("c", "gmail", now + hours(1), "1//other")}));
    // The first tap only arms the removal, and confirmRemove reports which id is armed.
    state->tapRemove(QStringLiteral("a"));
    EXPECT_EQ(state->confirmRemove(), QStringLiteral("a"));
    EXPECT_EQ(state->store().connections().size(), 3) << "armed, not removed";
    // Tapping a different id moves the arming to that id.
    state->tapRemove(QStringLiteral("b"));
    EXPECT_EQ(state->confirmRemove(), QStringLiteral("b")) << "another id re-arms";
    // 2.9 s is still inside the window, so the second tap removes "b". Its grant is not revoked,
    // because "a" still holds it.
    delays.advance(2.9);
    state->tapRemove(QStringLiteral("b"));
    EXPECT_EQ(state->confirmRemove(), std::nullopt);
    EXPECT_EQ(state->store().connections().size(), 2) << "two taps within 3 seconds";
    EXPECT_EQ(changes.back(), std::pair(QStringLiteral("google-calendar"), false));

    // Arms "a" again, then lets more than 3 s pass.
    state->tapRemove(QStringLiteral("a"));
    delays.advance(3.1);
    EXPECT_EQ(state->confirmRemove(), std::nullopt) << "the arming lapses";

    // disconnect removes a connection at once. "a" is now the last holder of the shared grant, so
    // that grant is revoked; "c" revokes its own.
    state->disconnect(QStringLiteral("a")); // the last of its grant now
    state->disconnect(QStringLiteral("c"));
    // Revocations run in the background: wait for two, then a little longer, so that a third one
    // sent by mistake would be counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo("/revoke") >= 2; }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(requestsTo("/revoke"), 2);
    QStringList revoked;
    for (const ScriptedServer::Request& r : server.requests()) {
        if (r.target == "/revoke")
            revoked.append(formValue(r.body, "token"));
    }
    // Sorted because the two background revocations may arrive in either order.
    revoked.sort();
    EXPECT_EQ(revoked, (QStringList{QStringLiteral("1//grant"), QStringLiteral("1//other")}))
        << "\"b\"'s grant went with \"a\", its last sharer";
    EXPECT_TRUE(state->store().connections().isEmpty());
}

TEST_F(Integrations, ALockedStoreChangesNothing)
{
    // The state made below cannot get the key, although the file it opens was sealed with a key.
    keyAvailable = false;
    {
        // A separate store that does have the key writes one connection, then closes at the end of
        // the scope.
        ConnectionStore writer(dir / "connections.v1", [] {
            SecretVault::SymmetricKey key;
            key.fill(9);
            return std::optional(key);
        });
        ASSERT_TRUE(writer.persist({google("g", "gmail", std::nullopt)}));
    }
    // Reopens the file without a key, so the store reports itself damaged.
    make();
    ASSERT_TRUE(state->store().damaged());
    // Refused with the damaged-store message before any browser opens.
    EXPECT_EQ(corvel::test::await(state->connectGoogleApps({QStringLiteral("gmail")})),
              IntegrationsState::damagedStoreSentence());
    EXPECT_EQ(opened, 0) << "before any sign-in";
    EXPECT_EQ(corvel::test::await(state->connectToken(QStringLiteral("github"), QStringLiteral("ghp_good"))),
              IntegrationsState::damagedStoreSentence());
    // Marking a connection changes nothing; the store is still damaged afterwards.
    state->markNeedsReconnect(QStringLiteral("g"));
    EXPECT_TRUE(state->store().damaged());
}

// Another program's file put in the place of the one written: the connect
// whose save is refused says so, and from then on no sign-in or token check
// starts for a connection that could not be kept.
TEST_F(Integrations, AStoreHeldForAFileInItsPlaceStartsNoSignIn)
{
    ASSERT_TRUE(state->store().persist({google("g", "gmail", now + hours(1))}));
    // Writes the file to disk, so the store has read or written a version it can later compare
    // against.
    state->store().flush();
    const auto file = dir / "connections.v1";
    // Replaces the file's contents from outside the store.
    ASSERT_FALSE(corvel::AtomicFile::write(file, "another program's bytes", 0600));
    // The save that follows finds the file changed since it was read, reports the save failure,
    // and records the reason in held().
    EXPECT_EQ(corvel::test::await(state->connectToken(QStringLiteral("github"), QStringLiteral("ghp_good"))),
              IntegrationsState::saveFailedSentence());
    ASSERT_EQ(state->store().held(), corvel::FileError::changedSinceRead);

    // From now on both kinds of connect stop before any browser or request, as the checks below
    // show.
    server.clear();
    EXPECT_EQ(corvel::test::await(state->connectGoogleApps({QStringLiteral("google-calendar")})),
              IntegrationsState::saveFailedSentence());
    EXPECT_EQ(opened, 0) << "no sign-in for an account that could not be kept";
    EXPECT_EQ(corvel::test::await(state->connectToken(QStringLiteral("github"), QStringLiteral("ghp_good"))),
              IntegrationsState::saveFailedSentence());
    EXPECT_TRUE(server.requests().isEmpty()) << "no token check either";
    std::string bytes;
    // The other program's bytes are still on disk; the store did not overwrite them.
    EXPECT_FALSE(corvel::AtomicFile::read(file, bytes));
    EXPECT_EQ(bytes, "another program's bytes");
}

// The app's own integrations, as the composition makes them: the shipped
// catalog, the sealed store beside the support folder, GitHub's host routed
// to the scripted service. A pasted token becomes a connection with its
// summary line, and survives a restart.
TEST(AppIntegrations, APastedTokenConnectsWithItsSummary)
{
    corvel::test::TempDir dir;
    ScriptedServer github;
    // Answers only the one live token: "/user" gives the login and "/notifications" gives three
    // items.
    github.handler = [](const ScriptedServer::Request& r) -> ScriptedServer::Reply {
        if (r.header("authorization") != "Bearer ghp_live")
            return {401, R"({"message":"Bad credentials"})"};
        if (r.target == "/user")
            return {200, R"({"login":"octo"})"};
        if (r.target == "/notifications")
            return {200, R"([{"id":"1"},{"id":"2"},{"id":"3"}])"};
        return {404, "{}"};
    };
    // Routes GitHub's host to the loopback server for as long as this scope lasts.
    corvel::test::ScopedEnv route("QUELBY_SERVICE_HOSTS", "api.github.com=" + github.base().toStdString());
    DemoCaptureDevices devices;
    Features::Environment environment{devices, dir / "support"};
    // The connections file sits in a folder of its own, apart from the support folder.
    environment.connectionsFile = dir / "Quelby" / "connections.v1";
    {
        Features features(environment);
        // The integrations do not exist until configureIntegrations() is called.
        EXPECT_EQ(features.integrations(), nullptr) << "made only when the app asks for them";
        IntegrationsState& integrations = features.configureIntegrations();
        EXPECT_EQ(features.integrations(), &integrations);
        // Returns without waiting; the loop below waits for the live summary and prints any notice
        // if it times out.
        integrations.connectWithToken(QStringLiteral("github"), QStringLiteral("ghp_live"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !integrations.live().isEmpty(); }, 10000))
            << integrations.notice().value_or(QString()).toStdString();
        EXPECT_EQ(integrations.notice(), std::nullopt);
        const Connection c = integrations.store().connections().front();
        EXPECT_EQ(c.alias, QStringLiteral("@octo"));
        EXPECT_EQ(integrations.live().value(c.id), QStringLiteral("3 unread notifications"));
    }
    // A second composition over the same files finds the connection and its token again.
    Features again(environment);
    ASSERT_EQ(again.configureIntegrations().store().connections().size(), 1);
    EXPECT_EQ(again.integrations()->store().connections().front().token, QStringLiteral("ghp_live"));
}

// Reconnecting keeps the old connection until the new sign-in has worked: a
// refused sign-in leaves the user as connected as before.
TEST_F(Integrations, AReconnectReplacesTheOldConnectionOnlyOnceTheNewOneIsIn)
{
    Connection old = google("old", "gmail", std::nullopt, "1//old");
    // The connection being replaced is marked as needing reconnect and holds its own grant.
    old.needsReconnect = true;
    ASSERT_TRUE(state->store().persist({old}));

    // The user says no in the browser.
    tokenAnswer = R"({"error":"access_denied"})";
    const std::optional<QString> refused = corvel::test::await(state->reconnectGoogleApp(QStringLiteral("old")));
    EXPECT_TRUE(refused.has_value());
    ASSERT_EQ(state->store().connections().size(), 1);
    EXPECT_EQ(state->store().connections().front().id, QStringLiteral("old"));
    EXPECT_EQ(requestsTo("/revoke"), 0) << "the old grant is left alone";

    // Restores the successful exchange answer for the second attempt.
    tokenAnswer = R"({"access_token":"ya29.first","expires_in":3600,"refresh_token":"1//grant","scope":"a b"})";
    EXPECT_EQ(corvel::test::await(state->reconnectGoogleApp(QStringLiteral("old"))), std::nullopt);
    const QList<Connection> list = state->store().connections();
    ASSERT_EQ(list.size(), 1);
    // The replacement has a new id; the old connection is gone, and its mark has not been carried
    // over.
    EXPECT_NE(list.front().id, QStringLiteral("old"));
    EXPECT_EQ(list.front().app, QStringLiteral("gmail"));
    EXPECT_FALSE(list.front().needsReconnect);
    EXPECT_EQ(list.front().refreshToken, QStringLiteral("1//grant"));
    // The old grant is revoked in the background, only after the new connection is in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return requestsTo("/revoke") == 1; }, 5000)) << "the old grant is revoked";

    // An unknown connection asks for nothing.
    EXPECT_EQ(corvel::test::await(state->reconnectGoogleApp(QStringLiteral("nobody"))), std::nullopt);
    // One consent page for each of the two earlier attempts; the unknown id opened none.
    EXPECT_EQ(opened, 2);
}
