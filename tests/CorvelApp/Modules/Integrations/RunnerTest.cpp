// The connection runner against a scripted service on 127.0.0.1: how each
// request is built, what goes out and what comes back, the token checks and
// the account labels, and the live summary lines.
#include "Modules/Integrations/ConnectionLive.h"
#include "Modules/Integrations/ConnectionRunner.h"

#include "AwaitTask.h"
#include "ScriptedServer.h"

#include <QTest>

#include <gtest/gtest.h>

using corvel::test::ScriptedServer;

namespace {

// GitHub's catalog headers include an Accept and a User-Agent that the runner replaces. Its
// actions put parameters in the path, the query, the body and a header. Anthropic sends the token
// in its own header with no prefix. Toolbox has no probe, and its first read action needs a
// parameter. Capitals writes its host in capitals.
const char* runnerCatalogText = R"({"version": 1, "apps": [
  {"id": "github", "name": "GitHub", "group": "D", "hosts": ["api.github.com"],
   "headers": {"Accept": "text/html", "User-Agent": "other", "X-GitHub-Api-Version": "2022-11-28"},
   "auth": [{"type": "token"}],
   "actions": [
     {"id": "notifications.list", "title": "N", "behavior": "read", "method": "GET", "path": "/notifications"},
     {"id": "issue", "title": "I", "behavior": "read", "method": "GET", "path": "/repos/{owner}/{repo}/issues",
      "params": {"owner": {"in": "path", "required": true}, "repo": {"in": "path"},
                 "state": {"in": "query"}, "labels": {"in": "query"}}},
     {"id": "create", "title": "C", "behavior": "write", "method": "POST", "path": "/repos/x/issues",
      "params": {"title": {"in": "body"}, "draft": {"in": "body"}, "count": {"in": "body"}, "ignored": {"in": "header"}}}]},
  {"id": "hubspot", "name": "HubSpot", "group": "B", "hosts": ["api.hubapi.com"], "auth": [{"type": "token"}], "actions": []},
  {"id": "anthropic", "name": "Anthropic", "group": "AI", "hosts": ["api.anthropic.com"],
   "auth": [{"type": "token", "header": "x-api-key", "prefix": ""}], "actions": []},
  {"id": "linear", "name": "Linear", "group": "P", "hosts": ["api.linear.app"], "auth": [{"type": "token"}], "actions": []},
  {"id": "slack", "name": "Slack", "group": "C", "hosts": ["slack.com"], "auth": [{"type": "token"}], "actions": []},
  {"id": "toolbox", "name": "Toolbox", "group": "O", "hosts": ["api.toolbox.test"], "auth": [{"type": "token"}],
   "actions": [
     {"id": "write", "title": "W", "behavior": "write", "method": "POST", "path": "/w"},
     {"id": "one", "title": "1", "behavior": "read", "method": "GET", "path": "/one/{id}",
      "params": {"id": {"in": "path", "required": true}}},
     {"id": "two", "title": "2", "behavior": "read", "method": "GET", "path": "/two?x=1"}]},
  {"id": "gmail", "name": "Gmail", "group": "Google", "hosts": ["gmail.googleapis.com"],
   "auth": [{"type": "google", "scopeRead": ["s"]}],
   "actions": [{"id": "labels.list", "title": "L", "behavior": "read", "method": "GET", "path": "/gmail/v1/users/me/labels"}]},
  {"id": "capitals", "name": "Capitals", "group": "O", "hosts": ["API.Example.com"], "auth": [{"type": "token"}], "actions": []}
]})";

// Parsed once and kept for the process, like the state tests' catalog.
const ConnectionCatalog& runnerCatalog()
{
    static const ConnectionCatalog c(ConnectionCatalog::parse(runnerCatalogText));
    return c;
}

// Fails the test and names the id when the catalog has no such app.
const AppSpec& appSpec(const char* id)
{
    const AppSpec* spec = runnerCatalog().app(QLatin1String(id));
    EXPECT_NE(spec, nullptr) << id;
    return *spec;
}

// A connection with id "id-<app>" and token auth unless told otherwise.
Connection connectionOf(const char* appID, const char* token, const char* auth = "token")
{
    Connection c;
    c.id = QStringLiteral("id-") + QLatin1String(appID);
    c.app = QLatin1String(appID);
    c.auth = QLatin1String(auth);
    c.token = QLatin1String(token);
    return c;
}

