#pragma once

#include "Base/Delays.h"
#include "Base/Outcome.h"
#include "Modules/Account/GoogleOAuth.h"
#include "Modules/Integrations/ConnectionCatalog.h"
#include "Modules/Integrations/ConnectionRunner.h"
#include "Modules/Integrations/ConnectionStore.h"
#include "Modules/LiveAlerts/LiveSource.h"

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The owner of the connected web-service accounts at run time: connects
// Google apps through one Google sign-in and other services with a pasted
// token, keeps Google access tokens fresh, checks connections and fetches
// their one-line live summaries, removes connections (revoking a Google grant
// no other connection shares) and performs the authorised GET the live alerts,
// mail and calendar use. GUI thread only; awaits never block it.
class IntegrationsState : public QObject, public LiveHTTP {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the integrations.")
    Q_PROPERTY(IntegrationsState::Phase phase READ phase NOTIFY phaseChanged FINAL)
    Q_PROPERTY(std::optional<QString> notice READ notice NOTIFY noticeChanged FINAL)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged FINAL)
    Q_PROPERTY(QVariantMap live READ liveMap NOTIFY liveChanged FINAL)
    Q_PROPERTY(QStringList refreshing READ refreshingList NOTIFY refreshingChanged FINAL)
    Q_PROPERTY(std::optional<QString> confirmRemove READ confirmRemove NOTIFY confirmRemoveChanged FINAL)
    Q_PROPERTY(std::optional<QString> signingIn READ signingIn NOTIFY signingInChanged FINAL)
    Q_PROPERTY(ConnectionStore* store READ storeObject CONSTANT FINAL)
public:
    enum class Phase { idle, checking };
    Q_ENUM(Phase)

    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using RefreshFailure = std::variant<OAuthFailure, RunFailure>;

    static constexpr double refreshMargin = 60;  // seconds of validity a token must still have
    static constexpr double removeWindow = 3;    // seconds the first tap of a removal stays armed

    struct Setup {
        std::unique_ptr<ConnectionStore> store;
        std::unique_ptr<ConnectionRunner> runner;
        std::unique_ptr<GoogleOAuth> google;
        const ConnectionCatalog* catalog = nullptr; // none: the app's catalog
        Clock now;                                  // none: the system clock
        Delays* delays = nullptr;                   // none: timers of the event loop
        QLocale locale;                             // of the money in live summaries
    };

    explicit IntegrationsState(Setup setup, QObject* parent = nullptr);
    ~IntegrationsState() override;

    ConnectionStore& store() { return *m_store; }
    const ConnectionStore& store() const { return *m_store; }
    ConnectionRunner& runner() { return *m_runner; }
    GoogleOAuth& google() { return *m_google; }
    const ConnectionCatalog& catalog() const { return *m_catalog; }

    Phase phase() const { return m_phase; }
    const std::optional<QString>& notice() const { return m_notice; }
    const QString& search() const { return m_search; }
    void setSearch(const QString& search);
    const QHash<QString, QString>& live() const { return m_live; }
    const QSet<QString>& refreshing() const { return m_refreshing; }
    const std::optional<QString>& confirmRemove() const { return m_confirmRemove; }
    const std::optional<QString>& signingIn() const { return m_signingIn; }

    // After a connection of an app was added, and after its app's last one went.
    std::function<void(const QString& app, bool added)> onChange;

    // Checks one connection and refreshes its live summary; a refused
    // credential marks it for reconnecting, other failures change nothing.
    QCoro::Task<void> refresh(QString id);
    // Every stored connection, one after the other.
    QCoro::Task<void> refreshAll();
    // One Google sign-in for the given catalog apps that are not yet
    // connected; a sentence for the user, or none on success or when there
    // was nothing to connect.
    QCoro::Task<std::optional<QString>> connectGoogleApps(QStringList appIDs);
    // Signs in again for the app of a connection that needs it; the old
    // connection is removed only once the new one is stored, so a failed or
    // cancelled sign-in leaves things as they were. Nothing for the user on
    // success, else the sentence of connectGoogleApps.
    QCoro::Task<std::optional<QString>> reconnectGoogleApp(QString connectionID);
    // Checks a pasted token with the service and keeps it as a connection; a
    // sentence for the user, or none on success.
    QCoro::Task<std::optional<QString>> connectToken(QString appID, QString token);
    // The connection with an access token valid for at least 60 more seconds.
    QCoro::Task<Outcome<Connection, OAuthFailure>> freshConnection(Connection connection);
    // The authorised GET of the live sources.
    QCoro::Task<Outcome<HTTPReply, RunFailure>> get(QString id, QString path, QList<QueryItem> query,
                                                   QMap<QString, QString> headers) override;

    // Two taps within 3 seconds remove.
    Q_INVOKABLE void tapRemove(const QString& id);
    Q_INVOKABLE void disconnect(const QString& id);
    void markNeedsReconnect(const QString& id);

    // For views: start an operation and show its sentence in `notice`.
    Q_INVOKABLE void connectGoogle(const QStringList& appIDs);
    Q_INVOKABLE void connectWithToken(const QString& appID, const QString& token);
    Q_INVOKABLE void refreshConnections();

    // The sentences of failed connects and checks.
    static QString damagedStoreSentence();
    static QString saveFailedSentence();

