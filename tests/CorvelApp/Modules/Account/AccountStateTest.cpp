// The account with its real vault in a temporary folder and a scripted Google
// on 127.0.0.1; the "browser" follows the consent page's redirect itself, or
// holds it so the test decides when it arrives.
#include "Modules/Account/AccountState.h"

#include "AwaitTask.h"
#include "HeldPool.h"
#include "ScriptedServer.h"
#include "SlowDisk.h"
#include "TempDir.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <fstream>

using corvel::test::ScriptedServer;

namespace {

// Each test gets a temporary folder for the vault and device id, and a scripted server that
// answers /token with tokenAnswer and /v1/userinfo with a fixed profile. The browser opener turns
// the consent URL into the redirect Google would send back.
class Account : public ::testing::Test {
protected:
    corvel::test::TempDir dir;
    ScriptedServer server;
    QNetworkAccessManager browser;
    // When false, the config provider returns no client, as in a build without sign-in.
    bool configured = true;
    // When false, the opener only records the redirect in pending, and the test calls arrive()
    // later.
    bool follow = true;
    QUrl pending; // the redirect a holding browser has not followed yet
    // Counts successCue calls; traceMark appends to marks.
    int cues = 0;
    QStringList marks;
    // Tests that need a reply without a refresh token replace this before signing in.
    QByteArray tokenAnswer = R"({"access_token":"ya29.a","expires_in":3600,"refresh_token":"1//r"})";
    std::unique_ptr<GoogleOAuth> google;

