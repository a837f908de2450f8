/*
 * Keeps the app's account state. At start it restores a saved refresh token and profile from the
 * secret vault; it runs an interactive OAuth sign-in, and it signs out by clearing the vault and
 * revoking the token. Vault reads run off the GUI thread through m_vaultRead, and writes and
 * removals are queued in order on m_vaultWrites. A generation counter ties each sign-in coroutine
 * to the request that started it, so a cancel, a sign-out or a newer sign-in makes an older one
 * adopt nothing. Fake mode fills fixed state and skips restore, sign-in and revoke.
 */
#include "Modules/Account/AccountState.h"

#include <QDesktopServices>

#include "Base/Logging.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/PrivateFiles.h>

#include <QPointer>
#include <QUuid>

#include <unistd.h>
#include <utility>

namespace {

constexpr const char* tokenItem = "account.v1";
constexpr const char* profileItem = "account-profile.v1";
constexpr const char* purpose = "account";

// The last authorisation URL sent to the browser, kept for the whole process. Only a client built
// by the constructor records it.
QUrl& lastAuth()
{
    static QUrl url;
    return url;
}

} // namespace

namespace AccountAPI {

QUrl base(const std::optional<QString>& environment)
{
    const QUrl fallback(QStringLiteral("https://api.quelby.invalid"));
    if (!environment)
        return fallback;
    QString text = *environment;
    // Blanks are spaces and tabs only.
    while (!text.isEmpty() && (text.front() == QLatin1Char(' ') || text.front() == QLatin1Char('\t')))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('\t')))
        text.chop(1);
    if (text.isEmpty())
        return fallback;
    // Only one trailing slash is dropped, so a value that ends in "//" keeps one.
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text, QUrl::StrictMode);
    // The text must be a strictly valid URL with a scheme. Text without a scheme, such as a bare
    // host name, gets the fallback.
    return url.isValid() && !url.scheme().isEmpty() ? url : fallback;
}

QUrl base()
{
    // An unset variable and a set but blank one both end in the fallback.
    if (!qEnvironmentVariableIsSet("QUELBY_API"))
        return base(std::nullopt);
    return base(qEnvironmentVariable("QUELBY_API"));
}

} // namespace AccountAPI

AccountState::AccountState(Setup setup, QObject* parent)
    : QObject(parent), m_mode(std::move(setup.mode)), m_keepsFiles(setup.keepsFiles), m_apiBase(AccountAPI::base()),
      m_vault(setup.vault ? *setup.vault
                          : SecretVault(setup.supportDirectory / "vault", SecretVault::machineID(),
                                        static_cast<std::uint32_t>(::getuid()))),
      m_successCue(std::move(setup.successCue)), m_traceMark(std::move(setup.traceMark)),
      m_openBrowser(setup.openBrowser)
{
    // An injected client is borrowed. Otherwise this object owns one in m_ownGoogle, so m_google
    // is never null after this.
    if (setup.google) {
        m_google = setup.google;
    } else {
        // Moving openBrowser out of setup here is valid only because m_openBrowser was already
        // copied from it in the initialiser list.
        std::function<void(const QUrl&)> openBrowser = std::move(setup.openBrowser);
        m_ownGoogle = std::make_unique<GoogleOAuth>(
            [sources = OAuthClientConfig::standardSources(setup.defaults)] {
                return OAuthClientConfig::load(QStringLiteral("google"), QStringLiteral("QB_GOOGLE_CLIENT"), sources);
            },
            [openBrowser](const QUrl& url) {
                lastAuth() = url;
                if (openBrowser)
                    openBrowser(url);
            });
        m_google = m_ownGoogle.get();
    }
    // Loaded before the fake-mode return, so fake runs get a device id as well.
    m_deviceUID = loadDeviceUID(setup.supportDirectory, m_keepsFiles);

    if (m_mode.isFake()) {
        loadFake(*m_mode.fake);
        return;
    }
    // restoring is set and needsSignIn cleared up front, so views show a restore under way rather
    // than a sign-in prompt until finishRestore decides.
    m_signInAvailable = m_google->config().has_value();
    m_restoring = true;
    m_needsSignIn = false;
    // Started from the event loop, so the restore always ends on a later turn
    // (a read that finished before it was awaited would otherwise end it here,
    // inside the constructor, before anyone could watch).
    QMetaObject::invokeMethod(this, [this] { restore(); }, Qt::QueuedConnection);
}

AccountState::~AccountState()
{
    // A sign-in still waiting has nobody left to tell.
    if (m_cancel)
        m_cancel->cancel();
}

QUrl AccountState::lastAuthURL()
{
    return lastAuth();
}

void AccountState::loadFake(const QString& fixture)
{
    // The fixtures "signedout" and "waiting" are signed out, and "waiting" also shows a sign-in in
    // progress. Any other fixture name is signed in as the demo user.
    const bool off = fixture == QLatin1String("signedout") || fixture == QLatin1String("waiting");
    m_signedIn = !off;
    m_needsSignIn = off;
    m_signingIn = fixture == QLatin1String("waiting");
    m_signInAvailable = true;
    if (!off)
        m_user = AccountUser{QStringLiteral("demo"), demoEmail, QStringLiteral("You"), std::nullopt};
}