Q_SIGNALS:
    void phaseChanged();
    void noticeChanged();
    void searchChanged();
    void liveChanged();
    void refreshingChanged();
    void confirmRemoveChanged();
    void signingInChanged();

private:
    QCoro::Task<std::optional<QString>> signInFor(QList<AppSpec> selected);
    QCoro::Task<std::optional<QString>> googleSignIn(QList<AppSpec> apps, QStringList scopes,
                                                     std::shared_ptr<OAuthCancel> cancel);
    void setLive(const QString& id, const std::optional<QString>& line);
    void setPhase(Phase phase);
    void setNotice(const std::optional<QString>& notice);
    void setConfirmRemove(const std::optional<QString>& id);
    void setSigningIn(const std::optional<QString>& key);
    void setRefreshing(const QString& id, bool on);
    // Changes the stored connection `id` (found afresh) and persists; nothing
    // while the store is locked or when it is gone.
    bool update(const QString& id, const std::function<void(Connection&)>& change);
    QVariantMap liveMap() const;
    QStringList refreshingList() const;
    ConnectionStore* storeObject() { return m_store.get(); }

    std::unique_ptr<ConnectionStore> m_store;
    std::unique_ptr<ConnectionRunner> m_runner;
    std::unique_ptr<GoogleOAuth> m_google;
    const ConnectionCatalog* m_catalog;
    Clock m_now;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays;
    QLocale m_locale;

    Phase m_phase = Phase::idle;
    std::optional<QString> m_notice;
    QString m_search;
    QHash<QString, QString> m_live;
    QSet<QString> m_refreshing;
    std::optional<QString> m_confirmRemove;
    std::unique_ptr<Delays::Pending> m_disarm;
    std::optional<QString> m_signingIn;
    // Refreshed tokens the store could not save, by connection id.
    QHash<QString, OAuthTokens> m_unsaved;
    // The running Google sign-in; a new one cancels it.
    std::shared_ptr<OAuthCancel> m_signIn;
    quint64 m_signInNumber = 0;
};

class GoogleCalendarFeed;
class IntegrationsHub;

// The authorised GET of the hub's integrations state, made on first use;
// follows the hub when a demonstration replaces the state.
class HubHTTP final : public LiveHTTP {
public:
    explicit HubHTTP(IntegrationsHub& hub) : m_hub(hub) {}
    QCoro::Task<Outcome<HTTPReply, RunFailure>> get(QString connectionID, QString path, QList<QueryItem> query,
                                                   QMap<QString, QString> headers) override;

private:
    IntegrationsHub& m_hub;
};

// Makes the one integrations state of the process on first use, or a
// demonstration one over a throw-away file and key.
class IntegrationsHub {
public:
    struct Environment {
        std::filesystem::path supportDirectory;                 // the vault's folder
        std::filesystem::path connectionsFile = ConnectionStore::defaultFile();
        const Defaults* defaults = nullptr;                     // client settings
        std::function<void(const QUrl&)> openBrowser;
        Delays* delays = nullptr;
    };

    explicit IntegrationsHub(Environment environment);
    ~IntegrationsHub();

    IntegrationsState* state() const { return m_state.get(); }
    // Builds the state the first time; later calls return the same one.
    IntegrationsState& configure();
    // Replaces the state with one over a temporary file and an in-memory key
    // holding `connections`, sending its requests through `runner`.
    IntegrationsState& configureDemo(const QList<Connection>& connections, std::chrono::system_clock::time_point now,
                                     std::unique_ptr<ConnectionRunner> runner = nullptr);

    // The authorised GET over whichever state the hub holds (made on first use).
    LiveHTTP& http() { return m_http; }
    // The one Google Calendar feed of the process, over http().
    GoogleCalendarFeed& calendarFeed();
    // After a state was made or replaced.
    std::function<void()> onConfigured;

private:
    std::unique_ptr<GoogleOAuth> makeGoogle() const;

    Environment m_environment;
    std::unique_ptr<IntegrationsState> m_state;
    HubHTTP m_http{*this};
    std::unique_ptr<GoogleCalendarFeed> m_feed;
};
