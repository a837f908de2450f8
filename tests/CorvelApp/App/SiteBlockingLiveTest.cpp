// Site blocking end to end: the running app with a list that blocks two
// local sites, under a private X server with openbox, a private session bus
// and a temporary home; a local web server on 127.0.0.1 answers for
// *.localhost. Chromium (headful: a headless one gives the extension no tab
// addresses) with the extension loaded, then Firefox ESR on a fresh profile
// with the extension sideloaded, each open a blocked address; the tab ends on
// about:blank and one block banner follows. One app and one session of each
// browser per run.
#include "PrivateBus.h"
#include "TempDir.h"
#include "XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

using namespace std::chrono_literals;
using corvel::test::PrivateBus;

namespace {

XvfbSession* session = nullptr;

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

// A child process whose standard output the test reads.
class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        // Its complaints go to the test's own log.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
    }
    ~Child() { stop(); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString output()
    {
        m_process.waitForReadyRead(20);
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }
    std::optional<QString> waitFor(const QString& pattern, std::chrono::milliseconds timeout = 20s)
    {
        const QRegularExpression wanted(pattern, QRegularExpression::MultilineOption);
        std::optional<QString> found;
        eventually(
            [&] {
                const QRegularExpressionMatch m = wanted.match(output());
                if (m.hasMatch())
                    found = m.lastCapturedIndex() >= 1 ? m.captured(1) : m.captured(0);
                return found.has_value();
            },
            timeout);
        return found;
    }

private:
    QProcess m_process;
    QString m_output;
};

// The title of the window in front, as the window manager has it.
QString frontTitle(const QProcessEnvironment& env)
{
    const auto run = [&env](const QStringList& arguments) {
        QProcess xprop;
        xprop.setProcessEnvironment(env);
        xprop.start(QStringLiteral("xprop"), arguments);
        xprop.waitForFinished(5000);
        return QString::fromUtf8(xprop.readAllStandardOutput());
    };
    const QRegularExpressionMatch window =
        QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)"))
            .match(run({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}));
    if (!window.hasMatch())
        return {};
    const QRegularExpressionMatch title =
        QRegularExpression(QStringLiteral("= \"(.*)\""))
            .match(run({QStringLiteral("-id"), window.captured(1), QStringLiteral("_NET_WM_NAME")}));
    return title.hasMatch() ? title.captured(1) : QString();
}

class SiteBlockingLive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!session || !session->serverRunning())
            return;
        dir = new corvel::test::TempDir;
        for (const char* folder : {"home/.config/chromium", "home/.mozilla", "data/Corvel", "run", "site",
                                   "firefox-profile/extensions"})
            std::filesystem::create_directories(*dir / folder);
        std::filesystem::permissions(*dir / "run", std::filesystem::perms::owner_all);
        std::ofstream(*dir / "site/index.html")
            << "<!doctype html><html><head><title>Blocked News</title></head><body>News</body></html>\n";
        // A list that blocks both sites, held on by the block-now switch.
        const char* id = "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8";
        std::ofstream(*dir / "data/Corvel/shield.json") << book(id);

        bus = new PrivateBus;
        env = new QProcessEnvironment(QProcessEnvironment::systemEnvironment());
        env->insert(QStringLiteral("DISPLAY"), QString::fromStdString(session->display()));
        env->insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->address());
        env->insert(QStringLiteral("HOME"), path("home"));
        env->insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env->insert(QStringLiteral("XDG_CONFIG_HOME"), path("home/.config"));
        env->insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env->insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        env->insert(QStringLiteral("CORVEL_DEBUG"), QStringLiteral("1"));

        server = new Child(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                            QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("--directory"), path("site"), QStringLiteral("0")},
                           *env);
        port = server->waitFor(QStringLiteral("port (\\d+)")).value_or(QString());

        QProcessEnvironment appEnv = *env;
        appEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        app = new Child(QStringLiteral(CORVEL_APP_PATH), {QStringLiteral("--allow-second")}, appEnv);
        started = app->waitFor(QStringLiteral("^CORVEL ")).has_value();
        // A first launch opens the main window. The browsers start once it has
        // the front, so it never takes the front from them halfway through.
        if (started && app->waitFor(QStringLiteral("^WINDOW ")))
            eventually([] { return frontTitle(*env) == QStringLiteral("Quelby"); }, 20s);
    }
    static void TearDownTestSuite()
    {
        delete app;
        delete server;
        delete env;
        delete bus;
        delete dir;
    }

    void SetUp() override
    {
        if (!session || !session->serverRunning())
            GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
        ASSERT_FALSE(port.isEmpty()) << "no local web server";
        ASSERT_TRUE(started) << "the app did not start";
    }

    static std::string book(const char* id)
    {
        return std::string(R"({"version":1,"payload":{"rules":[{"id":")") + id +
               R"(","name":"News","mode":"block","apps":[],"sites":["news.localhost","video.localhost"],)"
               R"("strict":false,"appAction":"hide","enabled":true}],)"
               R"("prefs":{"reviewed":true,"siteBlocking":true,"blockNow":true,"deepRuleID":")" +
               id + R"("},"blocks":{}}})";
    }
    static QString path(const char* relative) { return QString::fromStdString((*dir / relative).string()); }
    static QString extension()
    {
        return QDir::cleanPath(QStringLiteral(CORVEL_APP_DIR "/../share/quelby/browser-extension"));
    }

    // The browser opens `host`'s page; the tab must end on a blank page and
    // one block banner for `host` follow.
    void expectBlocked(Child& browser, const QString& host, const QString& blankTitle)
    {
        ASSERT_TRUE(
            eventually([&] { return frontTitle(*env).contains(QStringLiteral("Blocked News")); }, 20s))
            << "the page never showed; front: " << frontTitle(*env).toStdString();
        const QString banner = QStringLiteral("^ALERT [a-zA-Z]+ \\| .*") + QRegularExpression::escape(host);
        ASSERT_TRUE(app->waitFor(banner, 20s)) << "no block banner; app said:\n"
                                               << app->output().toStdString();
        EXPECT_TRUE(eventually(
            [&] {
                const QString title = frontTitle(*env);
                return !title.contains(QStringLiteral("Blocked News")) && title.contains(blankTitle);
            },
            10s))
            << "the tab stayed: " << frontTitle(*env).toStdString();
        // One banner, however often the tab was sent away.
        EXPECT_EQ(app->output().count(QRegularExpression(banner, QRegularExpression::MultilineOption)), 1);
        browser.stop();
    }

    static corvel::test::TempDir* dir;
    static PrivateBus* bus;
    static QProcessEnvironment* env;
    static Child* server;
    static Child* app;
    static QString port;
    static bool started;
};

