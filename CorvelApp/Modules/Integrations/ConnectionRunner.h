#pragma once

#include "Base/Outcome.h"
#include "Modules/Integrations/Connection.h"
#include "Modules/Integrations/ConnectionCatalog.h"

#include <CorvelCore/Json.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkRequest;

// Why a request to a connected service did not give an answer to use. No
// failure carries text: the owner of the published state words it.
struct RunFailure {
    enum class Kind {
        server,      // an error status (also rate limiting, as 429)
        badRequest,  // the request cannot be built from what was given
        hostMismatch, // the finished address is not https on one of the app's hosts
        offline,     // no HTTP answer
        rejected,    // the service refused the credential, or there is none to send
    };
    Kind kind = Kind::offline;
    int status = 0; // server only

    static RunFailure server(int status) { return {Kind::server, status}; }
    static RunFailure badRequest() { return {Kind::badRequest, 0}; }
    static RunFailure hostMismatch() { return {Kind::hostMismatch, 0}; }
    static RunFailure offline() { return {Kind::offline, 0}; }
    static RunFailure rejected() { return {Kind::rejected, 0}; }
    bool operator==(const RunFailure&) const = default;
};

// An action's answer: its status and the first 204,800 bytes as text, with
// every occurrence of the token replaced by "[token]".
struct RunResult {
    int status = 0;
    QString body;
    // The body as JSON when its top level is an object or an array.
    std::optional<corvel::Json> json() const;
};

// A raw answer for the live sources: status, the first 1,000,000 bytes, and
// the headers with lower-cased names.
struct HTTPReply {
    int status = 0;
    QByteArray body;
    QHash<QString, QString> headers;
    std::optional<QString> header(const QString& name) const;
};

// One query item; an item without a value is written without "=".
struct QueryItem {
    QString name;
    std::optional<QString> value;
    bool operator==(const QueryItem&) const = default;
};

// A request as the runner built it, before it is sent.
struct BuiltRequest {
    QUrl url;
    QByteArray method;
    QList<std::pair<QByteArray, QByteArray>> headers; // in order, one per name
    std::optional<QByteArray> body;
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// Sends the requests of connected accounts, built from their catalog entry:
// https to the entry's first host only, the fixed "Accept" and "User-Agent",
// the credential in the entry's header, no redirection followed, no cookies
// or cache. Keeps no state besides its network access; never logs a token.
class ConnectionRunner : public QObject {
    Q_OBJECT
public:
    // Where requests for a catalog host are really sent, for stand-in
    // services on this machine: host name to a loopback base address
    // ("http://127.0.0.1:8080"). Every check runs on the catalog's https
    // address first.
    using Routes = QHash<QString, QUrl>;
    // "QUELBY_SERVICE_HOSTS": "host=base" pairs separated by commas; pairs
    // whose base is not a loopback address are ignored.
    static Routes routesFromEnvironment();

    struct Verified {
        QString account; // the label found; empty when none
        int status = 0;
    };
    struct Probe {
        QString path;
        std::optional<QString> body; // a body makes it a POST
    };

    static constexpr qsizetype resultLimit = 204'800;
    static constexpr qsizetype replyLimit = 1'000'000;
    static constexpr qsizetype rateLimitInspection = 4'000;

    explicit ConnectionRunner(Routes routes = {}, QObject* parent = nullptr);
    // Sends through `network` instead of a network access of its own (a
    // demonstration answers every request on this machine).
    explicit ConnectionRunner(std::unique_ptr<QNetworkAccessManager> network, Routes routes = {},
                              QObject* parent = nullptr);
    ~ConnectionRunner() override;

    static Outcome<BuiltRequest, RunFailure> request(const AppSpec& app, const AppSpec::Auth& auth,
                                                     const QString& token, const QString& method,
                                                     const QString& path, const QList<QueryItem>& query,
                                                     const std::optional<QString>& body);

    // A catalog action with arguments by parameter name.
    QCoro::Task<Outcome<RunResult, RunFailure>> run(const AppSpec& app, const Connection& connection,
                                                   const AppSpec::Action& action,
                                                   const QMap<QString, corvel::Json>& args);
    // A GET for the live sources; 2xx, 3xx and 4xx other than 401, 403 and 429
    // come back as replies for the caller to judge.
    QCoro::Task<Outcome<HTTPReply, RunFailure>> reply(const AppSpec& app, const Connection& connection,
                                                     const QString& path, const QList<QueryItem>& query,
                                                     const QMap<QString, QString>& headers);
    // Checks a token with the app's probe (or its first read action without
    // a required parameter) and finds the account's label in the answer.
    QCoro::Task<Outcome<Verified, RunFailure>> verify(const AppSpec& app, const QString& token);

    static const QHash<QString, Probe>& probes();
    static QString accountLabel(const QString& appID, const std::optional<corvel::Json>& json);
    // The plain text of an argument: strings as they are, anything else as JSON.
    static QString plainText(const corvel::Json& value);
    // Whether a credential can be sent at all: not empty, no line break, no NUL.
    static bool sendable(const QString& token);

private:
    struct Fetched;
    QCoro::Task<Fetched> fetch(BuiltRequest built, qsizetype limit);
    QCoro::Task<Outcome<RunResult, RunFailure>> send(const AppSpec& app, const AppSpec::Auth& auth,
                                                    const QString& token, const QString& method,
                                                    const QString& path, const QList<QueryItem>& query,
                                                    const std::optional<QString>& body);
    std::optional<QUrl> routed(const QUrl& url) const;

    Routes m_routes;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
