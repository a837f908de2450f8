// Erasing everything in a temporary home, and opening at login through a
// real XDG autostart entry that a real launcher (dex) reads.
#include "Base/Defaults.h"
#include "Base/QueuedWrites.h"
#include "Base/StoreFile.h"
#include "Modules/Account/AccountState.h"
#include "Modules/Account/DataEraser.h"
#include "Modules/Account/LoginItem.h"
#include "Modules/Integrations/IntegrationsState.h"

#include "AwaitTask.h"
#include "ScriptedServer.h"
#include "TempDir.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <unistd.h>
#include <vector>

using corvel::test::ScopedEnv;
using corvel::test::ScriptedServer;

namespace {

// Creates the parent folders, then writes text. The default "x" only makes the file non-empty.
void put(const std::filesystem::path& file, const std::string& text = "x")
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A home of the test's own, with every XDG folder in it.
struct TemporaryHome {
    // Member order matters here. dir exists before home is derived from it, and the ScopedEnv
    // members then point HOME and the three XDG variables into it. Destruction runs in reverse, so
    // the variables are restored before the folder goes.
    corvel::test::TempDir dir;
    std::filesystem::path home = dir / "home";
    ScopedEnv homeVar{"HOME", home.string()};
    ScopedEnv data{"XDG_DATA_HOME", (home / ".local" / "share").string()};
    ScopedEnv config{"XDG_CONFIG_HOME", (home / ".config").string()};
    ScopedEnv cache{"XDG_CACHE_HOME", (home / ".cache").string()};
};

// Only regular files are listed, with paths relative to root, so empty folders left behind do not
// show. Sorting makes the comparison with a fixed vector independent of directory order.
std::vector<std::string> filesUnder(const std::filesystem::path& root)
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            out.push_back(std::filesystem::relative(entry.path(), root).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(DataEraser, EverythingOfTheAppGoesAndNothingElse)
{
    TemporaryHome home;
    ScriptedServer google;
    // Any request without a queued answer gets 200 "{}", so both revoke calls succeed.
    google.fallback = {200, "{}"};
    // standard() reads the XDG variables TemporaryHome set, so every place lies under the temp
    // home. Support sits under a different folder name from connections, caches and configuration.
    const DataEraser::Places places = DataEraser::Places::standard();
    EXPECT_EQ(places.support, home.home / ".local/share/Corvel");
    EXPECT_EQ(places.connections, home.home / ".local/share/Quelby");
    EXPECT_EQ(places.caches, home.home / ".cache/Quelby");
    EXPECT_EQ(places.configuration, home.home / ".config/Quelby");

    // What the app keeps, and what belongs to others.
    put(places.support / "planner.json");
    // The app's own files go in each of its places, and files belonging to others sit beside them
    // in the same XDG folders. The erase must tell the two apart.
    put(places.support / "sounds-v1" / "tap.wav");
    put(*places.caches / "logos" / "github.png");
    put(*places.connections / "connections.v1.old", "set aside earlier");
    put(home.home / "notes.txt", "mine");
    put(home.home / ".local/share/other-app/data.db");
    put(home.home / ".config/autostart/other-app.desktop", "[Desktop Entry]\n");
    put(home.home / ".cache/other-app/c");

    // Writes the login decision and one ordinary setting to the real settings file under the temp
    // config home, so the erase has a settings file to remove.
    Defaults defaults(Defaults::standardPath());
    defaults.setBool(LoginItem::decidedKey, true);
    defaults.setString(QStringLiteral("main.section"), QStringLiteral("account"));
    ASSERT_TRUE(defaults.sync());
    XdgAutostart autostart(XdgAutostart::standardConfigHome(), QStringLiteral("com.ferrolin.quelby"),
                           {QStringLiteral("/usr/bin/quelby"), QStringLiteral("--login-launch")});
    LoginItem loginItem(autostart, defaults);
    // Turning the item on writes the app's autostart entry next to the other app's entry, and only
    // the app's own must go.
    loginItem.change(true);
    ASSERT_TRUE(loginItem.enabled());

    // The vault is keyed to this machine and the current uid. The account refresh token and
    // profile written here are what AccountState restores, which is why it becomes signed in below
    // without a browser.
    const SecretVault vault(places.support / "vault", SecretVault::machineID(), static_cast<std::uint32_t>(::getuid()));
    ASSERT_TRUE(vault.write("account.v1", QStringLiteral("1//account"), "account"));
    ASSERT_TRUE(vault.write("account-profile.v1", QStringLiteral(R"({"id":"1","email":"a@x"})"), "account"));
    // An empty opener: this client never opens a consent page.
    GoogleOAuth accountGoogle([] { return std::optional(OAuthClientConfig{QStringLiteral("c"), std::nullopt}); }, {},
                              GoogleOAuth::Endpoints::under(QUrl(google.base())));
    AccountState::Setup accountSetup;
    accountSetup.supportDirectory = places.support;
    accountSetup.google = &accountGoogle;
    AccountState account(accountSetup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return account.signedIn(); }, 5000));