corvel::test::TempDir* SiteBlockingLive::dir = nullptr;
PrivateBus* SiteBlockingLive::bus = nullptr;
QProcessEnvironment* SiteBlockingLive::env = nullptr;
Child* SiteBlockingLive::server = nullptr;
Child* SiteBlockingLive::app = nullptr;
QString SiteBlockingLive::port;
bool SiteBlockingLive::started = false;

} // namespace

TEST_F(SiteBlockingLive, ChromiumWithTheExtensionLoaded)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    EXPECT_TRUE(QFile::exists(path("home/.config/chromium/NativeMessagingHosts/com.ferrolin.quelby.json")))
        << "the app writes the host's manifest at start";
    Child chromium(QStringLiteral("chromium"),
                   {QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"),
                    QStringLiteral("--no-default-browser-check"), QStringLiteral("--disable-gpu"),
                    QStringLiteral("--disable-background-networking"),
                    QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                    QStringLiteral("--password-store=basic"),
                    QStringLiteral("--load-extension=") + extension(),
                    QStringLiteral("http://news.localhost:") + port + QStringLiteral("/")},
                   *env);
    expectBlocked(chromium, QStringLiteral("news.localhost"), QStringLiteral("about:blank"));
}

TEST_F(SiteBlockingLive, FirefoxEsrWithTheExtensionSideloaded)
{
    if (QStandardPaths::findExecutable(QStringLiteral("firefox-esr")).isEmpty())
        GTEST_SKIP() << "firefox-esr is not installed (scripts/install-deps.sh installs it)";
    EXPECT_TRUE(QFile::exists(path("home/.mozilla/native-messaging-hosts/com.ferrolin.quelby.json")));
    // The extension packed as Firefox takes it from a profile's folder.
    QProcess zip;
    zip.setWorkingDirectory(extension());
    zip.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-c"),
               path("firefox-profile/extensions") + QStringLiteral("/browser@quelby.ferrolin.com.xpi"),
               QStringLiteral("manifest.json"), QStringLiteral("background.js")});
    ASSERT_TRUE(zip.waitForFinished(10000) && zip.exitCode() == 0);
    std::ofstream(*dir / "firefox-profile/user.js")
        << "user_pref(\"xpinstall.signatures.required\", false);\n"
           "user_pref(\"extensions.autoDisableScopes\", 0);\n"
           "user_pref(\"extensions.enabledScopes\", 15);\n"
           "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
           "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
           "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
           "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
           "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
           "user_pref(\"app.update.disabledForTesting\", true);\n";
    Child firefox(QStringLiteral("firefox-esr"),
                  {QStringLiteral("--no-remote"), QStringLiteral("--profile"), path("firefox-profile"),
                   QStringLiteral("http://video.localhost:") + port + QStringLiteral("/")},
                  *env);
    expectBlocked(firefox, QStringLiteral("video.localhost"), QStringLiteral("Firefox"));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbSession xvfb(1280, 800, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