    void SetUp() override
    {
        // Any other path, such as /revoke, gets an empty JSON object.
        server.handler = [this](const ScriptedServer::Request& r) -> ScriptedServer::Reply {
            if (r.target == "/token")
                return {200, tokenAnswer};
            if (r.target == "/v1/userinfo")
                return {200, R"({"sub":"42","email":"ada@example.com","name":"Ada"})"};
            return {200, "{}"};
        };
        google = std::make_unique<GoogleOAuth>(
            [this] {
                return configured ? std::optional(OAuthClientConfig{QStringLiteral("cid"), std::nullopt})
                                  : std::nullopt;
            },
            [this](const QUrl& consent) {
                // The redirect goes to the consent URL's redirect_uri with code "c" and the same
                // state, percent-encoded, so the account accepts it as its own.
                const QUrlQuery query(consent);
                pending = QUrl(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
                pending.setQuery(QStringLiteral("code=c&state=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(query.queryItemValue(QStringLiteral("state")))));
                if (follow)
                    arrive();
            },
            GoogleOAuth::Endpoints::under(QUrl(server.base())));
    }

    // The browser follows the redirect; true once it has its answer (or was refused).
    bool arrive()
    {
        QNetworkReply* reply = browser.get(QNetworkRequest(pending));
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        QSignalSpy done(reply, &QNetworkReply::finished);
        // When following, it returns true without waiting, because it runs inside the opener; when
        // holding, it waits up to 5 s for the reply.
        return follow || done.wait(5000);
    }

    // Every call builds a new vault object over the same folder with the same arguments, so the
    // test can read back what the account wrote.
    SecretVault vault() const { return SecretVault(dir / "vault", std::string(32, 'a'), 1000); }

    // Live mode by default. The success cue and trace hooks feed cues and marks.
    std::unique_ptr<AccountState> make(AccountState::Mode mode = AccountState::Mode::live())
    {
        AccountState::Setup setup;
        setup.mode = std::move(mode);
        setup.supportDirectory = dir.path();
        setup.vault = vault();
        setup.google = google.get();
        setup.successCue = [this] { ++cues; };
        setup.traceMark = [this](const QString& mark) { marks.append(mark); };
        return std::make_unique<AccountState>(std::move(setup));
    }
    // True once restoring has ended within 5 s.
    static bool restored(AccountState& account)
    {
        return QTest::qWaitFor([&] { return !account.restoring(); }, 5000);
    }
    // True once no sign-in is running within 10 s; the whole exchange with the server fits in that
    // time.
    static bool settled(AccountState& account)
    {
        return QTest::qWaitFor([&] { return !account.signingIn(); }, 10000);
    }
};

} // namespace

// A configured base is trimmed of whitespace and loses one trailing slash, so "//" at the end
// leaves "/". A blank or unusable value gives the same fallback as no value.
TEST(AccountAPI, BaseAddress)
{
    const QUrl fallback = AccountAPI::base(std::nullopt);
    EXPECT_EQ(AccountAPI::base(QStringLiteral(" \thttps://api.example.com/v1/ ")),
              QUrl(QStringLiteral("https://api.example.com/v1")));
    EXPECT_EQ(AccountAPI::base(QStringLiteral("https://api.example.com//")),
              QUrl(QStringLiteral("https://api.example.com/")));
    EXPECT_EQ(AccountAPI::base(QStringLiteral("  \t ")), fallback);
    EXPECT_EQ(AccountAPI::base(QStringLiteral("not a url")), fallback);
}

TEST_F(Account, DeviceIdentifierIsMadeOnceAndKept)
{
    // A new identifier is 36 lowercase characters, saved under the support folder.
    const QString first = AccountState::loadDeviceUID(dir.path());
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(first, first.toLower());
    // Rewrites the file with a trailing newline to check that reading trims it.
    std::ofstream(dir / "device-id") << first.toStdString() << "\n";
    EXPECT_EQ(AccountState::loadDeviceUID(dir.path()), first) << "a trailing newline is not part of it";
    EXPECT_EQ(make()->deviceUID(), first);
}

TEST_F(Account, RestoreNeedsTheTokenAndTheProfile)
{
    // Stores only the refresh token, with no profile.
    ASSERT_TRUE(vault().write("account.v1", QStringLiteral("1//stored"), "account"));
    std::unique_ptr<AccountState> account = make();
    EXPECT_TRUE(account->restoring());
    EXPECT_FALSE(account->needsSignIn()) << "no sign-in view while restoring";
    QStringList order;
    // Callbacks queued while restoring run in the order they were added.
    account->whenRestored([&] { order.append(QStringLiteral("first")); });
    account->whenRestored([&] { order.append(QStringLiteral("second")); });
    ASSERT_TRUE(restored(*account));
    EXPECT_FALSE(account->signedIn());
    EXPECT_TRUE(account->needsSignIn());
    // A token without a profile does not count as signed in, and the trace records that.
    EXPECT_EQ(marks, QStringList{QStringLiteral("account restored signedIn=false")});
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // Once restored, a new callback runs at once.
    account->whenRestored([&] { order.append(QStringLiteral("after")); });
    EXPECT_EQ(order.size(), 3) << "runs at once once restored";
    EXPECT_TRUE(std::filesystem::exists(dir / "vault" / "account.v1")) << "nothing is deleted";

    // With the profile stored too, a new account restores as signed in.
    ASSERT_TRUE(vault().write("account-profile.v1", QStringLiteral(R"({"id":"42","email":"ada@example.com"})"),
                              "account"));
    account = make();
    ASSERT_TRUE(restored(*account));
    EXPECT_TRUE(account->signedIn());
    EXPECT_FALSE(account->needsSignIn());
    EXPECT_EQ(account->user()->email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(account->refreshToken(), QStringLiteral("1//stored"));
}

// A vault read the app's full workers refuse waits for room: the account
// neither stays restoring nor forgets who was signed in.
TEST_F(Account, ARestoreTheBusyWorkersRefuseWaitsForRoom)
{
    ASSERT_TRUE(vault().write("account.v1", QStringLiteral("1//stored"), "account"));
    ASSERT_TRUE(vault().write("account-profile.v1", QStringLiteral(R"({"id":"42","email":"ada@example.com"})"),
                              "account"));
    std::unique_ptr<AccountState> account;
    {
        // Fills the shared background workers so the vault read cannot start yet.
        corvel::test::HeldPool held;
        held.fill();
        account = make();
        // Exactly one job, the account's restore, is waiting for room.
        ASSERT_TRUE(QTest::qWaitFor([] { return BackgroundWork::shared().waitingForRoom() == 1; }, 5000));
        EXPECT_TRUE(account->restoring());
        // Releasing the workers lets the queued read run and finish the restore.
        held.release();
    }
    ASSERT_TRUE(restored(*account));
    EXPECT_TRUE(account->signedIn());
    EXPECT_EQ(account->user()->email, QStringLiteral("ada@example.com"));
}

// A build that cannot sign anyone in never asks for a sign-in, so nothing
// local is ever locked behind one.
TEST_F(Account, WithoutAClientNothingAsksForASignIn)
{
    configured = false;
    std::unique_ptr<AccountState> account = make();
    ASSERT_TRUE(restored(*account));
    EXPECT_FALSE(account->signInAvailable());
    EXPECT_FALSE(account->needsSignIn());
    // Without a client, signIn sets an error and starts nothing, and no request reaches the
    // server.
    account->signIn();
    EXPECT_EQ(account->error(), QStringLiteral("Sign-in is not set up in this build yet."));
    EXPECT_FALSE(account->signingIn());
    account->signOut();
    EXPECT_FALSE(account->needsSignIn());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Account, SigningInStoresTheAccountAndSigningOutRevokes)
{
    std::unique_ptr<AccountState> account = make();
    ASSERT_TRUE(restored(*account));
    QSignalSpy byUser(account.get(), &AccountState::signedInByUser);
    account->signIn();
    EXPECT_TRUE(account->signingIn());
    // A second signIn while one runs must leave even this error as it was.
    account->setError(QStringLiteral("left over"));
    account->signIn();
    EXPECT_EQ(account->error(), QStringLiteral("left over")) << "a second sign-in while one runs changes nothing";
    ASSERT_TRUE(settled(*account));
    EXPECT_TRUE(account->signedIn());
    EXPECT_EQ(account->error(), std::nullopt);
    EXPECT_EQ(account->user()->name, QStringLiteral("Ada"));
    EXPECT_EQ(cues, 1);
    EXPECT_EQ(byUser.count(), 1);
    // Waits for the vault writes made off the GUI thread before reading them back.
    account->flush(); // the vault is written off the GUI thread
    EXPECT_EQ(vault().read("account.v1", "account"), QStringLiteral("1//r"));
    // The stored profile reads back equal to the signed-in user.
    EXPECT_EQ(AccountUser::fromJson(*vault().read("account-profile.v1", "account")), account->user());

    account->signOut();
    EXPECT_FALSE(account->signedIn());
    EXPECT_TRUE(account->needsSignIn());
    account->flush();
    EXPECT_FALSE(vault().read("account.v1", "account"));
    EXPECT_FALSE(std::filesystem::exists(dir / "vault" / "account-profile.v1"));
    // The revoke is sent after signing out and is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().back().target == "/revoke"; }, 3000));
    // The refresh token "1//r" sent form-encoded.
    EXPECT_EQ(server.requests().back().body, QByteArray("token=1%2F%2Fr"));
}

// On a disk whose synced writes take 300 ms each, the sign-in's vault items
// are sealed and written off the GUI thread: it never waits for a sync.
TEST_F(Account, ASignInOnASlowDiskNeverHoldsTheGuiThread)
{
    std::unique_ptr<AccountState> account = make();
    ASSERT_TRUE(restored(*account));
    // From here on every synced write takes 300 ms.
    const corvel::test::SlowDisk disk(std::chrono::milliseconds(300));
    account->signIn();
    ASSERT_TRUE(settled(*account));
    ASSERT_TRUE(account->signedIn());
    account->flush();
    EXPECT_GT(disk.syncs(), 0) << "the vault was written through the slow disk";
    // Syncs done on the test's own thread, which is the GUI thread.
    EXPECT_EQ(disk.syncsHere(), 0) << "the GUI thread never waited for a sync";
    EXPECT_EQ(vault().read("account.v1", "account"), QStringLiteral("1//r"));
}

TEST_F(Account, ASignInWithoutARefreshTokenStoresNothing)
{
    // A token reply without a refresh_token.
    tokenAnswer = R"({"access_token":"ya29.a","expires_in":3600})";
    std::unique_ptr<AccountState> account = make();
    ASSERT_TRUE(restored(*account));
    account->signIn();
    ASSERT_TRUE(settled(*account));
    EXPECT_FALSE(account->signedIn());
    // Without a refresh token the sign-in fails with a retry sentence and writes no vault file.
    EXPECT_EQ(account->error(), QStringLiteral("Google did not finish the sign-in. Try again."));
    account->flush();
    EXPECT_FALSE(std::filesystem::exists(dir / "vault" / "account.v1"));
}

// Signing out or cancelling ends a waiting sign-in for good: the browser's
// redirect arriving afterwards signs nobody in.
TEST_F(Account, AnAbandonedSignInNeverComesBack)
{
    // Holding, so the redirect waits in pending until the test sends it.
    follow = false;
    for (const char* how : {"cancel", "sign out"}) {
        SCOPED_TRACE(how);
        std::unique_ptr<AccountState> account = make();
        ASSERT_TRUE(restored(*account));
        account->signIn();
        ASSERT_TRUE(account->signingIn());
        ASSERT_TRUE(pending.isValid());
        if (std::string(how) == "cancel") {
            account->cancelSignIn();
            EXPECT_FALSE(account->signingIn());
        } else {
            account->signOut();
        }
        // The late redirect is sent after the sign-in was abandoned.
        ASSERT_TRUE(arrive()) << "the late redirect was sent";
        ASSERT_TRUE(settled(*account)) << "the abandoned sign-in has ended";
        EXPECT_FALSE(account->signedIn());
        EXPECT_EQ(account->error(), std::nullopt);
        account->flush();
        EXPECT_FALSE(std::filesystem::exists(dir / "vault" / "account.v1"));
        // The code in the late redirect was never exchanged for tokens.
        EXPECT_EQ(std::count_if(server.requests().begin(), server.requests().end(),
                                [](const auto& r) { return r.target == "/token"; }),
                  0)
            << "the code was never exchanged";
    }
}

TEST_F(Account, DemonstrationFixtures)
{
    // The "waiting" fixture looks like a sign-in in progress without ever restoring.
    std::unique_ptr<AccountState> waiting = make(AccountState::Mode::demo(QStringLiteral("waiting")));
    EXPECT_TRUE(waiting->signingIn());
    EXPECT_TRUE(waiting->needsSignIn());
    EXPECT_FALSE(waiting->signedIn());
    EXPECT_FALSE(waiting->restoring());
    // Stores a value beforehand to show that signOut in demo mode leaves the vault alone.
    ASSERT_TRUE(vault().write("account.v1", QStringLiteral("keep"), "account"));
    waiting->signOut();
    waiting->flush();
    EXPECT_EQ(vault().read("account.v1", "account"), QStringLiteral("keep")) << "no vault file is touched";

    // The "demo" fixture is signed in as "You", and signIn sends no request.
    std::unique_ptr<AccountState> demo = make(AccountState::Mode::demo(QStringLiteral("demo")));
    EXPECT_TRUE(demo->signedIn());
    EXPECT_EQ(demo->user()->name, QStringLiteral("You"));
    demo->signIn();
    EXPECT_TRUE(server.requests().isEmpty());
}
