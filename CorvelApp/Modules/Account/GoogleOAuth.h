#pragma once

#include "Base/Outcome.h"
#include "Modules/Account/AccountUser.h"
#include "Modules/Account/OAuthTypes.h"

#include <CorvelCore/Json.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class LoopbackListener;
class QNetworkAccessManager;
class QNetworkReply;

// The handle of one sign-in: cancel() ends its wait for the browser at once
// (the listener stops) and the sign-in fails with cancelled; a cancel before
// the wait begins makes it fail as soon as it gets there.
class OAuthCancel {
public:
    void cancel();
    bool cancelled() const { return m_cancelled; }

private:
    friend class GoogleOAuth;
    QPointer<LoopbackListener> m_listener;
    bool m_cancelled = false;
};

// Google's OAuth 2.0 for a desktop app: the authorisation-code flow with PKCE
// (S256) through the user's browser and a loopback redirect, token refresh
// and revocation, and the OpenID user information. Keeps no tokens: the
// callers store what it returns. Requests keep no cookies, cache or
// credentials and follow no redirection. GUI thread.
class GoogleOAuth : public QObject {
    Q_OBJECT
public:
    // The four addresses; "QUELBY_GOOGLE_OAUTH" (a base address, https or
    // this machine) replaces Google's hosts for tests and stand-ins.
    struct Endpoints {
        QUrl authorization; // ".../o/oauth2/v2/auth"
        QUrl token;         // ".../token"
        QUrl revocation;    // ".../revoke"
        QUrl userInfo;      // ".../v1/userinfo"
        static Endpoints google();
        static Endpoints under(const QUrl& base);
        static Endpoints fromEnvironment();
    };
    using ConfigSource = std::function<std::optional<OAuthClientConfig>()>;
    using Opener = std::function<void(const QUrl& consentPage)>;

    static constexpr double standardTimeout = 180;

    GoogleOAuth(ConfigSource config, Opener open, Endpoints endpoints = Endpoints::fromEnvironment(),
                QObject* parent = nullptr);
    ~GoogleOAuth() override;

    std::optional<OAuthClientConfig> config() const { return m_config ? m_config() : std::nullopt; }
    const Endpoints& endpoints() const { return m_endpoints; }

    // Seconds to wait for the browser's redirect.
    double timeout = standardTimeout;
    OAuthPKCE::RandomFill random = OAuthPKCE::systemRandom();

    // Opens the consent page with the base scopes ("openid email profile")
    // and `scopes`, waits for the redirect and exchanges the code.
    QCoro::Task<Outcome<OAuthTokens, OAuthFailure>> signIn(QStringList scopes,
                                                         std::shared_ptr<OAuthCancel> cancel = nullptr);
    // New tokens for a refresh token; one without a new refresh token keeps the old.
    QCoro::Task<Outcome<OAuthTokens, OAuthFailure>> refresh(QString refreshToken);
    // Revokes a grant in the background; the outcome is not reported.
    void revoke(const QString& token);
    QCoro::Task<std::optional<AccountUser>> profile(QString accessToken);
    QCoro::Task<std::optional<QString>> email(QString accessToken);

    // The consent page's address with its ten items in order.
    static QUrl consentPage(const QUrl& authorization, const QString& clientID, const QString& redirect,
                            const QStringList& scopes, const QString& state, const QString& challenge);
    // Pairs sorted by key, each value percent-encoded but for letters,
    // digits and "-._~", joined with "&".
    static QByteArray encode(QList<std::pair<QString, QString>> form);

private:
    QCoro::Task<Outcome<OAuthTokens, OAuthFailure>> tokens(QList<std::pair<QString, QString>> form,
                                                         std::optional<QString> previousRefresh);
    QCoro::Task<std::optional<corvel::Json>> userInfo(QString accessToken);
    QNetworkReply* post(const QUrl& url, const QByteArray& body);

    ConfigSource m_config;
    Opener m_open;
    Endpoints m_endpoints;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