class Runner : public ::testing::Test {
protected:
    ScriptedServer server;
    // Declared after server, so server.base() is ready when this initializer runs.
    ConnectionRunner runner{routesTo(server.base())};

    // Routes each app's first host, lowercased, to the scripted server; for example
    // "API.Example.com" becomes the key "api.example.com".
    static ConnectionRunner::Routes routesTo(const QString& base)
    {
        ConnectionRunner::Routes routes;
        for (const AppSpec& spec : runnerCatalog().apps())
            routes.insert(spec.hosts.first().toLower(), QUrl(base));
        return routes;
    }
    // Looks the action up by id in the app's spec and fails the test if it is not there.
    Outcome<RunResult, RunFailure> run(const char* appID, const Connection& c, const char* action,
                                       const QMap<QString, corvel::Json>& args = {})
    {
        const AppSpec& spec = appSpec(appID);
        const auto it = std::find_if(spec.actions.begin(), spec.actions.end(),
                                     [&](const AppSpec::Action& a) { return a.id == QLatin1String(action); });
        EXPECT_NE(it, spec.actions.end());
        return corvel::test::await(runner.run(spec, c, *it, args));
    }
    // Asks for the raw reply with no query items and no extra headers.
    Outcome<HTTPReply, RunFailure> get(const char* appID, const Connection& c, const QString& path)
    {
        return corvel::test::await(runner.reply(appSpec(appID), c, path, {}, {}));
    }
};

} // namespace

TEST(RunnerRequest, BuildingTable)
{
    const AppSpec& github = appSpec("github");
    const AppSpec::Auth token = *github.tokenAuth();
    // The probe path keeps its own query first; an extra item follows.
    Outcome<BuiltRequest, RunFailure> built = ConnectionRunner::request(
        appSpec("hubspot"), *appSpec("hubspot").tokenAuth(), QStringLiteral("t"), QStringLiteral("GET"),
        QStringLiteral("/crm/v3/objects/contacts?limit=1"), {{QStringLiteral("after"), QStringLiteral("a b&c")}}, {});
    ASSERT_TRUE(built);
    EXPECT_EQ(built.value().url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://api.hubapi.com/crm/v3/objects/contacts?limit=1&after=a%20b%26c"));

    built = ConnectionRunner::request(github, token, QStringLiteral("tok"), QStringLiteral("GET"), QStringLiteral("/x"),
                                      {}, {});
    ASSERT_TRUE(built);
    EXPECT_EQ(built.value().url.toString(QUrl::FullyEncoded), QStringLiteral("https://api.github.com/x"))
        << "no \"?\" without items";
    // The catalog's Accept and User-Agent are replaced, its other headers are kept, and the token
    // goes out as "Bearer <token>" when the app gives no prefix. With no body there is no
    // Content-Type.
    EXPECT_EQ(built.value().header("accept"), QByteArray("application/json")) << "the catalog's Accept is replaced";
    EXPECT_EQ(built.value().header("User-Agent"), QByteArray("Quelby/1"));
    EXPECT_EQ(built.value().header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));
    EXPECT_EQ(built.value().header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(built.value().header("Content-Type"), std::nullopt);

    // A body is given here, so Content-Type is set, and the token goes only into the header the
    // catalog names.
    built = ConnectionRunner::request(appSpec("anthropic"), *appSpec("anthropic").tokenAuth(), QStringLiteral("sk-1"),
                                      QStringLiteral("GET"), QStringLiteral("/v1/models"), {}, QStringLiteral("{}"));
    ASSERT_TRUE(built);
    EXPECT_EQ(built.value().header("x-api-key"), QByteArray("sk-1")) << "an empty prefix sends the token alone";
    EXPECT_EQ(built.value().header("Authorization"), std::nullopt);
    EXPECT_EQ(built.value().header("Content-Type"), QByteArray("application/json"));

    struct Bad {
        const char* name;
        QString token;
        QString path;
        RunFailure failure;
    };
    // Problems in the path fail as bad requests, while problems in the token, whether control
    // characters, a line separator, NUL or empty, fail as rejected, so the token is never put into
    // a header.
    const Bad bad[] = {
        {"a path without a leading slash", QStringLiteral("t"), QStringLiteral("x"), RunFailure::badRequest()},
        {"a raw space in the path", QStringLiteral("t"), QStringLiteral("/a b"), RunFailure::badRequest()},
        {"a fragment in the path", QStringLiteral("t"), QStringLiteral("/a#b"), RunFailure::badRequest()},
        {"a letter outside ASCII in the path", QStringLiteral("t"), QStringLiteral("/caf\u00e9"),
         RunFailure::badRequest()},
        {"a carriage return at the token's end", QStringLiteral("tok\r"), QStringLiteral("/x"),
         RunFailure::rejected()},
        {"a line separator in the token", QStringLiteral("a\u2028b"), QStringLiteral("/x"), RunFailure::rejected()},
        {"a NUL in the token", QString(QLatin1String("a\0b", 3)), QStringLiteral("/x"), RunFailure::rejected()},
        {"an empty token", QString(), QStringLiteral("/x"), RunFailure::rejected()},
    };
    for (const Bad& row : bad) {
        SCOPED_TRACE(row.name);
        const auto result =
            ConnectionRunner::request(github, token, row.token, QStringLiteral("GET"), row.path, {}, {});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.failure(), row.failure);
    }
    // A host the catalog wrote in capitals is not the one the address ends up with.
    const auto capitals = ConnectionRunner::request(appSpec("capitals"), *appSpec("capitals").tokenAuth(), QStringLiteral("t"),
                                                    QStringLiteral("GET"), QStringLiteral("/x"), {}, {});
    ASSERT_FALSE(capitals);
    EXPECT_EQ(capitals.failure(), RunFailure::hostMismatch());
}