void AccountState::restore()
{
    // The vault's files are read off the GUI thread; while the app's workers
    // are full the read waits for room, and the restore with it. A run that
    // keeps no files reads only a vault that exists (a vault without a machine
    // identity would otherwise make its key file).
    using Items = std::pair<std::optional<QString>, std::optional<QString>>;
    // The lambda captures a copy of the vault and the flag, not this, so the read never touches
    // the object.
    const auto read = [vault = m_vault, keepsFiles = m_keepsFiles] {
        std::error_code error;
        if (!keepsFiles && !std::filesystem::is_directory(vault.directory(), error))
            return Items();
        return Items(vault.read(tokenItem, purpose), vault.read(profileItem, purpose));
    };
    m_vaultRead.request(read, [this](const Items& items) { finishRestore(items.first, items.second); });
}

void AccountState::finishRestore(const std::optional<QString>& token, const std::optional<QString>& profile)
{
    bool adopted = false;
    // The saved pair is adopted only when nothing is signed in yet, the token is not empty and the
    // profile parses. A profile that fails to parse leaves the user signed out.
    if (!m_refreshToken && !m_signedIn && token && !token->isEmpty() && profile) {
        if (std::optional<AccountUser> user = AccountUser::fromJson(*profile)) {
            m_refreshToken = token;
            setUser(user);
            setSignedIn(true);
            setNeedsSignIn(false);
            adopted = true;
        }
    }
    // A sign-in that finished while the restore ran is left as it is; nothing
    // is deleted from the vault.
    if (!adopted && !m_signedIn)
        setNeedsSignIn(m_signInAvailable);
    setRestoring(false);
    if (m_traceMark)
        m_traceMark(QStringLiteral("account restored signedIn=") + QLatin1String(m_signedIn ? "true" : "false"));
    // The waiters are moved out before they are called. A waiter that calls whenRestored again
    // therefore runs at once, because restoring is already false.
    std::vector<std::function<void()>> waiters = std::exchange(m_restoreWaiters, {});
    for (const std::function<void()>& waiter : waiters)
        waiter();
}

void AccountState::whenRestored(std::function<void()> callback)
{
    if (!callback)
        return;
    // Callbacks queue until the restore ends; after that they run at once, on the caller's stack.
    if (m_restoring)
        m_restoreWaiters.push_back(std::move(callback));
    else
        callback();
}

void AccountState::refreshAvailability()
{
    if (m_mode.isFake())
        return;
    if (assignIfChanged(m_signInAvailable, m_google->config().has_value()))
        Q_EMIT signInAvailableChanged();
}

void AccountState::signIn()
{
    // A second signIn while one runs is ignored. The error is cleared only when an attempt gets
    // past this check.
    if (m_signingIn)
        return;
    setError(std::nullopt);
    if (m_mode.isFake())
        return;
    refreshAvailability();
    if (!m_signInAvailable) {
        setError(OAuthFailure::notConfigured().sentence());
        return;
    }
    setSigningIn(true);
    // m_generation marks the newest attempt. m_running records which attempt owns the signingIn
    // flag.
    const quint64 generation = ++m_generation;
    m_running = generation;
    m_cancel = std::make_shared<OAuthCancel>();
    runSignIn(generation, m_cancel);
}

QCoro::Task<void> AccountState::runSignIn(quint64 generation, std::shared_ptr<OAuthCancel> cancel)
{
    QPointer<AccountState> self(this);
    GoogleOAuth* google = m_google;
    const Outcome<OAuthTokens, OAuthFailure> tokens = co_await google->signIn({}, cancel);
    // Cancelled, signed out or replaced meanwhile: this sign-in is over for
    // good and adopts nothing, whatever it brought back.
    const auto abandoned = [&] { return !self || generation != m_generation; };
    if (abandoned()) {
        // An abandoned attempt clears signingIn only if it still owns the flag. cancelSignIn has
        // already zeroed m_running, and a newer signIn has stored its own generation there.
        if (self && m_running == generation) {
            m_running = 0;
            setSigningIn(false);
        }
        co_return;
    }
    if (tokens) {
        const std::optional<AccountUser> user = co_await google->profile(tokens.value().access);
        if (abandoned()) {
            if (self && m_running == generation) {
                m_running = 0;
                setSigningIn(false);
            }
            co_return;
        }
        // Both a profile and a refresh token are needed. Tokens without a refresh token end in the
        // generic failure sentence.
        if (user && tokens.value().refresh) {
            adopt(*tokens.value().refresh, *user);
            if (m_successCue)
                m_successCue();
            Q_EMIT signedInByUser();
        } else {
            setError(QStringLiteral("Google did not finish the sign-in. Try again."));
        }
    } else {
        if (tokens.failure().kind == OAuthFailure::Kind::listener)
            qCWarning(lcAccounts, "the sign-in could not listen for the browser: %s",
                      qPrintable(tokens.failure().text));
        setError(tokens.failure().sentence());
    }
    // Not abandoned means this is still the newest attempt, so m_running and m_cancel belong to it
    // and are cleared after success or failure.
    m_running = 0;
    m_cancel.reset();
    setSigningIn(false);
}

