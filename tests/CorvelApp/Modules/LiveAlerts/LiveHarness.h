#pragma once

// An integrations state over a sealed store in a temporary folder, with
// Gmail, Google Calendar and GitHub connections whose requests go to a
// scripted service on 127.0.0.1: the real authorised GET the sources use.
#include "Modules/Account/GoogleOAuth.h"
#include "Modules/Integrations/IntegrationsState.h"

#include "ManualDelays.h"
#include "ScriptedServer.h"
#include "TempDir.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <map>

namespace corvel::test {

// All three connections share the same alias, account and tokens and differ only in id, app and
// auth; expiresAt lies after the harness clock's now, and createdAt before it.
inline Connection liveConnection(const char* id, const char* app, const char* auth)
{
    Connection c;
    c.id = QLatin1String(id);
    c.app = QLatin1String(app);
    c.alias = QStringLiteral("ada@example.com");
    c.auth = QLatin1String(auth);
    c.token = QStringLiteral("tok");
    c.account = QStringLiteral("ada@example.com");
    c.createdAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    c.expiresAt = std::chrono::system_clock::time_point(std::chrono::seconds(2'000'000'000));
    c.refreshToken = QStringLiteral("refresh");
    c.access = QStringLiteral("read");
    return c;
}

class LiveHarness : public ::testing::Test {
public:
    // A function-local static, so the catalog is loaded once, on the first call, from the folder
    // that holds CORVEL_CATALOG_FILE, and every test in the process shares the same instance.
    static const ConnectionCatalog& catalog()
    {
        static const ConnectionCatalog c =
            ConnectionCatalog::load(std::filesystem::path(CORVEL_CATALOG_FILE).parent_path());
        return c;
    }

protected:
    TempDir dir;
    ScriptedServer server;
    ManualDelays delays;
    // Nothing in the harness moves this clock; fixtures and tests change it directly, and the
    // state reads it through the lambda set in SetUp.
    std::chrono::system_clock::time_point now{std::chrono::seconds(1'772'442'000)}; // 2026-03-02 09:00 UTC
    // Replies by path (without the query); a path not listed gets 404.
    std::map<QByteArray, std::function<ScriptedServer::Reply(const ScriptedServer::Request&)>> routes;
    // Null until SetUp runs, so derived fixtures must call LiveHarness::SetUp before they use it.
    std::unique_ptr<IntegrationsState> state;

    void SetUp() override
    {
        // The handler captures this and reads routes on each request, so routes added or replaced
        // after SetUp, even in the middle of a test, apply to the next request. The lookup key is
        // the target up to its first '?', so "/notifications?participating=true" matches
        // "/notifications".
        server.handler = [this](const ScriptedServer::Request& r) -> ScriptedServer::Reply {
            const auto it = routes.find(r.target.split('?').first());
            if (it == routes.end())
                return {404, R"({"error":"none"})"};
            return it->second(r);
        };
        IntegrationsState::Setup setup;
        // The key provider always returns the same key, so anything the store seals in this test
        // it can open again in this test.
        setup.store = std::make_unique<ConnectionStore>(dir / "connections.v1", [] {
            SecretVault::SymmetricKey key;
            key.fill(7);
            return std::optional(key);
        });
        // All three hosts map to the same server base, so Gmail, Calendar and GitHub requests
        // reach one server and are told apart only by their paths.
        ConnectionRunner::Routes hosts;
        for (const char* host : {"gmail.googleapis.com", "www.googleapis.com", "api.github.com"})
            hosts.insert(QLatin1String(host), QUrl(server.base()));
        setup.runner = std::make_unique<ConnectionRunner>(hosts);
        // No OAuth client config, a browser opener that does nothing, and token endpoints placed
        // under the scripted server.
        setup.google = std::make_unique<GoogleOAuth>([] { return std::optional<OAuthClientConfig>(); },
                                                     [](const QUrl&) {},
                                                     GoogleOAuth::Endpoints::under(QUrl(server.base())));
        setup.catalog = &catalog();
        setup.now = [this] { return now; };
        setup.delays = &delays;
        state = std::make_unique<IntegrationsState>(std::move(setup));
        // The connection ids "mail", "cal" and "gh" are the ones the sources and tests name; if
        // the store fails to persist them the test fails and SetUp returns here.
        ASSERT_TRUE(state->store().persist({liveConnection("mail", "gmail", "google"),
                                            liveConnection("cal", "google-calendar", "google"),
                                            liveConnection("gh", "github", "device")}));
    }

    // Status defaults to 200; the reply carries no headers of its own.
    static ScriptedServer::Reply json(QByteArray body, int status = 200)
    {
        return ScriptedServer::Reply{status, std::move(body)};
    }

    // The query items of a request, in order.
    static QList<std::pair<QString, QString>> query(const ScriptedServer::Request& r)
    {
        // Everything after the first '?' is parsed as the query; when there is no '?', indexOf
        // gives -1 and mid(0) hands over the whole target.
        const QUrlQuery q(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
        // Values come back percent-decoded and in request order, with repeated keys kept, so two
        // historyTypes items appear as two pairs.
        return q.queryItems(QUrl::FullyDecoded);
    }

    int requestsTo(const QByteArray& path) const
    {
        int n = 0;
        for (const ScriptedServer::Request& r : server.requests())
            n += r.target.split('?').first() == path;
        return n;
    }
};

} // namespace corvel::test