    IntegrationsState::Setup setup;
    // The store uses its default file under the data home, with a key derived from the support
    // folder. This puts connections.v1 where the erase is expected to look.
    setup.store = std::make_unique<ConnectionStore>(ConnectionStore::defaultFile(),
                                                    ConnectionStore::defaultKey(places.support));
    setup.google = std::make_unique<GoogleOAuth>(
        [] { return std::optional(OAuthClientConfig{QStringLiteral("c"), std::nullopt}); },
        GoogleOAuth::Opener{}, GoogleOAuth::Endpoints::under(QUrl(google.base())));
    IntegrationsState integrations(std::move(setup));
    Connection gmail;
    gmail.id = QStringLiteral("g");
    gmail.app = QStringLiteral("gmail");
    gmail.auth = QStringLiteral("google");
    gmail.token = QStringLiteral("ya29");
    gmail.refreshToken = QStringLiteral("1//grant");
    ASSERT_TRUE(integrations.store().persist({gmail}));
    // Flushed so the encrypted file is on disk before its existence is checked and before the
    // erase.
    integrations.store().flush();
    ASSERT_TRUE(std::filesystem::exists(home.home / ".local/share/Quelby/connections.v1"));

    // A save that failed before the erase (its disk away for a moment), kept for the quit.
    const StoreFile notesFile(places.support / "notes.json");
    std::atomic<int> notesTries{0};
    std::vector<std::error_code> notesSaved;
    QueuedWrites notesWrites;
    QObject::connect(&notesWrites, &QueuedWrites::written, &notesWrites,
                     [&](std::error_code error) { notesSaved.push_back(error); });
    // The first attempt returns io_error and the second writes the notes file. flush() runs the
    // first attempt now, so a failed write is left pending when the erase starts.
    notesWrites.submit([&]() -> std::error_code {
        if (notesTries++ == 0)
            return std::make_error_code(std::errc::io_error);
        return notesFile.replace(R"({"notes":[]})");
    });
    notesWrites.flush();

    // eraseAll must report success once the account, the connections, the login item, the settings
    // and every place have been handled.
    EXPECT_TRUE(corvel::test::await(DataEraser::eraseAll(account, &integrations, &loginItem, &defaults, places, 0)));

    EXPECT_FALSE(account.signedIn());
    EXPECT_TRUE(integrations.store().connections().isEmpty());
    EXPECT_FALSE(loginItem.enabled());
    EXPECT_FALSE(defaults.contains(LoginItem::decidedKey));
    // Only the four files of others remain. The check runs straight after the erase and again
    // after the simulated quit below.
    EXPECT_EQ(filesUnder(home.home),
              (std::vector<std::string>{".cache/other-app/c", ".config/autostart/other-app.desktop",
                                        ".local/share/other-app/data.db", "notes.txt"}))
        << "the app's data, connections (and their set-aside copy), cache, settings and autostart entry are gone";

    // Both grants were revoked on the way out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return google.requests().size() >= 2; }, 5000));
    QStringList revoked;
    for (const ScriptedServer::Request& r : google.requests())
        revoked.append(QString::fromUtf8(r.target + " " + r.body));
    revoked.sort();
    EXPECT_EQ(revoked, (QStringList{QStringLiteral("/revoke token=1%2F%2Faccount"),
                                    QStringLiteral("/revoke token=1%2F%2Fgrant")}));

    // The app quits right after: its last saves (the settings, the running
    // focus session, the usage sample) must not bring anything back.
    defaults.setBool(QStringLiteral("main.openAtQuit"), true);
    // A settings save after the erase is expected to fail rather than recreate the settings file.
    EXPECT_FALSE(defaults.sync());
    // These calls report success, yet the checks below find the support folder gone, so whatever
    // they wrote must not survive past the erase.
    EXPECT_TRUE(corvel::PrivateFiles::makeFolder(places.support));
    EXPECT_TRUE(corvel::AtomicFile::write(places.support / "focus-running.json", "{}"));
    EXPECT_TRUE(corvel::PrivateFiles::createMissing(places.support));
    // retryFailed reruns the notes write that failed before the erase, and the waits let it
    // finish. Its second result, read_only_file_system, shows the write was refused instead of
    // landing in the erased folder.
    QueuedWrites::retryFailed();
    QueuedWrites::waitForAll();
    notesWrites.flush();
    EXPECT_EQ(notesTries.load(), 2) << "the failed save was made again at quit";
    EXPECT_EQ(notesSaved,
              (std::vector<std::error_code>{std::make_error_code(std::errc::io_error),
                                            std::make_error_code(std::errc::read_only_file_system)}));
    EXPECT_FALSE(std::filesystem::exists(places.support));
    EXPECT_FALSE(std::filesystem::exists(*places.configuration));
    EXPECT_EQ(filesUnder(home.home),
              (std::vector<std::string>{".cache/other-app/c", ".config/autostart/other-app.desktop",
                                        ".local/share/other-app/data.db", "notes.txt"}));