TEST(RunnerRequest, OnlyLoopbackRoutesAreTaken)
{
    // Entries are comma-separated "host=url" pairs, and a space after a comma is allowed. The
    // entry "bad" has no "=" and is dropped, and so is the route to a host that is not loopback.
    qputenv("QUELBY_SERVICE_HOSTS",
            "api.github.com=http://127.0.0.1:9, slack.com=http://evil.example:80,api.linear.app=http://[::1]:8,bad");
    const ConnectionRunner::Routes routes = ConnectionRunner::routesFromEnvironment();
    // Unset right after it is read, so that other tests see no routes from the environment.
    qunsetenv("QUELBY_SERVICE_HOSTS");
    EXPECT_EQ(routes.value(QStringLiteral("api.github.com")), QUrl(QStringLiteral("http://127.0.0.1:9")));
    EXPECT_TRUE(routes.contains(QStringLiteral("api.linear.app")));
    EXPECT_FALSE(routes.contains(QStringLiteral("slack.com"))) << "a token never goes to another machine";
    EXPECT_EQ(routes.size(), 2);
}

// The owner value tries to add path segments, a query and a fragment. The repo value mixes
// non-ASCII with unreserved characters. labels is a number.
TEST_F(Runner, ActionsFillTheirParametersSafely)
{
    server.queue(200, "[]");
    const Outcome<RunResult, RunFailure> result =
        run("github", connectionOf("github", "ghp_1"), "issue",
            {{QStringLiteral("owner"), "octo cat/../admin?x=1#frag"},
             {QStringLiteral("repo"), "caf\u00e9-._~@"},
             {QStringLiteral("state"), "open"},
             {QStringLiteral("labels"), 5}});
    ASSERT_TRUE(result);
    ASSERT_EQ(server.requests().size(), 1);
    const ScriptedServer::Request& request = server.requests().front();
    // "/", "?", "#", "=" and "@" are escaped, "é" becomes its UTF-8 bytes, and "-._~" stay as they
    // are. The query items follow in key order, labels before state, because the argument map is a
    // QMap.
    EXPECT_EQ(request.target,
              QByteArray("/repos/octo%20cat%2F..%2Fadmin%3Fx%3D1%23frag/caf%C3%A9-._~%40/issues?labels=5&state=open"))
        << "a value can never add a segment, a query or a fragment";
    EXPECT_EQ(request.header("authorization"), QByteArray("Bearer ghp_1"));
    EXPECT_EQ(request.header("accept"), QByteArray("application/json"));

    server.queue(201, "{}");
    ASSERT_TRUE(run("github", connectionOf("github", "ghp_1"), "create",
                    {{QStringLiteral("title"), "Hi"}, {QStringLiteral("draft"), true}, {QStringLiteral("count"), 2},
                     {QStringLiteral("ignored"), "x"}}));
    const ScriptedServer::Request& post = server.requests().back();
    EXPECT_EQ(post.method, QByteArray("POST"));
    // Body parameters keep their JSON types, true and 2, and the header parameter "ignored" is not
    // in the body.
    EXPECT_EQ(corvel::Json::parse(post.body.toStdString()),
              corvel::Json::parse(R"({"title":"Hi","draft":true,"count":2})"));
    EXPECT_EQ(post.header("content-type"), QByteArray("application/json"));

    // A missing path argument, and no token at all: nothing is sent.
    server.clear();
    // owner is required but missing, so the request fails as bad without being sent. A missing
    // token and an empty token both fail as rejected.
    const auto missing = run("github", connectionOf("github", "t"), "issue", {{QStringLiteral("repo"), "r"}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure(), RunFailure::badRequest());
    Connection none = connectionOf("github", "t");
    none.token.reset();
    EXPECT_EQ(run("github", none, "notifications.list").failure(), RunFailure::rejected());
    EXPECT_EQ(run("github", connectionOf("github", ""), "notifications.list").failure(), RunFailure::rejected());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Runner, AnswersBecomeResultsOrFailures)
{
    struct Row {
        const char* name;
        ScriptedServer::Reply reply;
        std::optional<RunFailure> failure;
    };
    // 401 and 403 mean the token was refused; every other status that is not a success fails with
    // its own code.
    const Row rows[] = {
        {"200", {200, R"({"a":1})"}, std::nullopt},
        {"a redirection is not followed",
         {302, "", {{"Location", "https://elsewhere.example/steal"}}},
         RunFailure::server(302)},
        {"401", {401, "{}"}, RunFailure::rejected()},
        {"403", {403, "{}"}, RunFailure::rejected()},
        {"404", {404, "{}"}, RunFailure::server(404)},
        {"503", {503, "down"}, RunFailure::server(503)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.clear();
        server.queue(row.reply);
        const auto result = run("github", connectionOf("github", "t"), "notifications.list");
        EXPECT_EQ(server.requests().size(), 1) << "one request, no second one for a redirection";
        if (row.failure) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.failure(), *row.failure);
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(result.value().json(), corvel::Json::parse(R"({"a":1})"));
        }
    }

    // The token is never echoed back, and a huge answer is cut before decoding.
    QByteArray big = R"({"echo":"tok_123 and tok_123"})";
    big += QByteArray(300'000 - big.size(), ' ');
    server.queue(200, big);
    const auto echoed = run("github", connectionOf("github", "tok_123"), "notifications.list");
    ASSERT_TRUE(echoed);
    EXPECT_TRUE(echoed.value().body.startsWith(QStringLiteral(R"({"echo":"[token] and [token]"})")));
    EXPECT_EQ(echoed.value().body.toUtf8().size(), ConnectionRunner::resultLimit) << "the first 204,800 bytes";

    // A service that is not there.
    ConnectionRunner nowhere(routesTo(QStringLiteral("http://127.0.0.1:1")));
    const AppSpec& github = appSpec("github");
    const auto offline = corvel::test::await(nowhere.run(github, connectionOf("github", "t"), github.actions.front(), {}));
    ASSERT_FALSE(offline);
    EXPECT_EQ(offline.failure(), RunFailure::offline());
}

TEST_F(Runner, RawRepliesForTheLiveSources)
{
    struct Row {
        const char* name;
        ScriptedServer::Reply reply;
        std::optional<RunFailure> failure;
    };
    // Raw replies pass 404, 302 and 304 back to the caller, but still turn 401, 403, 429 and 500
    // into failures. A 403 counts as a rate limit when its message mentions a rate limit in any
    // case, or a quota, or when X-RateLimit-Remaining is 0; otherwise it is rejected.
    const Row rows[] = {
        {"404 comes back", {404, "{}"}, std::nullopt},
        {"302 comes back", {302, "", {{"Location", "https://elsewhere.example/"}}}, std::nullopt},
        {"304 comes back", {304, ""}, std::nullopt},
        {"429", {429, "{}"}, RunFailure::server(429)},
        {"401", {401, "{}"}, RunFailure::rejected()},
        {"403 with a rate limit in capitals", {403, R"({"message":"API Rate Limit exceeded"})"}, RunFailure::server(429)},
        {"403 over quota", {403, R"({"message":"Quota used up"})"}, RunFailure::server(429)},
        {"403 with no requests left", {403, "{}", {{"X-RateLimit-Remaining", "0"}}}, RunFailure::server(429)},
        {"403 otherwise", {403, R"({"message":"forbidden"})", {{"X-RateLimit-Remaining", "12"}}},
         RunFailure::rejected()},
        {"500", {500, ""}, RunFailure::server(500)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Nothing is cleared between rows; each queued reply answers the request made for its own
        // row.
        server.queue(row.reply);
        const auto result = get("github", connectionOf("github", "t"), QStringLiteral("/notifications"));
        if (row.failure) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.failure(), *row.failure);
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(result.value().status, row.reply.status);
        }
    }
    // The reply's headers are read under lowercase names; the query item is appended and the extra
    // header is sent on.
    server.queue({200, "{}", {{"X-Poll-Interval", "60"}, {"ETag", "\"v1\""}}});
    const auto reply = corvel::test::await(runner.reply(appSpec("github"), connectionOf("github", "t"),
                                                   QStringLiteral("/notifications"),
                                                   {{QStringLiteral("all"), QStringLiteral("false")}},
                                                   {{QStringLiteral("If-Modified-Since"), QStringLiteral("Mon")}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply.value().header(QStringLiteral("x-poll-interval")), QStringLiteral("60"));
    EXPECT_EQ(reply.value().headers.value(QStringLiteral("etag")), QStringLiteral("\"v1\""));
    EXPECT_EQ(server.requests().back().target, QByteArray("/notifications?all=false"));
    EXPECT_EQ(server.requests().back().header("if-modified-since"), QByteArray("Mon"));

    // A Google connection has no token entry: "Authorization: Bearer" with its token.
    server.queue(200, "{}");
    ASSERT_TRUE(get("gmail", connectionOf("gmail", "ya29.x", "google"), QStringLiteral("/gmail/v1/users/me/labels")));
    EXPECT_EQ(server.requests().back().header("authorization"), QByteArray("Bearer ya29.x"));
}

TEST_F(Runner, TokenChecksUseTheProbeOrAReadAction)
{
    // GitHub's probe is GET "/user", and the account is its login with "@".
    server.queue(200, R"({"login":"octo","name":"Octo Cat"})");
    auto verified = corvel::test::await(runner.verify(appSpec("github"), QStringLiteral("ghp_x")));
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified.value().account, QStringLiteral("@octo"));
    EXPECT_EQ(server.requests().back().method, QByteArray("GET"));
    EXPECT_EQ(server.requests().back().target, QByteArray("/user"));

    // Linear's probe is a GraphQL POST. The viewer's name is empty, so the e-mail address is used
    // instead.
    server.queue(200, R"({"data":{"viewer":{"id":"1","name":"","email":"ada@example.com"}}})");
    verified = corvel::test::await(runner.verify(appSpec("linear"), QStringLiteral("lin_x")));
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified.value().account, QStringLiteral("ada@example.com"));
    EXPECT_EQ(server.requests().back().method, QByteArray("POST"));
    EXPECT_EQ(server.requests().back().body, QByteArray(R"({"query":"{ viewer { id name email } }"})"));

    // No probe: the first read action without a required parameter.
    server.queue(200, "[]");
    verified = corvel::test::await(runner.verify(appSpec("toolbox"), QStringLiteral("t")));
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified.value().account, QString()) << "an array names nobody";
    EXPECT_EQ(server.requests().back().target, QByteArray("/two?x=1"));

    // Slack says no with 200 and "ok": false, however it spaces it.
    for (const char* body : {R"({"ok":false,"error":"invalid_auth"})", R"({ "ok" : false })"}) {
        server.queue(200, body);
        const auto slack = corvel::test::await(runner.verify(appSpec("slack"), QStringLiteral("xoxp")));
        ASSERT_FALSE(slack) << body;
        EXPECT_EQ(slack.failure(), RunFailure::rejected());
    }
    server.queue(200, R"({"ok":true,"user":"ada","team":"Engine","note":"\"ok\":false appears in text"})");
    const auto slack = corvel::test::await(runner.verify(appSpec("slack"), QStringLiteral("xoxp")));
    ASSERT_TRUE(slack) << "only the answer's own member counts";
    // Slack's account is "<user> on <team>".
    EXPECT_EQ(slack.value().account, QStringLiteral("ada on Engine"));

    // No token entry, or nothing to check with: refused before any request.
    server.clear();
    // gmail has no token auth, so it fails as bad; an empty token fails as rejected; neither one
    // sends anything.
    EXPECT_EQ(corvel::test::await(runner.verify(appSpec("gmail"), QStringLiteral("t"))).failure(), RunFailure::badRequest());
    EXPECT_EQ(corvel::test::await(runner.verify(appSpec("github"), QString())).failure(), RunFailure::rejected());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(AccountLabel, WhereTheNameIs)
{
    struct Row {
        const char* app;
        const char* json;
        const char* label;
    };
    // Empty strings fall through to the next key: a GitHub login gets "@", and if it is empty the
    // username is used. Slack's "user" field alone names nobody, but a "name" does. Labels are
    // also found in nested objects. An array, or a name that is not a string, gives an empty
    // label.
    const Row rows[] = {
        {"github", R"({"login":"octo"})", "@octo"},
        {"github", R"({"login":"","username":"octo2"})", "@octo2"},
        {"gitlab", R"({"name":"Ada L"})", "Ada L"},
        {"slack", R"({"user":"ada"})", ""},
        {"slack", R"({"user":"ada","name":"x"})", "x"},
        {"notion", R"({"bot":{"workspace_name":"Acme"}})", "Acme"},
        {"notion", R"({"name":"Top"})", "Top"},
        {"linear", R"({"data":{"viewer":{"name":"","email":"e@x"}}})", "e@x"},
        {"monday", R"({"data":{"me":{"name":"Mo"}}})", "Mo"},
        {"other", R"({"account":{"display_name":"Disp"}})", "Disp"},
        {"other", R"({"user":{"name":"Inner"}})", "Inner"},
        {"other", R"({"handle":"","slug":"s"})", "s"},
        {"other", R"([{"name":"in an array"}])", ""},
        {"other", R"({"name":3})", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.app) + " " + row.json);
        EXPECT_EQ(ConnectionRunner::accountLabel(QLatin1String(row.app), corvel::Json::parse(row.json)),
                  QLatin1String(row.label));
    }
    // No JSON at all gives an empty label.
    EXPECT_EQ(ConnectionRunner::accountLabel(QStringLiteral("github"), std::nullopt), QString());
}

