// Google sign-in end to end: a stand-in Google (fake_google.py) on 127.0.0.1
// checks PKCE, the redirect address and the client, and a real headless
// Chromium opens the consent page, as the user's browser would, and follows
// it back to the app's loopback listener.
#include "Modules/Account/AccountState.h"
#include "Modules/Integrations/IntegrationsState.h"

#include "AwaitTask.h"
#include "Patience.h"
#include "TempDir.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString chromium()
{
    // Tries the two usual executable names in turn and returns the first found on PATH. SetUp
    // skips the whole fixture when this is empty, and Browser::open calls it again for each page.
    for (const char* name : {"chromium", "chromium-browser"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// The stand-in Google, one per case (its consent page behaves as `mode` says).
class FakeGoogle {
public:
    // Starts the script under python3 in the given mode, then blocks until it prints a "PORT n"
    // line. If no such line comes within the patience time, m_base stays an invalid QUrl, which
    // the first test asserts against.
    explicit FakeGoogle(const char* mode)
    {
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments({QStringLiteral(CORVEL_FAKE_GOOGLE), QStringLiteral("--mode"), QLatin1String(mode)});
        // Stderr goes straight to the test's own stderr so the script's diagnostics show up.
        // Stdout is kept in the pipe because read() parses it line by line.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        const std::optional<QString> port = waitFor(QStringLiteral("^PORT (\\d+)$"));
        if (port)
            m_base = QUrl(QStringLiteral("http://127.0.0.1:") + *port);
    }
    // Killed and waited on for up to 3 s, so that no script outlives its case. The looping tests
    // build a fresh FakeGoogle on each pass.
    ~FakeGoogle()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    const QUrl& base() const { return m_base; }
    // The first captured group (or the whole line) of the first line printed
    // so far that matches `pattern`, waiting up to `ms` for one.
    std::optional<QString> waitFor(const QString& pattern, int ms = corvel::test::patienceMs)
    {
        // Every poll first drains new output, then scans all lines seen so far, so a line printed
        // before waitFor was called still counts.
        const QRegularExpression expression(pattern);
        std::optional<QString> found;
        (void)QTest::qWaitFor(
            [&] {
                read();
                for (const QString& line : std::as_const(m_lines)) {
                    const QRegularExpressionMatch m = expression.match(line);
                    if (m.hasMatch()) {
                        // With a group, only that group is returned; without one, the whole line
                        // is. For example, "REVOKED abc" against "^REVOKED (.*)$" gives "abc",
                        // while "CONSENT x" against "^CONSENT" gives "CONSENT x".
                        found = m.lastCapturedIndex() >= 1 ? m.captured(1) : line;
                        return true;
                    }
                }
                return false;
            },
            ms);
        // Stays nullopt on timeout. The qWaitFor result is dropped because found already tells the
        // same thing.
        return found;
    }
    QStringList lines()
    {
        read();
        return m_lines;
    }
    void read()
    {
        // A trailing partial line waits in m_buffer until its newline arrives, so a line split
        // across reads is appended whole. For example, "POR" followed by "T 5\n" becomes the
        // single line "PORT 5".
        m_buffer += m_process.readAllStandardOutput();
        for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
            m_lines.append(QString::fromUtf8(m_buffer.left(end)));
            m_buffer.remove(0, end + 1);
        }
    }
    // The script's /_release path. The "hold" test fetches it to let a waiting consent page carry
    // on to the app.
    QUrl release() const { return QUrl(m_base.toString() + QStringLiteral("/_release")); }

private:
    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
    QUrl m_base;
};

// A headless Chromium with an empty profile of its own, per page it opens.
class Browser {
public:
    // Each browser is killed and waited on before its QProcess is deleted. The profile TempDirs
    // are destroyed only after this body runs, when the member vectors go, so no folder is removed
    // under a browser that is still running.
    ~Browser()
    {
        for (QProcess* process : m_processes) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
    }
    void open(const QUrl& url)
    {
        // A new profile per page means two browsers never share cookies or state. It is kept in
        // m_profiles for as long as the Browser lives.
        auto profile = std::make_unique<corvel::test::TempDir>();
        auto* process = new QProcess;
        process->setProcessChannelMode(QProcess::MergedChannels);
        // The flags keep first-run pages, sync, component updates and background networking out of
        // the way. The URL is passed fully encoded so that its query reaches the browser byte for
        // byte.
        process->start(chromium(), {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                    QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                                    QStringLiteral("--no-first-run"),
                                    QStringLiteral("--disable-background-networking"),
                                    QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                                    QStringLiteral("--user-data-dir=") + QString::fromStdString(profile->path().string()),
                                    url.toString(QUrl::FullyEncoded)});
        m_processes.push_back(process);
        m_profiles.push_back(std::move(profile));
    }

private:
    std::vector<QProcess*> m_processes;
    std::vector<std::unique_ptr<corvel::test::TempDir>> m_profiles;
};

class BrowserSignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (chromium().isEmpty())
            GTEST_SKIP() << "no Chromium (scripts/install-deps.sh installs it)";
    }
    corvel::test::TempDir dir;
    Browser browser;

    // Builds a GoogleOAuth with a fixed client id and no secret. Its opener hands the consent URL
    // to the fixture's headless browser, and its endpoints all sit under the script's base URL.
    std::unique_ptr<GoogleOAuth> googleFor(const FakeGoogle& fake)
    {
        auto google = std::make_unique<GoogleOAuth>(
            [] { return std::optional(OAuthClientConfig{QStringLiteral("test-client.apps"), std::nullopt}); },
            [this](const QUrl& consent) { browser.open(consent); }, GoogleOAuth::Endpoints::under(fake.base()));
        // Set to 60, in step with the 60000 ms that settled() allows the sign-in.
        google->timeout = 60;
        return google;
    }
    std::unique_ptr<AccountState> accountWith(GoogleOAuth& google)
    {
        AccountState::Setup setup;
        // The vault lives inside the fixture's temp dir, which is why RefusalsAndTheirSentences
        // can look there for account.v1.
        setup.supportDirectory = dir.path();
        setup.vault = SecretVault(dir / "vault", std::string(32, 'b'), 1000);
        setup.google = &google;
        auto account = std::make_unique<AccountState>(std::move(setup));
        // Waits for the constructor's restore to finish, so that signIn() is not called while
        // restoring is still in progress.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !account->restoring(); }, corvel::test::patienceMs));
        return account;
    }
    static bool settled(AccountState& account)
    {
        // Returns false if signing in is still running after 60 s. Callers assert on it, so a
        // stuck browser fails the case instead of letting it read half-done state.
        return QTest::qWaitFor([&] { return !account.signingIn(); }, 60000);
    }
};

} // namespace