    // Erasing again finds nothing missing to complain about.
    EXPECT_TRUE(DataEraser::removeFiles(places, nullptr));
}

// Data and settings folders kept as links (a dotfiles folder, another disk):
// what they lead to is emptied and the links stay; a link the app never
// followed is left alone and the erase says it is not done.
TEST(DataEraser, LinkedFoldersAreEmptiedThroughTheirLinksWhichStay)
{
    namespace fs = std::filesystem;
    TemporaryHome home;
    const DataEraser::Places places = DataEraser::Places::standard();
    const fs::path dotfiles = home.dir / "dotfiles";
    put(dotfiles / "Corvel" / "notes.json");
    put(dotfiles / "Corvel" / "vault" / "account.v1");
    put(dotfiles / "Quelby" / "defaults.json");
    put(dotfiles / "README", "the user's");
    put(home.dir / "elsewhere" / "kept.txt", "the user's");
    // A link inside the linked data folder that points outside it. The erase must remove the link
    // without following it.
    fs::create_directory_symlink(home.dir / "elsewhere", dotfiles / "Corvel" / "out");
    fs::create_directories(home.home / ".local/share");
    fs::create_directories(home.home / ".config");
    // Relative links resolve from their own folder. For home/.local/share, "../../../" climbs
    // .local/share, then .local, then home, reaching the test's dir and so dotfiles. For
    // home/.config, "../../" reaches the same dir.
    fs::create_directory_symlink("../../../dotfiles/Corvel", places.support);
    fs::create_directory_symlink("../../dotfiles/Quelby", *places.configuration);
    const fs::path shared = home.dir / "shared";
    put(shared / "someone's");
    // 01777 is world-writable with the sticky bit, the mode of a folder that many users share. The
    // eraser declines to empty it through the caches link.
    fs::permissions(shared, fs::perms(01777));
    fs::create_directories(places.caches->parent_path());
    fs::create_directory_symlink(shared, *places.caches);

    // Returns false because of the caches link, yet the support and configuration targets are
    // still emptied, as the checks below show.
    EXPECT_FALSE(DataEraser::removeFiles(places, nullptr)) << "the caches' link leads to a folder users share";
    EXPECT_TRUE(fs::is_symlink(places.support));
    EXPECT_TRUE(fs::is_symlink(*places.configuration));
    // The link targets are emptied while the links themselves stay. A file beside the app's
    // folders, such as README, is left alone.
    EXPECT_TRUE(fs::is_empty(dotfiles / "Corvel"));
    EXPECT_TRUE(fs::is_empty(dotfiles / "Quelby"));
    EXPECT_TRUE(fs::exists(dotfiles / "README"));
    EXPECT_TRUE(fs::exists(home.dir / "elsewhere" / "kept.txt")) << "a link inside is removed, not followed";
    EXPECT_TRUE(fs::exists(shared / "someone's"));

    // With the shared link gone, nothing is refused, so the second erase succeeds and still keeps
    // the support link.
    fs::remove(*places.caches);
    EXPECT_TRUE(DataEraser::removeFiles(places, nullptr));
    EXPECT_TRUE(fs::is_symlink(places.support));
}

