#pragma once

#include "Base/Published.h"
#include "Base/QueuedWrites.h"
#include "Base/SecretVault.h"
#include "Modules/Account/AccountUser.h"
#include "Modules/Account/GoogleOAuth.h"
#include "Platform/SerialWork.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class Defaults;

// The account service's base address: "QUELBY_API" without surrounding
// blanks and one trailing slash, else the default.
namespace AccountAPI {
QUrl base();
QUrl base(const std::optional<QString>& environment);
} // namespace AccountAPI

// Who is signed in. The user signs in with Google in the browser; the refresh
// token and the profile are kept sealed in the vault ("account.v1",
// "account-profile.v1", purpose "account"), restored at every launch and
// forgotten (and the grant revoked) at sign-out. A build whose Google client
// is not configured can never sign anyone in, so its account never asks for
// a sign-in: nothing local is ever locked behind one. GUI thread only.
class AccountState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged FINAL)
    Q_PROPERTY(AccountUser user READ userValue NOTIFY userChanged FINAL)
    Q_PROPERTY(bool needsSignIn READ needsSignIn WRITE setNeedsSignIn NOTIFY needsSignInChanged FINAL)
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged FINAL)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged FINAL)
    Q_PROPERTY(std::optional<QString> error READ error WRITE setError NOTIFY errorChanged FINAL)
    // The error for the views: empty when there is none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged FINAL)
    Q_PROPERTY(bool signInAvailable READ signInAvailable NOTIFY signInAvailableChanged FINAL)
public:
    // A named demonstration account (no network, no vault), or the real one.
    // The fixtures: "signedout", "waiting" (a sign-in under way), anything
    // else a signed-in demonstration user.
    struct Mode {
        std::optional<QString> fake;

        static Mode live() { return {}; }
        static Mode demo(const QString& name) { return {name}; }
        bool isFake() const { return fake.has_value(); }
        bool operator==(const Mode&) const = default;
    };

    struct Setup {
        Mode mode = Mode::live();
        // Holds "device-id" and the vault folder.
        std::filesystem::path supportDirectory;
        // False in runs that write nothing: the account then lives for the
        // run only (no "device-id", nothing written to or removed from the vault).
        bool keepsFiles = true;
        // None: the vault in the support folder with this machine's identity.
        std::optional<SecretVault> vault;
        // None: a client of its own on the standard Google addresses, with
        // the client settings found in the environment, `defaults`, the
        // catalog folder or the build.
        GoogleOAuth* google = nullptr;
        const Defaults* defaults = nullptr;
        // Opens the consent page in the user's browser.
        std::function<void(const QUrl&)> openBrowser;
        std::function<void()> successCue;
        std::function<void(const QString&)> traceMark;
    };

    explicit AccountState(Setup setup, QObject* parent = nullptr);
    ~AccountState() override;

    // The last consent page the account's own browser opener opened (the
    // onboarding offers it again).
    static QUrl lastAuthURL();
    static inline const QString demoEmail = QStringLiteral("you@example.com");

    Mode mode() const { return m_mode; }
    const QUrl& apiBase() const { return m_apiBase; }
    const QString& deviceUID() const { return m_deviceUID; }
    GoogleOAuth& google() { return *m_google; }
    const SecretVault& vault() const { return m_vault; }
    // Waits for the vault's writes and removals asked for so far (made off the GUI thread).
    void flush() { m_vaultWrites.flush(); }

    bool signedIn() const { return m_signedIn; }
    const std::optional<AccountUser>& user() const { return m_user; }
    AccountUser userValue() const { return m_user.value_or(AccountUser{}); }
    // The views should offer a sign-in (never in a build that cannot sign in).
    bool needsSignIn() const { return m_needsSignIn; }
    void setNeedsSignIn(bool needs);
    bool restoring() const { return m_restoring; }
    bool signingIn() const { return m_signingIn; }
    // The last sign-in problem, for the user.
    const std::optional<QString>& error() const { return m_error; }
    void setError(const std::optional<QString>& error);
    QString errorText() const { return m_error.value_or(QString()); }
    // A Google client is configured, so signing in can work.
    bool signInAvailable() const { return m_signInAvailable; }

    // Callbacks to run once the launch-time restore is over (at once when it is).
    void whenRestored(std::function<void()> callback);

    Q_INVOKABLE void signIn();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void cancelSignIn();
    // Opens the last consent page again; false when no sign-in opened one.
    Q_INVOKABLE bool openBrowserAgain();
    // Makes this refresh token and user the signed-in account and stores them.
    void adopt(const QString& refresh, const AccountUser& user);
    // The current refresh token, for the status menu's sign-out.
    const std::optional<QString>& refreshToken() const { return m_refreshToken; }

    // The installation's identifier in `supportDirectory`/"device-id", made
    // and stored on first use.
    static QString loadDeviceUID(const std::filesystem::path& supportDirectory, bool store = true);

Q_SIGNALS:
    void signedInChanged();
    void userChanged();
    void needsSignInChanged();
    void restoringChanged();
    void signingInChanged();
    void errorChanged();
    void signInAvailableChanged();
    // A browser sign-in (not a restore) made the user signed in.
    void signedInByUser();

private:
    void loadFake(const QString& fixture);
    void restore();
    void finishRestore(const std::optional<QString>& token, const std::optional<QString>& profile);
    QCoro::Task<void> runSignIn(quint64 generation, std::shared_ptr<OAuthCancel> cancel);
    void clearLocal();
    void abandonSignIn();
    void refreshAvailability();

    void setSignedIn(bool signedIn);
    void setUser(const std::optional<AccountUser>& user);
    void setRestoring(bool restoring);
    void setSigningIn(bool signingIn);

    Mode m_mode;
    bool m_keepsFiles;
    QUrl m_apiBase;
    QString m_deviceUID;
    SecretVault m_vault;
    std::unique_ptr<GoogleOAuth> m_ownGoogle;
    GoogleOAuth* m_google;
    std::function<void()> m_successCue;
    std::function<void(const QString&)> m_traceMark;
    std::function<void(const QUrl&)> m_openBrowser;

    bool m_signedIn = false;
    std::optional<AccountUser> m_user;
    bool m_needsSignIn = true;
    bool m_restoring = false;
    bool m_signingIn = false;
    std::optional<QString> m_error;
    bool m_signInAvailable = false;

    std::optional<QString> m_refreshToken;
    std::vector<std::function<void()>> m_restoreWaiters;
    // Each sign-in gets a number; cancelling or signing out moves the current
    // number on, so a sign-in that answers late can never adopt anything.
    quint64 m_generation = 0;
    quint64 m_running = 0; // the sign-in whose end clears signingIn
    std::shared_ptr<OAuthCancel> m_cancel;
    SerialWork m_vaultRead{this};
    QueuedWrites m_vaultWrites; // the sign-in's items and their removal, off the GUI thread
};
