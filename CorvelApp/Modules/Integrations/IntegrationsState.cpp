/*
 * Connects third-party accounts, either by a Google sign-in that covers several apps at once or by
 * a pasted token, and keeps each connection in the sealed ConnectionStore. Every change goes
 * through update() or persist(), so nothing is written while the store is held. Before each
 * request, freshConnection() renews Google tokens that are close to expiry, and refresh() uses a
 * connection to check it and produce its live summary line. The coroutines check a QPointer to the
 * state after every co_await and stop if it is gone. IntegrationsHub builds one shared state on
 * first use, or a demonstration state that uses a throwaway file and key.
 */
#include "Modules/Integrations/IntegrationsState.h"

#include "Modules/LiveAlerts/GoogleCalendarFeed.h"

#include "Base/Published.h"
#include "Modules/Account/OAuthTypes.h"
#include "Modules/Integrations/ConnectionLive.h"

#include <QDir>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <openssl/rand.h>

#include <algorithm>

namespace {

using SystemClock = std::chrono::system_clock;

QString newID()
{
    // Without braces the id is the bare 36-character form, used both as the connection id and in
    // the demonstration folder name.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString runSentence(const RunFailure& failure, const QString& name)
{
    // Maps a failed token check to the sentence the user sees. For example, a server failure with
    // status 503 for "Acme" gives "Acme did not answer (503). Try again later."
    switch (failure.kind) {
    case RunFailure::Kind::rejected:
        return name + QStringLiteral(" did not accept this token.");
    case RunFailure::Kind::offline:
        return QStringLiteral("Can't reach ") + name + QStringLiteral(". Check your connection.");
    case RunFailure::Kind::server:
        return name + QStringLiteral(" did not answer (") + QString::number(failure.status) +
               QStringLiteral("). Try again later.");
    // A malformed request and a host mismatch are not the user's doing, so both fall through to
    // the generic sentence below.
    case RunFailure::Kind::badRequest:
    case RunFailure::Kind::hostMismatch:
        break;
    }
    return name + QStringLiteral(" can't be checked with a token.");
}

// Why nothing new can be kept while the store's saves are held.
QString heldSentence(const ConnectionStore& store)
{
    // A store that was damaged at load is held for the whole run, and the user is pointed to the
    // reset. Any other hold comes from saving, so the save-failure sentence fits.
    return store.damaged() ? IntegrationsState::damagedStoreSentence() : IntegrationsState::saveFailedSentence();
}

} // namespace

IntegrationsState::IntegrationsState(Setup setup, QObject* parent)
    : QObject(parent), m_store(std::move(setup.store)), m_runner(std::move(setup.runner)),
      m_google(std::move(setup.google)),
      m_catalog(setup.catalog ? setup.catalog : &ConnectionCatalog::shared()),
      m_now(setup.now ? std::move(setup.now) : Clock([] { return SystemClock::now(); })), m_locale(setup.locale)
{
    // Each missing part of the setup gets a working default. Delays are owned here only when none
    // were given, and m_delays always points at the one in use.
    if (!m_runner)
        m_runner = std::make_unique<ConnectionRunner>();
    if (!setup.delays)
        m_ownDelays = std::make_unique<TimerDelays>();
    m_delays = setup.delays ? setup.delays : m_ownDelays.get();
}

IntegrationsState::~IntegrationsState()
{
    // A sign-in still waiting on the browser is cancelled so its wait does not outlive the state.
    if (m_signIn)
        m_signIn->cancel();
}

QString IntegrationsState::damagedStoreSentence()
{
    return QStringLiteral("The saved accounts can't be opened. Reset them in the banner above, then connect again.");
}

QString IntegrationsState::saveFailedSentence()
{
    return QStringLiteral("Couldn't save the account on this computer.");
}

// Read, change and write: the change is applied to a copy of the whole list, which is then
// persisted. The result is false when the store is held, when the id is unknown, or when persist()
// refuses, and in each of these cases the stored list is unchanged.
bool IntegrationsState::update(const QString& id, const std::function<void(Connection&)>& change)
{
    if (m_store->held())
        return false;
    QList<Connection> list = m_store->connections();
    const auto it = std::find_if(list.begin(), list.end(), [&](const Connection& c) { return c.id == id; });
    if (it == list.end())
        return false;
    change(*it);
    return m_store->persist(list);
}

QCoro::Task<void> IntegrationsState::refresh(QString id)
{
    const std::optional<Connection> connection = m_store->connection(id);
    if (!connection)
        co_return;
    const AppSpec* spec = m_catalog->app(connection->app);
    // A connection that is already being refreshed is skipped, so repeated taps or refreshAll()
    // never run two checks of one connection at once.
    if (!spec || m_refreshing.contains(id))
        co_return;
    // The catalog lives as long as the process; a copy keeps this check safe
    // from any change while it waits.
    const AppSpec app = *spec;
    QPointer<IntegrationsState> self(this);
    setRefreshing(id, true);

    // Three outcomes: checked records a use, refused asks the user to reconnect, and anything
    // else, such as being offline or a server error, leaves the connection as it is.
    bool refused = false;
    bool checked = false;
    const Outcome<Connection, OAuthFailure> fresh = co_await freshConnection(*connection);
    if (!self)
        co_return;
    if (!fresh) {
        // Only a revoked grant counts as a refusal. A failed token renewal for any other reason is
        // treated like being offline.
        refused = fresh.failure().kind == OAuthFailure::Kind::revoked;
    } else {
        // When ConnectionLive has a plan for this app and the app defines the planned action, the
        // action is run and its JSON becomes the summary line. Otherwise a token app has its token
        // checked, and any other app counts as checked with nothing to fetch.
        const auto plan = ConnectionLive::plans().constFind(app.id);
        const auto action =
            plan == ConnectionLive::plans().constEnd()
                ? app.actions.end()
                : std::find_if(app.actions.begin(), app.actions.end(),
                               [&](const AppSpec::Action& a) { return a.id == plan->action; });
        if (action != app.actions.end()) {
            const Outcome<RunResult, RunFailure> result = co_await m_runner->run(app, fresh.value(), *action, {});
            if (!self)
                co_return;
            if (result) {
                setLive(id, ConnectionLive::summary(app.id, result.value().json(), m_locale));
                checked = true;
            } else {
                refused = result.failure().kind == RunFailure::Kind::rejected;
            }
        } else if (app.tokenAuth()) {
            const Outcome<ConnectionRunner::Verified, RunFailure> verified =
                co_await m_runner->verify(app, fresh.value().token.value_or(QString()));
            if (!self)
                co_return;
            if (verified)
                checked = true;
            else
                refused = verified.failure().kind == RunFailure::Kind::rejected;
        } else {
            checked = true; // nothing to fetch for it
        }
    }
    // Both outcomes go through update(), so while the store is held the check still runs but
    // neither the use nor the reconnect flag is saved.
    if (checked) {
        update(id, [this](Connection& c) {
            c.lastUsedAt = m_now();
            c.needsReconnect = false;
        });
    } else if (refused) {
        markNeedsReconnect(id);
    }
    setRefreshing(id, false);
}

QCoro::Task<void> IntegrationsState::refreshAll()
{
    QPointer<IntegrationsState> self(this);
    // Works on a snapshot, one connection after another. A connection removed in the meantime is
    // skipped by refresh's own lookup.
    const QList<Connection> list = m_store->connections();
    for (const Connection& connection : list) {
        co_await refresh(connection.id);
        if (!self)
            co_return;
    }
}

QCoro::Task<std::optional<QString>> IntegrationsState::connectGoogleApps(QStringList appIDs)
{
    QList<AppSpec> selected;
    for (const QString& id : appIDs) {
        const AppSpec* app = m_catalog->app(id);
        // An app is taken only if it is known, signs in with Google, is available now, has no
        // connection yet and is not already selected. For example, ids ["cal", "cal"] for an
        // unconnected calendar app select it once.
        if (app && app->googleAuth() && !app->isSoon() && m_store->connections(id).isEmpty() &&
            std::none_of(selected.begin(), selected.end(), [&](const AppSpec& a) { return a.id == id; }))
            selected.append(*app);
    }
    co_return co_await signInFor(std::move(selected));
}

QCoro::Task<std::optional<QString>> IntegrationsState::reconnectGoogleApp(QString connectionID)
{
    std::optional<Connection> old;
    for (const Connection& connection : m_store->connections())
        if (connection.id == connectionID)
            old = connection;
    const AppSpec* app = old ? m_catalog->app(old->app) : nullptr;
    // This does not require the app to be unconnected, unlike connectGoogleApps(), because the app
    // being reconnected always has a connection.
    if (!app || !app->googleAuth() || app->isSoon())
        co_return std::nullopt;
    QPointer<IntegrationsState> self(this);
    QList<AppSpec> selected{*app};
    const std::optional<QString> sentence = co_await signInFor(std::move(selected));
    // The old connection goes only once the new one is stored.
    if (self && !sentence)
        disconnect(connectionID);
    co_return sentence;
}

QCoro::Task<std::optional<QString>> IntegrationsState::signInFor(QList<AppSpec> selected)
{
    // No app to sign in for means there is nothing to report, so the caller shows no notice.
    if (selected.isEmpty())
        co_return std::nullopt;
    if (m_store->held())
        co_return heldSentence(*m_store);
    QStringList scopes;
    for (const AppSpec& app : selected) {
        if (const std::optional<QStringList>& read = app.googleAuth()->scopeRead)
            scopes.append(*read);
    }
    // One consent covers every selected app: their read scopes are merged, duplicates are dropped
    // and the list is sorted, so the same selection always asks for the same scopes.
    scopes.removeDuplicates();
    std::sort(scopes.begin(), scopes.end());

    // One sign-in at a time: a new one stops the browser wait of the last.
    if (m_signIn)
        m_signIn->cancel();
    auto cancel = std::make_shared<OAuthCancel>();
    m_signIn = cancel;
    // The number identifies this sign-in. Only the latest one clears m_signIn and the signing-in
    // state when it finishes, so an older sign-in ending late cannot clear the state of a newer
    // one.
    const quint64 number = ++m_signInNumber;
    setSigningIn(QStringLiteral("google"));
    QPointer<IntegrationsState> self(this);
    std::optional<QString> sentence = co_await googleSignIn(std::move(selected), std::move(scopes), cancel);
    if (self && m_signInNumber == number) {
        m_signIn.reset();
        setSigningIn(std::nullopt);
    }
    co_return sentence;
}

QCoro::Task<std::optional<QString>> IntegrationsState::googleSignIn(QList<AppSpec> apps, QStringList scopes,
                                                                    std::shared_ptr<OAuthCancel> cancel)
{
    QPointer<IntegrationsState> self(this);
    const Outcome<OAuthTokens, OAuthFailure> tokens = co_await m_google->signIn(scopes, cancel);
    if (!self)
        co_return std::nullopt;
    // A failed or cancelled sign-in returns the failure's own sentence, and nothing is stored.
    if (!tokens)
        co_return tokens.failure().sentence();
    const std::optional<QString> email = co_await m_google->email(tokens.value().access);
    if (!self)
        co_return std::nullopt;
    // When the address cannot be fetched, the account is left empty and each connection is named
    // after its app.
    const QString account = email.value_or(QString());
    // Every app gets its own connection carrying the same access and refresh tokens. disconnect()
    // relies on that shared refresh token to keep the grant alive.
    for (const AppSpec& app : apps) {
        Connection connection;
        connection.id = newID();
        connection.app = app.id;
        connection.alias = account.isEmpty() ? app.name : account;
        connection.auth = QStringLiteral("google");
        connection.token = tokens.value().access;
        connection.account = account;
        connection.createdAt = m_now();
        connection.lastUsedAt = m_now();
        connection.needsReconnect = false;
        connection.refreshToken = tokens.value().refresh;
        connection.expiresAt = tokens.value().expiresAt;
        connection.scopes = tokens.value().scopes;
        connection.access = QStringLiteral("read");
        // Each connection is saved and its write awaited before the next one. A failure stops the
        // loop, and connections saved earlier in it stay stored.
        if (!m_store->persist(m_store->connections() + QList<Connection>{connection}))
            co_return saveFailedSentence();
        const std::error_code unsaved = co_await m_store->lastSave();
        if (!self)
            co_return std::nullopt;
        if (unsaved)
            co_return saveFailedSentence();
        if (onChange)
            onChange(app.id, true);
        // The first check starts at once and is not awaited, so the sign-in finishes without
        // waiting on the network.
        refresh(connection.id);
        if (!self)
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> IntegrationsState::connectToken(QString appID, QString token)
{
    const AppSpec* spec = m_catalog->app(appID);
    if (!spec || !spec->tokenAuth() || spec->isSoon())
        co_return QStringLiteral("This service can't be connected with a token.");
    const AppSpec app = *spec;
    if (m_store->held())
        co_return heldSentence(*m_store);
    // Whitespace copied around the token is dropped, and only the trimmed token is checked and
    // stored.
    const QString pasted = token.trimmed();
    // Nothing is sent for a token that could not be one.
    if (pasted.isEmpty())
        co_return QStringLiteral("Paste a token first.");
    if (!ConnectionRunner::sendable(pasted))
        co_return QStringLiteral("A token is one line. Paste it again.");

    QPointer<IntegrationsState> self(this);
    // The checking phase covers only the remote check. It ends before the result is looked at,
    // whether the check passed or failed.
    setPhase(Phase::checking);
    const Outcome<ConnectionRunner::Verified, RunFailure> verified = co_await m_runner->verify(app, pasted);
    if (!self)
        co_return std::nullopt;
    setPhase(Phase::idle);
    if (!verified)
        co_return runSentence(verified.failure(), app.name);

    Connection connection;
    connection.id = newID();
    connection.app = app.id;
    connection.alias = verified.value().account.isEmpty() ? app.name : verified.value().account;
    connection.auth = QStringLiteral("token");
    connection.token = pasted;
    connection.account = verified.value().account;
    connection.createdAt = m_now();
    connection.lastUsedAt = m_now();
    connection.needsReconnect = false;
    connection.access = QStringLiteral("read");
    // A token connection has no refresh token, so freshConnection() always passes it through
    // unchanged.
    if (!m_store->persist(m_store->connections() + QList<Connection>{connection}))
        co_return saveFailedSentence();
    const std::error_code unsaved = co_await m_store->lastSave();
    if (!self)
        co_return std::nullopt;
    if (unsaved)
        co_return saveFailedSentence();
    if (onChange)
        onChange(app.id, true);
    refresh(connection.id);
    co_return std::nullopt;
}

QCoro::Task<Outcome<Connection, OAuthFailure>> IntegrationsState::freshConnection(Connection connection)
{
    // Only Google connections with a refresh token can be renewed. Every other connection is used
    // as stored.
    if (connection.auth != QLatin1String("google") || !connection.refreshToken)
        co_return connection;
    // Tokens refreshed earlier that the store could not save are newer than the stored ones.
    if (const auto unsaved = m_unsaved.constFind(connection.id); unsaved != m_unsaved.constEnd()) {
        connection.token = unsaved->access;
        connection.expiresAt = unsaved->expiresAt;
        if (unsaved->refresh)
            connection.refreshToken = unsaved->refresh;
    }
    // A connection with no expiry counts as already expired. A token is renewed when it expires
    // sooner than refreshMargin seconds from now.
    const SystemClock::time_point expiry = connection.expiresAt.value_or(SystemClock::time_point::min());
    if (expiry >= m_now() + std::chrono::seconds(int(refreshMargin)))
        co_return connection;
    QPointer<IntegrationsState> self(this);
    const Outcome<OAuthTokens, OAuthFailure> tokens = co_await m_google->refresh(*connection.refreshToken);
    // The failure is handed back as it is, and callers decide what a revoked grant means.
    if (!tokens)
        co_return tokens.failure();
    const auto apply = [&tokens](Connection& c) {
        c.token = tokens.value().access;
        c.expiresAt = tokens.value().expiresAt;
        if (tokens.value().refresh)
            c.refreshToken = tokens.value().refresh;
    };
    // New tokens that could not be saved are still good: they are used for
    // this request rather than thrown away for the old, expiring ones.
    Connection refreshed = connection;
    apply(refreshed);
    if (!self)
        co_return refreshed;
    // If the renewed tokens cannot be saved, they are kept in m_unsaved for the next call. They
    // are not kept for a connection removed while the renewal was under way.
    if (!update(connection.id, apply)) {
        if (m_store->connection(connection.id))
            m_unsaved.insert(connection.id, tokens.value());
        co_return refreshed;
    }
    m_unsaved.remove(connection.id);
    // The stored copy is returned so any other changes saved meanwhile are kept. The locally
    // changed copy is used only if the connection has just gone.
    co_return m_store->connection(connection.id).value_or(refreshed);
}

QCoro::Task<Outcome<HTTPReply, RunFailure>> IntegrationsState::get(QString id, QString path, QList<QueryItem> query,
                                                                  QMap<QString, QString> headers)
{
    const std::optional<Connection> connection = m_store->connection(id);
    if (!connection)
        co_return RunFailure::badRequest();
    const AppSpec* spec = m_catalog->app(connection->app);
    if (!spec)
        co_return RunFailure::badRequest();
    const AppSpec app = *spec;
    QPointer<IntegrationsState> self(this);
    const Outcome<Connection, OAuthFailure> fresh = co_await freshConnection(*connection);
    // Token renewal failures are mapped onto run failures: a revoked grant becomes rejected, and
    // anything else becomes offline.
    if (!fresh)
        co_return fresh.failure().kind == OAuthFailure::Kind::revoked ? RunFailure::rejected() : RunFailure::offline();
    if (!self)
        co_return RunFailure::offline();
    co_return co_await m_runner->reply(app, fresh.value(), path, query, headers);
}

void IntegrationsState::tapRemove(const QString& id)
{
    // Removing takes two taps on the same connection within removeWindow. The second tap removes
    // it at once. A first tap, including one on another connection, arms confirmation for that id
    // only.
    if (m_confirmRemove == id) {
        m_disarm.reset();
        setConfirmRemove(std::nullopt);
        disconnect(id);
        return;
    }
    setConfirmRemove(id);
    QPointer<IntegrationsState> self(this);
    m_disarm = m_delays->after(removeWindow, [self, id] {
        // The id check keeps a late timer from clearing a confirmation that was moved to another
        // connection or already used.
        if (self && self->m_confirmRemove == id)
            self->setConfirmRemove(std::nullopt);
    });
}

void IntegrationsState::disconnect(const QString& id)
{
    const std::optional<Connection> connection = m_store->connection(id);
    if (!connection)
        return;
    if (connection->auth == QLatin1String("google")) {
        // The refresh token is revoked when there is one, since that ends the grant itself.
        // Otherwise the access token is revoked.
        const std::optional<QString> token = connection->refreshToken ? connection->refreshToken : connection->token;
        const QList<Connection> all = m_store->connections();
        // Connections made by one sign-in share its grant: it stays while any of them does.
        const bool shared = connection->refreshToken &&
                            std::any_of(all.begin(), all.end(), [&](const Connection& other) {
                                return other.id != id && other.auth == QLatin1String("google") &&
                                       other.refreshToken == connection->refreshToken;
                            });
        if (token && !shared)
            m_google->revoke(*token);
    }
    // Tokens waiting in m_unsaved and the live line are dropped too, so nothing about this
    // connection is left in memory.
    m_store->remove(id);
    m_unsaved.remove(id);
    setLive(id, std::nullopt);
    // The app is reported as disconnected only when this was its last connection.
    if (m_store->connections(connection->app).isEmpty() && onChange)
        onChange(connection->app, false);
}

void IntegrationsState::markNeedsReconnect(const QString& id)
{
    // Goes through update(), so while the store is held the flag is not set.
    update(id, [](Connection& c) { c.needsReconnect = true; });
}

void IntegrationsState::connectGoogle(const QStringList& appIDs)
{
    setNotice(std::nullopt);
    // The state and the ids are passed as parameters rather than captured. Coroutine parameters
    // are copied into the coroutine frame, while a lambda's captures would be gone once the
    // temporary lambda ends.
    [](QPointer<IntegrationsState> self, QStringList ids) -> QCoro::Task<void> {
        const std::optional<QString> sentence = co_await self->connectGoogleApps(std::move(ids));
        if (self)
            self->setNotice(sentence);
    }(this, appIDs);
}

void IntegrationsState::connectWithToken(const QString& appID, const QString& token)
{
    setNotice(std::nullopt);
    [](QPointer<IntegrationsState> self, QString app, QString pasted) -> QCoro::Task<void> {
        const std::optional<QString> sentence = co_await self->connectToken(std::move(app), std::move(pasted));
        if (self)
            self->setNotice(sentence);
    }(this, appID, token);
}

void IntegrationsState::refreshConnections()
{
    // Started and not awaited, for callers from QML.
    refreshAll();
}

void IntegrationsState::setLive(const QString& id, const std::optional<QString>& line)
{
    // A missing or empty line means the connection has no live summary. A notification is sent
    // only when the map really changes.
    const bool changed = line && !line->isEmpty() ? (m_live.value(id) != *line || !m_live.contains(id))
                                                  : m_live.contains(id);
    if (!changed)
        return;
    if (line && !line->isEmpty())
        m_live.insert(id, *line);
    else
        m_live.remove(id);
    Q_EMIT liveChanged();
}

void IntegrationsState::setPhase(Phase phase)
{
    if (assignIfChanged(m_phase, phase))
        Q_EMIT phaseChanged();
}

void IntegrationsState::setNotice(const std::optional<QString>& notice)
{
    if (assignIfChanged(m_notice, notice))
        Q_EMIT noticeChanged();
}

void IntegrationsState::setSearch(const QString& search)
{
    if (assignIfChanged(m_search, search))
        Q_EMIT searchChanged();
}

void IntegrationsState::setConfirmRemove(const std::optional<QString>& id)
{
    if (assignIfChanged(m_confirmRemove, id))
        Q_EMIT confirmRemoveChanged();
}

void IntegrationsState::setSigningIn(const std::optional<QString>& key)
{
    if (assignIfChanged(m_signingIn, key))
        Q_EMIT signingInChanged();
}

void IntegrationsState::setRefreshing(const QString& id, bool on)
{
    // Emits only when membership changes, so marking an id twice or clearing one that is not
    // refreshing sends nothing.
    const bool changed = on ? !m_refreshing.contains(id) : m_refreshing.contains(id);
    if (!changed)
        return;
    if (on)
        m_refreshing.insert(id);
    else
        m_refreshing.remove(id);
    Q_EMIT refreshingChanged();
}

QVariantMap IntegrationsState::liveMap() const
{
    QVariantMap map;
    // Gives QML the live lines as a map from connection id to sentence.
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QStringList IntegrationsState::refreshingList() const
{
    // The set has no defined order, so the list is sorted to stay the same from one read to the
    // next.
    QStringList list(m_refreshing.cbegin(), m_refreshing.cend());
    list.sort();
    return list;
}

IntegrationsHub::IntegrationsHub(Environment environment) : m_environment(std::move(environment)) {}

IntegrationsHub::~IntegrationsHub() = default;

std::unique_ptr<GoogleOAuth> IntegrationsHub::makeGoogle() const
{
    // The sources are worked out once, here, from the environment's defaults. The client
    // configuration itself is read through the lambda whenever GoogleOAuth asks for it.
    auto google = std::make_unique<GoogleOAuth>(
        [sources = OAuthClientConfig::standardSources(m_environment.defaults)] {
            return OAuthClientConfig::load(QStringLiteral("google"), QStringLiteral("QB_GOOGLE_CLIENT"), sources);
        },
        m_environment.openBrowser);
    google->timeout = GoogleOAuth::standardTimeout;
    return google;
}

IntegrationsState& IntegrationsHub::configure()
{
    // Later calls return the state built by the first call, and onConfigured runs only that once.
    if (m_state)
        return *m_state;
    IntegrationsState::Setup setup;
    setup.store = std::make_unique<ConnectionStore>(m_environment.connectionsFile,
                                                    ConnectionStore::defaultKey(m_environment.supportDirectory));
    setup.runner = std::make_unique<ConnectionRunner>(ConnectionRunner::routesFromEnvironment());
    setup.google = makeGoogle();
    setup.delays = m_environment.delays;
    m_state = std::make_unique<IntegrationsState>(std::move(setup));
    if (onConfigured)
        onConfigured();
    return *m_state;
}

IntegrationsState& IntegrationsHub::configureDemo(const QList<Connection>& connections,
                                                  std::chrono::system_clock::time_point now,
                                                  std::unique_ptr<ConnectionRunner> runner)
{
    // TMPDIR naming no folder is no reason to fail: the usual one is taken.
    std::error_code unset;
    // If no temporary directory can be found, "/tmp" is used instead.
    std::filesystem::path temporary = std::filesystem::temp_directory_path(unset);
    if (unset)
        temporary = "/tmp";
    const std::filesystem::path file =
        temporary / ("quelby-demo-" + newID().toStdString()) / "connections.v1";
    SecretVault::SymmetricKey key{};
    // Without a random key the demonstration keeps no sealed file at all.
    const bool keyed = RAND_bytes(key.data(), int(key.size())) == 1;
    IntegrationsState::Setup setup;
    setup.store = std::make_unique<ConnectionStore>(
        file, [key, keyed] { return keyed ? std::optional(key) : std::nullopt; });
    for (const Connection& connection : connections) {
        // Each connection is appended and persisted one at a time. Writes run off the GUI thread,
        // but the list in memory is updated at once.
        setup.store->persist(setup.store->connections() + QList<Connection>{connection});
    }
    setup.runner = runner ? std::move(runner) : std::make_unique<ConnectionRunner>();
    setup.google = makeGoogle();
    // The demonstration clock stands still at the given time.
    setup.now = [now] { return now; };
    setup.delays = m_environment.delays;
    // Unlike configure(), this always replaces any state built earlier.
    m_state = std::make_unique<IntegrationsState>(std::move(setup));
    if (onConfigured)
        onConfigured();
    return *m_state;
}

GoogleCalendarFeed& IntegrationsHub::calendarFeed()
{
    // Created on first use and shared from then on.
    if (!m_feed)
        m_feed = std::make_unique<GoogleCalendarFeed>(m_http);
    return *m_feed;
}

QCoro::Task<Outcome<HTTPReply, RunFailure>> HubHTTP::get(QString connectionID, QString path, QList<QueryItem> query,
                                                        QMap<QString, QString> headers)
{
    // The first request builds the integrations state if nothing has built it yet.
    co_return co_await m_hub.configure().get(std::move(connectionID), std::move(path), std::move(query),
                                             std::move(headers));
}