TEST_F(BrowserSignIn, ApprovingSignsInAndSigningOutRevokes)
{
    // Both consent-page modes run through the same flow. Each pass gets its own script, client and
    // AccountState, but shares the fixture's dir and Browser.
    for (const char* mode : {"approve", "form"}) {
        SCOPED_TRACE(mode);
        FakeGoogle fake(mode);
        ASSERT_TRUE(fake.base().isValid());
        std::unique_ptr<GoogleOAuth> google = googleFor(fake);
        std::unique_ptr<AccountState> account = accountWith(*google);
        account->signIn();
        ASSERT_TRUE(settled(*account));
        EXPECT_EQ(account->error(), std::nullopt);
        // On failure, everything the script printed is shown, which tells how far the exchange
        // got.
        ASSERT_TRUE(account->signedIn()) << fake.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(account->user()->name, QStringLiteral("Ada Lovelace"));
        EXPECT_TRUE(fake.lines().contains(QStringLiteral("TOKEN authorization_code")))
            << "the verifier matched the challenge";
        // The token is read before signOut so it can be compared with what the script reports as
        // revoked. It is dereferenced unchecked because signedIn was asserted above.
        const QString refresh = *account->refreshToken();
        account->signOut();
        // If no REVOKED line appears, waitFor returns nullopt, which never equals refresh, so a
        // missing revoke also fails here.
        EXPECT_TRUE(fake.waitFor(QStringLiteral("^REVOKED (.*)$")) == refresh);
    }
}