void AccountState::adopt(const QString& refresh, const AccountUser& user)
{
    // The token is kept in memory first. If the queued vault write fails it is only logged, and
    // the account lasts for this run.
    m_refreshToken = refresh;
    if (m_keepsFiles) {
        m_vaultWrites.submit([vault = m_vault, refresh, profile = user.toJson()]() -> std::error_code {
            const bool sealed =
                vault.write(tokenItem, refresh, purpose) && vault.write(profileItem, profile, purpose);
            if (!sealed)
                qCWarning(lcAccounts, "the account could not be kept in the vault; it lasts for this run");
            return sealed ? std::error_code() : std::make_error_code(std::errc::io_error);
        });
    }
    setUser(user);
    setSignedIn(true);
    setNeedsSignIn(false);
    setError(std::nullopt);
}

void AccountState::abandonSignIn()
{
    // Raising the generation is what makes a suspended runSignIn treat itself as abandoned. The
    // cancel handle is also signalled and dropped.
    ++m_generation;
    if (m_cancel) {
        m_cancel->cancel();
        m_cancel.reset();
    }
}

void AccountState::clearLocal()
{
    if (!m_mode.isFake() && m_keepsFiles) {
        // After any write still waiting, so a sign-in just made never comes back.
        m_vaultWrites.submit([vault = m_vault] {
            vault.remove(tokenItem);
            vault.remove(profileItem);
            return std::error_code();
        });
    }
    // The sign-in is abandoned before the state is cleared, so a sign-in that finishes later
    // cannot adopt after the sign-out.
    abandonSignIn();
    m_refreshToken.reset();
    setSignedIn(false);
    setUser(std::nullopt);
    setNeedsSignIn(m_signInAvailable);
}

void AccountState::signOut()
{
    // The token is copied before clearLocal resets it, so it can still be revoked afterwards.
    const std::optional<QString> token = m_refreshToken;
    clearLocal();
    setError(std::nullopt);
    if (token && !m_mode.isFake())
        m_google->revoke(*token);
}

bool AccountState::openBrowserAgain()
{
    const QUrl url = lastAuth();
    // Returns false when no authorisation URL was recorded in this process, for example with an
    // injected client or before any sign-in.
    if (!url.isValid() || url.isEmpty())
        return false;
    if (m_openBrowser)
        m_openBrowser(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void AccountState::cancelSignIn()
{
    abandonSignIn();
    // Fake mode keeps its fixture state, so a "waiting" fixture stays waiting.
    if (!m_mode.isFake()) {
        m_running = 0;
        setSigningIn(false);
        setError(std::nullopt);
    }
}

QString AccountState::loadDeviceUID(const std::filesystem::path& supportDirectory, bool store)
{
    const std::filesystem::path file = supportDirectory / "device-id";
    // A folder that cannot be used is neither read through nor written: an id
    // made meanwhile is this run's only.
    const bool usable = !store || !corvel::PrivateFiles::makeFolder(supportDirectory);
    std::string bytes;
    // A readable, non-empty id, trimmed, is reused. An empty or unreadable file leads to a fresh
    // id.
    if (usable && !corvel::AtomicFile::read(file, bytes, 4096)) {
        const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).trimmed();
        if (!text.isEmpty())
            return text;
    }
    // A fresh id is a lower-case UUID without braces. It is written with mode 0600 only when files
    // are kept and the folder is usable; otherwise each run gets a new one.
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (store && usable)
        corvel::AtomicFile::write(file, made.toStdString(), 0600);
    return made;
}

void AccountState::setSignedIn(bool signedIn)
{
    // Like each setter below, this emits its signal only when the value actually changes, so
    // repeated calls with the same state stay silent.
    if (assignIfChanged(m_signedIn, signedIn))
        Q_EMIT signedInChanged();
}

void AccountState::setUser(const std::optional<AccountUser>& user)
{
    if (assignIfChanged(m_user, user))
        Q_EMIT userChanged();
}

void AccountState::setNeedsSignIn(bool needs)
{
    if (assignIfChanged(m_needsSignIn, needs))
        Q_EMIT needsSignInChanged();
}

void AccountState::setRestoring(bool restoring)
{
    if (assignIfChanged(m_restoring, restoring))
        Q_EMIT restoringChanged();
}

void AccountState::setSigningIn(bool signingIn)
{
    if (assignIfChanged(m_signingIn, signingIn))
        Q_EMIT signingInChanged();
}

void AccountState::setError(const std::optional<QString>& error)
{
    if (assignIfChanged(m_error, error))
        Q_EMIT errorChanged();
}