TEST(LiveSummary, CountsAndBalances)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    struct Row {
        const char* app;
        const char* json;
        std::optional<QString> line;
    };
    // Counts switch between singular and plural forms, such as "1 channel" and "0 channels". An
    // unknown app, or an answer of the wrong shape, gives no line. A Stripe amount is counted in
    // minor units: 123456 US cents is $1,234.56 with US grouping, and a string amount or an empty
    // list gives no line.
    const Row rows[] = {
        {"slack", R"({"channels":[]})", QStringLiteral("0 channels")},
        {"slack", R"({"channels":[{}]})", QStringLiteral("1 channel")},
        {"notion", R"({"results":[1,2,3,4,5]})", QStringLiteral("5 pages and databases")},
        {"notion", R"({"results":[1]})", QStringLiteral("1 page or database")},
        {"github", R"([{},{}])", QStringLiteral("2 unread notifications")},
        {"openai", R"({"object":"list"})", std::nullopt},
        {"figma", R"({"anything":[]})", std::nullopt},
        {"gmail", R"({"labels":{"not":"a list"}})", std::nullopt},
        {"stripe", R"({"available":[{"amount":123456,"currency":"usd"}]})", QStringLiteral("Balance $1,234.56")},
        // Yen have no minor unit: 123456 is ¥123,456, not ¥1,234.56.
        {"stripe", R"({"available":[{"amount":123456,"currency":"jpy"}]})", QStringLiteral("Balance \u00a5123,456")},
        {"stripe", R"({"available":[]})", std::nullopt},
        {"stripe", R"({"available":[{"amount":"12","currency":"usd"}]})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.app) + " " + row.json);
        EXPECT_EQ(ConnectionLive::summary(QLatin1String(row.app), corvel::Json::parse(row.json), us), row.line);
    }
    // Pins the number of live plans, so adding or removing one must update this test.
    EXPECT_EQ(ConnectionLive::plans().size(), 26);
    // Dinars have three decimals.
    const std::optional<QString> dinars = ConnectionLive::summary(
        QStringLiteral("stripe"), corvel::Json::parse(R"({"available":[{"amount":1234,"currency":"kwd"}]})"), us);
    ASSERT_TRUE(dinars);
    EXPECT_TRUE(dinars->contains(QStringLiteral("1.234"))) << dinars->toStdString();
}