TEST_F(BrowserSignIn, RefusalsAndTheirSentences)
{
    // One refusal case: the script's mode, the exact sentence the user sees, and a script line
    // showing where the flow stopped.
    struct Row {
        const char* mode;
        QString error;
        const char* serverLine;
    };
    // "deny" stops at the consent page. "wrong" gets through consent, but the token endpoint
    // refuses the verifier, and the app reports that with the remove-and-sign-in-again sentence.
    const Row rows[] = {
        {"deny", QStringLiteral("You did not allow access."), "^CONSENT"},
        {"wrong", QStringLiteral("Google no longer accepts this sign-in. Remove the account and sign in again."),
         "^TOKEN REFUSED verifier$"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        FakeGoogle fake(row.mode);
        std::unique_ptr<GoogleOAuth> google = googleFor(fake);
        std::unique_ptr<AccountState> account = accountWith(*google);
        account->signIn();
        ASSERT_TRUE(settled(*account));
        EXPECT_FALSE(account->signedIn());
        EXPECT_EQ(account->error(), row.error);
        EXPECT_TRUE(fake.waitFor(QLatin1String(row.serverLine)));
        // A refused sign-in stores no account file in the vault.
        EXPECT_FALSE(std::filesystem::exists(dir / "vault" / "account.v1"));
    }
}

// A redirect with a forged state reaches the listener first: it is shown the
// error page and ignored, and the real one that follows signs the user in.
TEST_F(BrowserSignIn, AForgedRedirectIsIgnored)
{
    FakeGoogle fake("foreign");
    std::unique_ptr<GoogleOAuth> google = googleFor(fake);
    std::unique_ptr<AccountState> account = accountWith(*google);
    account->signIn();
    ASSERT_TRUE(settled(*account));
    EXPECT_TRUE(fake.lines().contains(QStringLiteral("FOREIGN SENT")));
    EXPECT_TRUE(account->signedIn());
    EXPECT_FALSE(fake.lines().contains(QStringLiteral("TOKEN REFUSED code"))) << "the forged code was never sent";
}

TEST_F(BrowserSignIn, ACancelledSignInIgnoresTheLateRedirect)
{
    FakeGoogle fake("hold");
    std::unique_ptr<GoogleOAuth> google = googleFor(fake);
    std::unique_ptr<AccountState> account = accountWith(*google);
    account->signIn();
    // Cancels only once the consent page is reached, so the listener is running and the browser is
    // being held by the script.
    ASSERT_TRUE(fake.waitFor(QStringLiteral("^CONSENT")));
    account->cancelSignIn();
    // Checked at once: cancelSignIn ends signingIn without waiting for the event loop.
    EXPECT_FALSE(account->signingIn());
    QNetworkAccessManager network;
    // The reply is owned by a unique_ptr so it is freed when the test ends. The request lets the
    // held page go on to the app's listener.
    std::unique_ptr<QNetworkReply> release(network.get(QNetworkRequest(fake.release())));
    ASSERT_TRUE(fake.waitFor(QStringLiteral("^GOING$"))) << "the consent page went back to the app";
    // 300 ms gives a late redirect time to arrive and be handled. Without the pause, the checks
    // below could pass only because nothing had happened yet.
    QTest::qWait(300);
    EXPECT_FALSE(account->signedIn());
    EXPECT_EQ(account->error(), std::nullopt);
    EXPECT_FALSE(fake.lines().contains(QStringLiteral("TOKEN authorization_code")));
}

TEST_F(BrowserSignIn, ConnectingGmailAsksForItsReadScope)
{
    FakeGoogle fake("approve");
    // A catalog with one app whose "google" auth lists a single read scope. That scope is what
    // connecting must add to the consent request.
    const ConnectionCatalog catalog(ConnectionCatalog::parse(R"({"version":1,"apps":[
        {"id":"gmail","name":"Gmail","group":"Google","hosts":["gmail.googleapis.com"],
         "auth":[{"type":"google","scopeRead":["https://www.googleapis.com/auth/gmail.readonly"]}],"actions":[]}]})"));
    IntegrationsState::Setup setup;
    // The store's key function returns the same fixed key every time, so encrypting connections
    // does not depend on the host.
    setup.store = std::make_unique<ConnectionStore>(dir / "connections.v1", [] {
        SecretVault::SymmetricKey key;
        key.fill(4);
        return std::optional(key);
    });
    setup.google = googleFor(fake);
    setup.catalog = &catalog;
    IntegrationsState integrations(std::move(setup));
    // The task's nullopt means connecting finished without an error.
    EXPECT_EQ(corvel::test::await(integrations.connectGoogleApps({QStringLiteral("gmail")})), std::nullopt);
    // The consent request carries the three sign-in scopes first, then the app's read scope,
    // joined by single spaces.
    EXPECT_EQ(fake.waitFor(QStringLiteral("^CONSENT (.*)$")),
              QStringLiteral("openid email profile https://www.googleapis.com/auth/gmail.readonly"));
    ASSERT_EQ(integrations.store().connections().size(), 1);
    // The connection's account is the address the script's profile endpoint returned for the
    // signed-in user.
    EXPECT_EQ(integrations.store().connections().front().account, QStringLiteral("ada@example.com"));
}