TEST(LoginItem, TheAutostartEntryAsARealLauncherReadsIt)
{
    TemporaryHome home;
    // The launcher is looked up on PATH and the test is skipped without it.
    const QString dex = QStandardPaths::findExecutable(QStringLiteral("dex"));
    if (dex.isEmpty())
        GTEST_SKIP() << "dex is not installed (scripts/install-deps.sh installs it)";
    std::unique_ptr<Defaults> defaults(Defaults::inMemory());
    // The executable path contains a space, so the launcher's output shows whether the Exec
    // quoting is read back as a single path.
    XdgAutostart autostart(XdgAutostart::standardConfigHome(), QStringLiteral("com.ferrolin.quelby"),
                           {QStringLiteral("/opt/My Apps/quelby"), QStringLiteral("--login-launch")});
    // The entry is the app id plus ".desktop" in the autostart folder of the temp config home.
    EXPECT_EQ(autostart.file(), home.home / ".config/autostart/com.ferrolin.quelby.desktop");
    LoginItem item(autostart, *defaults);
    // With no entry file yet, refresh() reads the item as off.
    item.refresh();
    EXPECT_FALSE(item.enabled());
    item.change(true);
    item.flush(); // written off the GUI thread
    EXPECT_TRUE(item.enabled());
    // An autostart entry written directly never waits for approval.
    EXPECT_FALSE(item.needsApproval());

    QProcess launcher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // XDG_CONFIG_DIRS points at a folder that does not exist, so the launcher reads no system
    // autostart entries. XDG_CURRENT_DESKTOP is removed so the running session's desktop does not
    // decide which entries apply.
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QString::fromStdString((home.dir / "no-system").string()));
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    launcher.setProcessEnvironment(environment);
    // --dry-run prints each command instead of executing it, which is what the output check relies
    // on.
    launcher.start(dex, {QStringLiteral("--autostart"), QStringLiteral("--dry-run")});
    ASSERT_TRUE(launcher.waitForFinished(20000));
    const QString output = QString::fromUtf8(launcher.readAllStandardOutput() + launcher.readAllStandardError());
    EXPECT_TRUE(output.contains(QStringLiteral("Executing command: /opt/My Apps/quelby --login-launch")))
        << output.toStdString();

    // The desktop's own settings may hide the entry: it counts as off.
    std::ofstream(autostart.file(), std::ios::app) << "Hidden=true\n";
    // After Hidden=true is appended, refresh() reads the entry as off even though the file still
    // exists.
    item.refresh();
    EXPECT_FALSE(item.enabled());
    // change(true) rewrites the entry, so the Hidden line appended above no longer turns it off.
    item.change(true);
    item.flush();
    EXPECT_TRUE(item.enabled()) << "turning it on writes our entry again";

    // enabled() follows the request at once, before flush() removes the file off the GUI thread.
    item.change(false);
    EXPECT_FALSE(item.enabled()) << "shown at once";
    item.flush();
    EXPECT_FALSE(item.enabled());
    EXPECT_FALSE(std::filesystem::exists(autostart.file()));
}

TEST(LoginItem, QuotingOfTheCommand)
{
    // An argument with no special characters is left unquoted.
    EXPECT_EQ(XdgAutostart::execArgument(QStringLiteral("/usr/bin/quelby")), QStringLiteral("/usr/bin/quelby"));
    // A space makes the argument get wrapped in double quotes.
    EXPECT_EQ(XdgAutostart::execArgument(QStringLiteral("/opt/a b/q")), QStringLiteral("\"/opt/a b/q\""));
    // Inside the quotes, $ and " each get a backslash, and that backslash is itself doubled by the
    // entry's string escaping. So /opt/$x"y becomes "/opt/\\$x\\"y".
    EXPECT_EQ(XdgAutostart::execArgument(QStringLiteral("/opt/$x\"y")), QStringLiteral("\"/opt/\\\\$x\\\\\"y\""));
    // A % is doubled so it is not read as a field code in the Exec line.
    EXPECT_EQ(XdgAutostart::execArgument(QStringLiteral("100%")), QStringLiteral("100%%"));
}

TEST(LoginItem, ChangesOnlyWhatNeedsChangingAndTheDefaultOnce)
{
    std::unique_ptr<Defaults> defaults(Defaults::inMemory());
    // DemoLoginItems counts the register and unregister calls it receives, and can be told to fail
    // or to report a status.
    DemoLoginItems items;
    LoginItem item(items, *defaults);
    // Turning off an item that was never registered makes no call.
    item.change(false);
    item.flush();
    EXPECT_EQ(items.changes, 0) << "not registered: nothing to unregister";
    item.change(true);
    item.flush();
    // Asking for the state it is already in makes no second call, so changes stays 1.
    item.change(true);
    item.flush();
    EXPECT_EQ(items.changes, 1);
    EXPECT_TRUE(item.enabled());

    // A registration awaiting approval reads as needing approval and as not enabled.
    items.m_status = LoginItems::Status::requiresApproval;
    item.refresh();
    EXPECT_TRUE(item.needsApproval());
    EXPECT_FALSE(item.enabled());
    item.change(false);
    item.flush();
    EXPECT_EQ(items.changes, 2) << "a registration awaiting approval is unregistered";
    EXPECT_FALSE(item.needsApproval());

    // With a failure set, change(true) fails, and enabled() reports the real state instead of the
    // requested one.
    items.failure = QStringLiteral("read-only folder");
    item.change(true);
    item.flush();
    EXPECT_FALSE(item.enabled()) << "the real state shows after a failure";
    items.failure.reset();

    // The first-sign-in default turns the item on and records decidedKey.
    item.applyDefaultAfterFirstSignIn();
    item.flush();
    EXPECT_TRUE(item.enabled());
    EXPECT_EQ(defaults->boolean(LoginItem::decidedKey), true);
    // Once decidedKey is set, the default is not applied again after the user has turned the item
    // off.
    item.change(false);
    item.applyDefaultAfterFirstSignIn();
    item.flush();
    EXPECT_FALSE(item.enabled()) << "once, never against the user's later choice";
}
