// Site blocking end to end: the running app with a list that blocks two
// local sites, under a private X server with openbox, a private session bus
// and a temporary home; a local web server on 127.0.0.1 answers for
// *.localhost. First the app's browser socket meets hostile peers (lines it
// cannot read, 1,100 idle connections while the app has few descriptors to
// spare) and then takes a host that connects normally.
// Chromium (headful: a headless one gives the extension no tab addresses)
// with the extension loaded, then Firefox ESR on a fresh profile with the
// extension sideloaded, each open a blocked address; the tab ends on
// about:blank and one block banner follows, and the apps page's browser view
// (opened at launch) lists Chromium's tab as the extension answers. Then the
// socket meets a host that comes and goes in a loop (the app neither freezes
// nor swells), launches that come and go at the instance socket (the app
// stays on time), peers that took every place first (a host still gets in)
// and programs that crowd the socket while the real host runs under a
// stand-in browser (it keeps its connection), and the app's sockets are
// removed and replaced under it, and their folder renamed away (each is
// listened on again), replaced by links (never followed: not when every name
// to move one aside to is taken by folders too big or too deep to remove,
// the app staying on time, nor when they come back to back). One app and
// one session of each browser per run; a second app, on its own, starts with
// files in its sockets' places.
#include "FakeBrowser.h"
#include "Lateness.h"
#include "PrivateBus.h"
#include "ProcessFigures.h"
#include "TempDir.h"
#include "XClient.h"
#include "XvfbSession.h"

#include <CorvelCore/NativeMessaging.h>
#include <CorvelCore/UnixSocket.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using corvel::test::PrivateBus;
using corvel::test::residentBytes;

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
    // `readLog`: its log is read with its output; else it goes to the test's own log.
    Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
          bool readLog = false)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(readLog ? QProcess::MergedChannels : QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
    }
    ~Child() { stop(); }
    qint64 pid() const { return m_process.processId(); }
    // Its exit status once it ends within `limit`.
    std::optional<int> exitCode(std::chrono::milliseconds limit)
    {
        if (!m_process.waitForFinished(int(limit.count())) || m_process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return m_process.exitCode();
    }
    bool running() const { return m_process.state() == QProcess::Running; }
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
    // The first match of `pattern` in the output from `from` on.
    std::optional<QString> waitFor(const QString& pattern, std::chrono::milliseconds timeout = 20s,
                                   qsizetype from = 0)
    {
        const QRegularExpression wanted(pattern, QRegularExpression::MultilineOption);
        std::optional<QString> found;
        eventually(
            [&] {
                const QRegularExpressionMatch m = wanted.match(output(), from);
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

// A peer of the app's browser socket, made by hand.
class Peer {
public:
    explicit Peer(const std::string& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const auto address = corvel::UnixSocket::address(path);
        m_connected =
            m_fd >= 0 && address &&
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) == 0;
    }
    ~Peer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool connected() const { return m_connected; }
    bool send(const std::string& bytes)
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Whether the app closes this end within `limit`.
    bool closedWithin(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd fd{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, int(left.count())) != 1)
                return false;
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return true;
            m_buffer.append(chunk, std::size_t(n));
        }
    }
    // The next line the app sends, waiting at most `limit`.
    std::optional<nlohmann::json> readLine(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const std::size_t at = m_buffer.find('\n'); at != std::string::npos) {
                const std::string line = m_buffer.substr(0, at);
                m_buffer.erase(0, at + 1);
                return nlohmann::json::parse(line, nullptr, false);
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd fd{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, int(left.count())) != 1)
                return std::nullopt;
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(chunk, std::size_t(n));
        }
    }

private:
    int m_fd;
    bool m_connected = false;
    std::string m_buffer;
};

std::size_t openDescriptors(qint64 pid)
{
    std::size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

// Below: whether the app serves a browser's host at `socket`, and whether a server answers at `path`.
bool serves(const std::string& socket, std::chrono::milliseconds limit, bool viewOpen);
bool answers(const std::string& path);

class SiteBlockingLive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!session || !session->serverRunning())
            return;
        dir = new corvel::test::TempDir;
        for (const char* folder : {"home/.config/chromium", "home/.mozilla", "data/Corvel", "site",
                                   "firefox-profile/extensions"})
            std::filesystem::create_directories(*dir / folder);
        runtime = corvel::test::tmpfsDir().release();
        std::filesystem::permissions(run(), std::filesystem::perms::owner_all);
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
        env->insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(run().string()));
        env->insert(QStringLiteral("CORVEL_DEBUG"), QStringLiteral("1"));

        server = new Child(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                            QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("--directory"), path("site"), QStringLiteral("0")},
                           *env);
        port = server->waitFor(QStringLiteral("port (\\d+)")).value_or(QString());

        app = launch();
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
        delete runtime;
        delete dir;
    }

    // The app on the private X server. The apps page's view of Chromium is
    // open from the start: it lists the tabs whenever a Chromium host
    // connects. It holds the instance lock, as a user's app does: a second
    // launch asks it to come to the front.
    static Child* launch()
    {
        QProcessEnvironment appEnv = *env;
        appEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return new Child(QStringLiteral(CORVEL_APP_PATH), {QStringLiteral("--app=chromium")}, appEnv);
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
    void expectBlocked(Child& browser, const QString& host, const QString& blankTitle, bool stop = true)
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
        if (stop)
            browser.stop();
    }
    // The session's runtime folder ($XDG_RUNTIME_DIR), a tmpfs as a session's is where there is one.
    static const std::filesystem::path& run() { return runtime->path(); }
    static std::string socketPath() { return (run() / "Corvel/browser.sock").string(); }
    // The app's three sockets (browsers', hooks', single instance) in the runtime folder.
    static std::vector<std::string> sockets()
    {
        const std::filesystem::path folder = run() / "Corvel";
        return {socketPath(), (folder / "corvel.sock").string(), (folder / "instance.sock").string()};
    }
    // Each of the sockets answers within 10 s of `since`, after `what`.
    static void answerWithinTenSeconds(std::chrono::steady_clock::time_point since, const char* what)
    {
        for (const std::string& path : sockets()) {
            SCOPED_TRACE(path);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                10s - (std::chrono::steady_clock::now() - since));
            EXPECT_TRUE(eventually([&] { return answers(path); }, left))
                << "listened on within 10 s of " << what;
        }
    }
    // Each socket serves as it should: a coding agent's hook (session `session`)
    // raises its banner, a second launch raises the running app and ends, a
    // browser's host is served.
    static void allServe(const char* session)
    {
        const qsizetype before = app->output().size();
        QProcess hook;
        hook.setProcessEnvironment(*env);
        hook.start(QStringLiteral(CORVEL_APP_DIR "/../libexec/quelby/corvel-hook"),
                   {QStringLiteral("claude")});
        ASSERT_TRUE(hook.waitForStarted(10000));
        hook.write(QByteArray(R"({"hook_event_name":"Notification","session_id":")") + session +
                   R"(","cwd":"/home/me/shop","notification_type":"permission_prompt",)"
                   R"("message":"Claude needs your permission to use Bash"})");
        hook.closeWriteChannel();
        ASSERT_TRUE(hook.waitForFinished(10000));
        EXPECT_TRUE(
            app->waitFor(QStringLiteral("^ALERT [a-zA-Z]+ \\| Claude Code needs you \\| shop"), 10s, before))
            << "the app said:\n"
            << app->output().mid(before).toStdString();
        Child second(QStringLiteral(CORVEL_APP_PATH), {}, *env);
        EXPECT_EQ(second.exitCode(20s), std::optional<int>(0));
        EXPECT_TRUE(app->waitFor(QStringLiteral("^ACTIVATE$"), 10s, before));
        EXPECT_TRUE(serves(socketPath(), 5s, viewOpen()));
    }
    // Whether the app's browser view of Chromium is open (Chromium is installed).
    static bool viewOpen()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty() &&
               QFile::exists(QStringLiteral("/usr/share/applications/chromium.desktop"));
    }

    static corvel::test::TempDir* dir;
    static corvel::test::TempDir* runtime;
    static PrivateBus* bus;
    static QProcessEnvironment* env;
    static Child* server;
    static Child* app;
    static QString port;
    static bool started;
};

corvel::test::TempDir* SiteBlockingLive::dir = nullptr;
corvel::test::TempDir* SiteBlockingLive::runtime = nullptr;
PrivateBus* SiteBlockingLive::bus = nullptr;
QProcessEnvironment* SiteBlockingLive::env = nullptr;
Child* SiteBlockingLive::server = nullptr;
Child* SiteBlockingLive::app = nullptr;
QString SiteBlockingLive::port;
bool SiteBlockingLive::started = false;

} // namespace

TEST_F(SiteBlockingLive, TheBrowserSocketOutlastsHostilePeers)
{
    const std::string socket = socketPath();
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(socket); }, 20s))
        << "the app listens for the hosts";

    // Lines it cannot read: each closes its own connection. A "type" that is
    // not a string aborted the app; deep nesting and a NUL are damage.
    const std::string hello = R"({"type":"hello","browser":"chromium"})";
    const std::vector<std::pair<const char*, std::string>> rows{
        {"a number for a type", "{\"type\":1}\n"},
        {"null for a type", "{\"type\":null}\n"},
        {"an object for a type", "{\"type\":{}}\n"},
        {"nested 129 deep", std::string(129, '[') + std::string(129, ']') + "\n"},
        {"a NUL byte", hello + std::string("\0x\n", 3)},
    };
    for (const auto& [name, line] : rows) {
        SCOPED_TRACE(name);
        Peer bad(socket);
        ASSERT_TRUE(bad.connected());
        ASSERT_TRUE(bad.send(line));
        EXPECT_TRUE(bad.closedWithin(10s)) << "closed, and only it";
    }
    {
        // After a hello the same "type"s read as missing: the connection stays.
        Peer said(socket);
        ASSERT_TRUE(said.send(hello + "\n{\"type\":1}\n{\"type\":null}\n{\"type\":{}}\n"));
        EXPECT_FALSE(said.closedWithin(300ms));
        ASSERT_TRUE(said.send(std::string(129, '[') + std::string(129, ']') + "\n"));
        EXPECT_TRUE(said.closedWithin(10s)) << "deep nesting is damage after a hello too";
    }
    ASSERT_TRUE(app->running()) << "the app is still up";

    // 1,100 idle connections while the app has few descriptors to spare, so
    // they would take every one, as at the usual 1,024: the socket stays, and
    // a host still gets in. (The socket used to take connections until none
    // was left, and then closed. It now holds at most 32 at once, silent ones
    // giving way, so the rest of the app keeps a few: where none is left,
    // GLib aborts as a thread starts.)
    const qint64 pid = app->pid();
    rlimit before{};
    ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_NOFILE, nullptr, &before), 0);
    rlimit low = before;
    low.rlim_cur = std::min<rlim_t>(before.rlim_cur, openDescriptors(pid) + 32 + 24);
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    rlimit raised = own;
    raised.rlim_cur = std::max<rlim_t>(own.rlim_cur, std::min<rlim_t>(own.rlim_max, 1300));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    if (raised.rlim_cur < 1200)
        GTEST_SKIP() << "this process may not hold 1,100 connections";
    ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_NOFILE, &low, nullptr), 0);

    std::vector<std::unique_ptr<Peer>> idle;
    for (int i = 0; i < 1100; ++i) {
        idle.push_back(std::make_unique<Peer>(socket));
        if (!idle.back()->connected())
            break;
    }
    const bool allConnected = idle.size() == 1100 && idle.back()->connected();

    // The host connects normally: its hello and tab report are taken, and the
    // app's open browser view asks it for the tabs, which it lists.
    Peer host(socket);
    const bool greeted = host.send(
        hello + "\n" + R"({"type":"tab","tabId":3,"windowId":1,"url":"https://late.localhost/"})" + "\n");
    const qsizetype said = app->output().size();
    if (!viewOpen()) {
        // No Chromium, so no browser view asks for tabs: the connection stays.
        const bool stayed = greeted && !host.closedWithin(1s);
        ::prlimit(pid_t(pid), RLIMIT_NOFILE, &before, nullptr);
        idle.clear();
        ::setrlimit(RLIMIT_NOFILE, &own);
        EXPECT_TRUE(allConnected);
        EXPECT_TRUE(std::filesystem::exists(socket));
        EXPECT_TRUE(stayed);
        return;
    }
    std::optional<nlohmann::json> request = host.readLine(20s);
    while (request && !(request->is_object() && (*request)["type"] == "tabs"))
        request = host.readLine(20s);
    if (request)
        host.send(R"({"type":"tabs","id":)" + (*request)["id"].dump() +
                  R"(,"tabs":[{"tabId":3,"windowId":1,"title":"Late","url":"https://late.localhost/"}]})" +
                  "\n");
    const std::optional<QString> listed = app->waitFor(
        QStringLiteral("^MINI state=Ready (headline=1 tab rows=Late/late.localhost)$"), 20s, said);
    const bool socketThere = std::filesystem::exists(socket);
    ::prlimit(pid_t(pid), RLIMIT_NOFILE, &before, nullptr);
    idle.clear();
    ::setrlimit(RLIMIT_NOFILE, &own);

    EXPECT_TRUE(allConnected) << "the socket took every connection into its queue";
    EXPECT_TRUE(socketThere) << "running out of descriptors never closes the socket";
    EXPECT_TRUE(greeted);
    ASSERT_TRUE(request) << "the app never spoke to the host; app said:\n" << app->output().toStdString();
    EXPECT_TRUE(listed) << "the view said:\n" << app->output().mid(said).toStdString();
    EXPECT_TRUE(app->running());
}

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
    expectBlocked(chromium, QStringLiteral("news.localhost"), QStringLiteral("about:blank"), false);

    // The browser view lists Chromium's tabs as its extension answers. A
    // second hello for Chromium makes the view read them again, from the
    // extension's connection (the one that reported last).
    const qsizetype before = app->output().size();
    {
        Peer another(socketPath());
        ASSERT_TRUE(another.send(R"({"type":"hello","browser":"chromium"})"
                                 "\n"));
        EXPECT_TRUE(app->waitFor(QStringLiteral("^MINI state=Ready (headline=1 tab rows=about:blank/)$"), 20s,
                                 before))
            << "the view said:\n"
            << app->output().mid(before).toStdString();
    }
    chromium.stop();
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

namespace {

// The app's resident memory in bytes; 0 when it cannot be read.
// How late the app's GUI thread answers, read from its output.
corvel::test::Lateness latenessOf(Child& app, const std::string& display)
{
    return corvel::test::Lateness(display, [&app](const QString& pattern, std::chrono::milliseconds limit,
                                                  const std::function<void()>& act) {
        const qsizetype from = app.output().size();
        act();
        return app.waitFor(pattern, limit, from).has_value();
    });
}

// Whether the app serves a host that greets at `socket` within `limit`: it
// asks for the tabs (its browser view of Chromium is open), or, without
// Chromium, keeps the connection.
bool serves(const std::string& socket, std::chrono::milliseconds limit, bool viewOpen)
{
    Peer host(socket);
    if (!host.connected() ||
        !host.send(std::string(R"({"type":"hello","browser":"chromium"})") + "\n" +
                   R"({"type":"tab","tabId":7,"windowId":1,"url":"https://served.localhost/"})" + "\n"))
        return false;
    if (!viewOpen)
        return !host.closedWithin(std::min(limit, std::chrono::milliseconds(2000)));
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const std::optional<nlohmann::json> line = host.readLine(left);
        if (!line)
            return false;
        if (line->is_object() && (*line)["type"] == "tabs")
            return true;
    }
}

// Whether a server answers at `path` now.
bool answers(const std::string& path)
{
    Peer peer(path);
    return peer.connected();
}

} // namespace

TEST_F(SiteBlockingLive, AHostThatComesAndGoesInALoopNeitherFreezesNorSwellsTheApp)
{
    const std::string socket = socketPath();
    const qint64 pid = app->pid();
    corvel::test::Lateness lateness = latenessOf(*app, session->display());
    ASSERT_TRUE(lateness.probe()) << "the app reports the pointer";
    const std::size_t atRest = residentBytes(pid);
    ASSERT_GT(atRest, 0u);

    // A program that connects, greets, reports a tab and leaves, over and over.
    std::atomic<bool> looping = true;
    std::atomic<int> rounds = 0;
    std::thread loop([&] {
        const std::string lines = std::string(R"({"type":"hello","browser":"chromium"})") + "\n" +
                                  R"({"type":"tab","tabId":1,"windowId":1,"url":"https://loop.localhost/"})" +
                                  "\n";
        while (looping) {
            Peer peer(socket);
            if (peer.connected())
                peer.send(lines);
            ++rounds;
        }
    });
    corvel::test::Lateness::Watched watched;
    std::size_t largest = atRest;
    const auto sample = [&] { largest = std::max(largest, residentBytes(pid)); };
    lateness.watch(15s, watched, sample);
    looping = false;
    loop.join();
    const int looped = rounds;
    lateness.watch(15s, watched, sample);

    EXPECT_GT(looped, 1000) << "the loop ran";
    EXPECT_EQ(watched.unanswered, 0);
    EXPECT_LE(watched.latest, 250ms) << "the event loop was late by " << watched.latest.count() << " ms over "
                                     << looped << " visits";
    EXPECT_LE(largest, atRest + 100u * 1024 * 1024)
        << "at rest " << atRest / 1024 / 1024 << " MB, at most " << largest / 1024 / 1024 << " MB";
    EXPECT_TRUE(serves(socket, 5s, viewOpen())) << "a host is served after it";
    EXPECT_TRUE(app->running());
}

TEST_F(SiteBlockingLive, ConnectionsThatComeAndGoAtTheInstanceSocketLeaveTheAppOnTime)
{
    // Launches that connect and leave without a word, over and over.
    const std::string instance = (run() / "Corvel/instance.sock").string();
    corvel::test::Lateness lateness = latenessOf(*app, session->display());
    ASSERT_TRUE(lateness.probe()) << "the app reports the pointer";
    std::atomic<bool> looping = true;
    std::atomic<int> rounds = 0;
    const double busyBefore = corvel::test::threadCpuSeconds(app->pid(), app->pid()).value_or(0);
    std::thread loop([&] {
        while (looping) {
            Peer peer(instance);
            ++rounds;
        }
    });
    corvel::test::Lateness::Watched watched;
    lateness.watch(20s, watched);
    looping = false;
    loop.join();
    const double busy = corvel::test::threadCpuSeconds(app->pid(), app->pid()).value_or(0) - busyBefore;

    EXPECT_GT(rounds, 1000) << "the loop ran";
    EXPECT_EQ(watched.unanswered, 0);
    EXPECT_LE(watched.latest, 250ms) << "the event loop was late by " << watched.latest.count() << " ms over "
                                     << rounds << " connections";
    // Served on the GUI thread, the connections kept it busy most of the time
    // (while it stayed on time on a quick machine).
    EXPECT_LT(busy, 5.0) << "the GUI thread was busy " << busy << " s of 20 s over " << rounds
                         << " connections";
    const qsizetype before = app->output().size();
    ASSERT_TRUE(corvel::UnixSocketClient::send("activate\n", instance, 1.0));
    EXPECT_TRUE(app->waitFor(QStringLiteral("^ACTIVATE$"), 10s, before)) << "a launch still raises the app";
}

TEST_F(SiteBlockingLive, PeersThatGotThereFirstDoNotKeepAHostOut)
{
    const std::string socket = socketPath();
    // Every place held by a peer that greets and keeps its place alive, and
    // twice as many more waiting with their greeting written.
    const std::string hello = std::string(R"({"type":"hello","browser":"peer"})") + "\n";
    std::vector<std::unique_ptr<Peer>> polite;
    for (int i = 0; i < 32; ++i) {
        polite.push_back(std::make_unique<Peer>(socket));
        ASSERT_TRUE(polite.back()->connected());
        ASSERT_TRUE(polite.back()->send(hello));
    }
    std::this_thread::sleep_for(500ms);
    for (auto& peer : polite)
        peer->send(R"({"type":"alive"})"
                   "\n");
    std::vector<std::unique_ptr<Peer>> queued;
    for (int i = 0; i < 64; ++i) {
        queued.push_back(std::make_unique<Peer>(socket));
        ASSERT_TRUE(queued.back()->connected());
        ASSERT_TRUE(queued.back()->send(hello));
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(serves(socket, 5s, viewOpen())) << "the host that came last is served";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(app->running());
}

namespace {

// A program that holds `count` connections to the app's browser socket at
// `argv[1]`, each greeting at once, and makes a new one whenever the app
// closes one. Every second it prints how many it has made again so far.
const char* const crowdScript = R"(
import select, socket, sys, time
path, count = sys.argv[1], int(sys.argv[2])
def connect():
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(2)
    try:
        s.connect(path)
        s.sendall(b'{"type":"hello","browser":"crowd"}\n')
        return s
    except OSError:
        s.close()
        return None
held = [connect() for _ in range(count)]
again = 0
told = time.monotonic()
while True:
    for i in range(count):
        if held[i] is None:
            held[i] = connect()
            again += 1
    for s in select.select([s for s in held if s], [], [], 0.2)[0]:
        try:
            data = s.recv(65536)
        except OSError:
            data = b''
        if not data:
            held[held.index(s)] = None
            s.close()
    if time.monotonic() - told >= 1:
        told = time.monotonic()
        print(again, flush=True)
)";

// How often a crowd program has connected again, as it last said.
long crowdCount(Child& program)
{
    const QStringList lines = program.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? 0 : lines.last().toLong();
}

// The socket (its inode) `pid` holds beside its standard streams; empty when none.
std::string socketOf(pid_t pid)
{
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (std::atoi(it->path().filename().c_str()) <= 2)
            continue;
        std::error_code linkError;
        const std::string target = std::filesystem::read_symlink(it->path(), linkError).string();
        if (!linkError && target.starts_with("socket:"))
            return target;
    }
    return {};
}

// The first child of process `pid`; 0 when it has none.
pid_t childOf(pid_t pid)
{
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    children >> child;
    return child;
}

// CPU time the process has used, in seconds.
double cpuSecondsOf(qint64 pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

} // namespace

TEST_F(SiteBlockingLive, TheHostKeepsItsConnectionWhileProgramsCrowdTheSocket)
{
    const std::string socket = socketPath();
    const qint64 pid = app->pid();
    const std::string hostProgram =
        QDir::cleanPath(QStringLiteral(CORVEL_APP_DIR "/../libexec/quelby/quelby-browser-host"))
            .toStdString();
    ASSERT_TRUE(std::filesystem::exists(hostProgram));
    // The real host, started by a stand-in for Chromium as a browser starts it.
    corvel::test::FakeBrowser browser(dir->path(), "chromium", hostProgram,
                                      {{"XDG_RUNTIME_DIR", run().string()}});
    ASSERT_TRUE(browser.started());
    pid_t host = 0;
    std::string held;
    ASSERT_TRUE(eventually(
        [&] {
            host = childOf(browser.pid());
            held = host > 0 ? socketOf(host) : std::string();
            return !held.empty();
        },
        10s))
        << "the host connects";
    ASSERT_TRUE(
        browser.write({{"type", "tab"}, {"tabId", 5}, {"windowId", 1}, {"url", "https://held.localhost/"}}));
    // The stand-in browser answers every ask for its tabs, as the extension does.
    struct Answering {
        std::atomic<bool> on = true;
        std::thread thread;
        ~Answering()
        {
            on = false;
            if (thread.joinable())
                thread.join();
        }
    } answering;
    answering.thread = std::thread([&] {
        while (answering.on) {
            const std::optional<nlohmann::json> request = browser.read(100ms);
            if (request && (*request)["type"] == "tabs")
                browser.write({{"type", "tabs"},
                               {"id", (*request)["id"]},
                               {"tabs",
                                {{{"tabId", 5},
                                  {"windowId", 1},
                                  {"title", "Held"},
                                  {"url", "https://held.localhost/"}}}}});
        }
    });
    // The app's view of Chromium lists the tabs of the connection that
    // reported last whenever a connection for Chromium comes: the host's.
    const auto listsThroughTheHost = [&](bool anotherComes) {
        if (!viewOpen())
            return true;
        const qsizetype from = anotherComes ? app->output().size() : 0;
        std::unique_ptr<Peer> another;
        if (anotherComes) {
            another = std::make_unique<Peer>(socket);
            another->send(R"({"type":"hello","browser":"chromium"})"
                          "\n");
        }
        return app
            ->waitFor(QStringLiteral("^MINI state=Ready (headline=1 tab rows=Held/held.localhost)$"), 20s,
                      from)
            .has_value();
    };
    ASSERT_TRUE(listsThroughTheHost(false)) << "the host's tabs were never listed; app said:\n"
                                            << app->output().toStdString();

    corvel::test::Lateness lateness = latenessOf(*app, session->display());
    ASSERT_TRUE(lateness.probe());
    corvel::test::Lateness::Watched watched;
    int changed = 0;
    const auto watch = [&](std::chrono::seconds span) {
        lateness.watch(
            span, watched,
            [&] {
                if (socketOf(host) != held)
                    ++changed;
            },
            50ms);
    };
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString script = QString::fromUtf8(crowdScript);
    const QString at = QString::fromStdString(socket);

    // One program holding 33 connections, making each again as it is closed.
    double cpu = cpuSecondsOf(pid);
    Child one(python, {QStringLiteral("-c"), script, at, QStringLiteral("33")}, *env);
    watch(20s);
    const long oneAgain = crowdCount(one);
    one.stop();
    const double oneCpu = cpuSecondsOf(pid) - cpu;
    EXPECT_TRUE(listsThroughTheHost(true)) << "the host is served after one program crowded it";

    // 33 programs holding one connection each, making it again as it is closed.
    cpu = cpuSecondsOf(pid);
    std::vector<std::unique_ptr<Child>> many;
    for (int i = 0; i < 33; ++i)
        many.push_back(std::make_unique<Child>(
            python, QStringList{QStringLiteral("-c"), script, at, QStringLiteral("1")}, *env));
    watch(20s);
    long manyAgain = 0;
    for (auto& program : many)
        manyAgain += crowdCount(*program);
    many.clear();
    const double manyCpu = cpuSecondsOf(pid) - cpu;
    EXPECT_TRUE(listsThroughTheHost(true)) << "the host is served after 33 programs crowded it";

    std::cout << "one program: " << oneAgain << " connections made again, app " << oneCpu
              << " s CPU in 20 s; 33 programs: " << manyAgain << " made again, app " << manyCpu
              << " s CPU; latest GUI answer " << watched.latest.count() << " ms\n";
    EXPECT_GT(oneAgain, 1000) << "the program crowded the socket";
    EXPECT_EQ(changed, 0) << "the host's connection was closed or replaced";
    EXPECT_EQ(socketOf(host), held);
    EXPECT_EQ(browser.wait(0ms), -1) << "the host still runs";
    EXPECT_EQ(watched.unanswered, 0);
    EXPECT_LE(watched.latest, 250ms) << "the event loop was late by " << watched.latest.count() << " ms";
    EXPECT_TRUE(app->running());
}

TEST_F(SiteBlockingLive, TheSocketsComeBackWhenRemovedOrReplaced)
{
    const std::filesystem::path folder = run() / "Corvel";
    const std::string browser = socketPath();
    const std::string hooks = (folder / "corvel.sock").string();
    const std::string instance = (folder / "instance.sock").string();
    for (const std::string& path : {browser, hooks, instance}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(answers(path));
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 01600u)
            << "sticky, so the session's clean-up of its runtime folder leaves it";
        std::filesystem::remove(path);
        EXPECT_TRUE(eventually([&] { return answers(path); }, 10s)) << "listened on again after its removal";
    }
    EXPECT_TRUE(serves(browser, 5s, viewOpen()));

    // A plain file put in the browser socket's place is moved aside.
    std::filesystem::remove(browser);
    std::ofstream(browser) << "in the way";
    EXPECT_TRUE(eventually([&] { return answers(browser); }, 10s))
        << "listened on again after its replacement";
    std::ifstream aside(browser + ".old");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "in the way");
    EXPECT_TRUE(serves(browser, 5s, viewOpen()));

    // A second launch still raises the running app through the instance socket.
    const qsizetype before = app->output().size();
    ASSERT_TRUE(corvel::UnixSocketClient::send("activate\n", instance, 1.0));
    EXPECT_TRUE(app->waitFor(QStringLiteral("^ACTIVATE$"), 10s, before));
}

TEST_F(SiteBlockingLive, TheSocketsComeBackWhenTheirFolderIsRenamedAway)
{
    for (const std::string& path : sockets())
        ASSERT_TRUE(answers(path)) << path;

    // Renamed away, the folder takes its sockets along: new ones are made where it was.
    std::filesystem::rename(run() / "Corvel", run() / "Corvel.moved");
    answerWithinTenSeconds(std::chrono::steady_clock::now(), "the rename");
    allServe("moved");
    EXPECT_TRUE(app->running());
}

// The sockets' folder renamed away and a link to a folder of the user's put
// in its place: the link is never followed (the user's folder keeps its mode
// and holds only its own file), it is moved aside, and the sockets serve
// again from a real private folder.
TEST_F(SiteBlockingLive, TheSocketsFolderReplacedByALinkIsNeverFollowed)
{
    const std::filesystem::path folder = run() / "Corvel";
    for (const std::string& path : sockets())
        ASSERT_TRUE(answers(path)) << path;
    const std::filesystem::path users = *dir / "home/stuff";
    std::filesystem::create_directories(users);
    std::ofstream(users / "list.txt") << "the user's";
    std::filesystem::permissions(users, std::filesystem::perms(0755));

    std::filesystem::rename(folder, run() / "Corvel.swapped");
    std::filesystem::create_directory_symlink(users, folder);
    answerWithinTenSeconds(std::chrono::steady_clock::now(), "the swap");
    EXPECT_EQ(std::filesystem::symlink_status(folder).type(), std::filesystem::file_type::directory)
        << "a real folder";
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::is_symlink(run() / "Corvel.old")) << "the link moved aside as it was";
    allServe("linked");
    EXPECT_EQ(std::filesystem::status(users).permissions(), std::filesystem::perms(0755));
    std::vector<std::string> inUsers;
    for (const auto& entry : std::filesystem::directory_iterator(users))
        inUsers.push_back(entry.path().filename().string());
    EXPECT_EQ(inUsers, std::vector<std::string>{"list.txt"}) << "nothing of the app's in the user's folder";

    // A program that keeps doing it uses up every aside name: 101 links in a
    // row, and the oldest names aside make room, so the sockets always come back.
    for (int i = 2; i <= 101; ++i) {
        std::filesystem::rename(folder, run() / ("Corvel.swapped-" + std::to_string(i)));
        std::filesystem::create_directory_symlink(users, folder);
        ASSERT_TRUE(eventually([&] { return std::filesystem::is_directory(std::filesystem::symlink_status(folder)); },
                               10s))
            << "link " << i << " was not moved aside";
    }
    EXPECT_TRUE(std::filesystem::is_symlink(run() / "Corvel.old-100"));
    answerWithinTenSeconds(std::chrono::steady_clock::now(), "the 101st link");
    allServe("many-links");

    // And after a restart that finds a link in the folder's place, every name taken.
    delete app;
    app = nullptr;
    std::filesystem::rename(folder, run() / "Corvel.swapped-last");
    std::filesystem::create_directory_symlink(users, folder);
    app = launch();
    ASSERT_TRUE(app->waitFor(QStringLiteral("^CORVEL "), 30s)) << "the app started again";
    EXPECT_EQ(std::filesystem::symlink_status(folder).type(), std::filesystem::file_type::directory);
    answerWithinTenSeconds(std::chrono::steady_clock::now(), "the restart");
    allServe("restarted");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(users), std::filesystem::directory_iterator()), 1)
        << "nothing of the app's in the user's folder";
}

namespace {

// What a folder holds, each entry with its kind and mode, size and times,
// and the folder's own: the same only while nothing in it changed.
std::vector<std::string> snapshotOf(const std::filesystem::path& folder)
{
    const auto line = [](const std::filesystem::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return path.filename().string() + " missing";
        const auto time = [](const timespec& at) {
            return std::to_string(at.tv_sec) + "." + std::to_string(at.tv_nsec);
        };
        return path.filename().string() + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_size) +
               " " + time(st.st_mtim) + " " + time(st.st_ctim);
    };
    std::vector<std::string> lines{line(folder)};
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        lines.push_back(line(entry.path()));
    std::sort(lines.begin() + 1, lines.end());
    return lines;
}

// The entries of `folder` whose names begin with `prefix`.
std::vector<std::string> namesBeginning(const std::filesystem::path& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix))
            names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

// Regression: with every aside name of the sockets' folder taken, the oldest
// was removed on the GUI thread to make room. A folder of 100,000 files kept
// it 1-2 s; with every name a folder too deep to remove, no folder and no
// socket was made again (after a restart neither), and each try walked them
// all again, late by up to 1.5 s in every second. The oldest is now renamed
// out of the way at once and removed off the GUI thread, or left there.
TEST_F(SiteBlockingLive, MakingRoomForTheSocketsFolderKeepsTheAppOnTime)
{
    const std::filesystem::path folder = run() / "Corvel";
    const std::filesystem::path users = *dir / "home/things";
    std::filesystem::create_directories(users);
    std::ofstream(users / "list.txt") << "the user's";
    const std::vector<std::string> usersBefore = snapshotOf(users);
    const auto aside = [](int n) {
        return run() / (n == 1 ? std::string("Corvel.old") : "Corvel.old-" + std::to_string(n));
    };
    const auto clearAside = [&] {
        for (int n = 1; n <= 100; ++n)
            std::filesystem::remove_all(aside(n));
        for (const std::string& name : namesBeginning(run(), "Corvel.removing-"))
            std::filesystem::remove_all(run() / name);
    };
    const auto plantALink = [&](const char* swappedTo) {
        std::filesystem::rename(folder, run() / swappedTo);
        std::filesystem::create_directory_symlink(users, folder);
    };
    corvel::test::Lateness lateness = latenessOf(*app, session->display());
    ASSERT_TRUE(lateness.probe()) << "the app reports the pointer";

    enum class Kind { manyFiles, deep };
    struct Case {
        const char* name;
        Kind kind;
        const char* session; // the hook's, for allServe
    };
    const Case cases[] = {
        {"the oldest aside a folder of 100,000 files", Kind::manyFiles, "room-many"},
        {"every aside name a folder 100 deep", Kind::deep, "room-deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAside();
        if (c.kind == Kind::manyFiles) {
            std::filesystem::create_directory(aside(1));
            for (int i = 0; i < 100'000; ++i)
                std::ofstream(aside(1) / ("f" + std::to_string(i)));
            for (int n = 2; n <= 100; ++n)
                std::filesystem::create_directory_symlink(users, aside(n));
        } else {
            for (int n = 1; n <= 100; ++n)
                ASSERT_TRUE(corvel::test::makeDeep(aside(n), 100));
        }
        // The file system's clock moves in ticks: the link moved aside next is seen as the newest.
        std::this_thread::sleep_for(20ms);

        const auto planted = std::chrono::steady_clock::now();
        plantALink(c.session);
        corvel::test::Lateness::Watched watched;
        lateness.watch(5s, watched);
        answerWithinTenSeconds(planted, c.name);
        allServe(c.session);
        std::cout << c.name << ": latest GUI answer " << watched.latest.count() << " ms\n";
        EXPECT_EQ(watched.unanswered, 0);
        EXPECT_LE(watched.latest, 250ms) << "the event loop was late by " << watched.latest.count() << " ms";
        EXPECT_EQ(std::filesystem::symlink_status(folder).type(), std::filesystem::file_type::directory);
        EXPECT_TRUE(std::filesystem::is_symlink(aside(1))) << "the oldest name freed, and the link moved there";
        if (c.kind == Kind::manyFiles) {
            EXPECT_TRUE(eventually([&] { return namesBeginning(run(), "Corvel.removing-").empty(); }, 60s))
                << "the folder of files removed in the end";
        } else {
            EXPECT_EQ(namesBeginning(run(), "Corvel.removing-").size(), 1u) << "the oldest left out of the way";
        }
        EXPECT_EQ(snapshotOf(users), usersBefore) << "the user's folder as it was";
    }

    // A restart that finds a link in the folder's place, every other aside
    // name still a folder too deep to remove.
    delete app;
    app = nullptr;
    plantALink("room-restart");
    app = launch();
    ASSERT_TRUE(app->waitFor(QStringLiteral("^CORVEL "), 30s)) << "the app started again";
    const auto restarted = std::chrono::steady_clock::now();
    corvel::test::Lateness again = latenessOf(*app, session->display());
    ASSERT_TRUE(again.probe(30s)) << "the app reports the pointer";
    corvel::test::Lateness::Watched watched;
    again.watch(3s, watched);
    answerWithinTenSeconds(restarted, "the restart");
    allServe("room-restarted");
    std::cout << "after the restart: latest GUI answer " << watched.latest.count() << " ms\n";
    EXPECT_EQ(watched.unanswered, 0);
    EXPECT_LE(watched.latest, 250ms) << "the event loop was late by " << watched.latest.count() << " ms";
    EXPECT_EQ(namesBeginning(run(), "Corvel.removing-").size(), 2u);
    EXPECT_EQ(snapshotOf(users), usersBefore) << "the user's folder as it was";
    clearAside();
}

// Regression: links to a folder of the user's put in the sockets' folder's
// place back to back, each as soon as the app had made its folder again,
// had the app's sockets made in the user's folder: the folder was checked,
// then each socket made by its path, through whatever stood there by then.
TEST_F(SiteBlockingLive, LinksPutInTheSocketsFoldersPlaceBackToBackLeaveTheUsersFolderAsItWas)
{
    const std::filesystem::path folder = run() / "Corvel";
    const std::filesystem::path users = *dir / "home/papers";
    std::filesystem::create_directories(users);
    std::ofstream(users / "list.txt") << "the user's";
    // Named as a socket: a file of the user's there must not be taken for one put in its place.
    std::ofstream(users / "browser.sock") << "the user's too";
    const std::vector<std::string> usersBefore = snapshotOf(users);
    for (const std::string& path : sockets())
        ASSERT_TRUE(answers(path)) << path;
    corvel::test::Lateness lateness = latenessOf(*app, session->display());
    ASSERT_TRUE(lateness.probe()) << "the app reports the pointer";

    // Each link swapped in at once (nothing in between), as soon as the app has
    // made its folder again; the folder it replaced goes with its sockets.
    std::atomic<int> planted = 0;
    std::atomic<bool> stalled = false;
    std::thread planter([&] {
        const std::filesystem::path swapped = run() / "Corvel.swap";
        for (int i = 0; i < 300; ++i) {
            const auto limit = std::chrono::steady_clock::now() + 10s;
            while (!std::filesystem::is_directory(std::filesystem::symlink_status(folder))) {
                if (std::chrono::steady_clock::now() > limit) {
                    stalled = true;
                    return;
                }
                std::this_thread::sleep_for(1ms);
            }
            ::symlink(users.c_str(), swapped.c_str());
            if (::renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
                stalled = true;
                return;
            }
            ++planted;
            std::error_code ignored;
            std::filesystem::remove_all(swapped, ignored);
        }
    });
    corvel::test::Lateness::Watched watched;
    while (planted < 300 && !stalled)
        lateness.watch(1s, watched);
    planter.join();
    const auto last = std::chrono::steady_clock::now();

    std::cout << planted << " links: latest GUI answer " << watched.latest.count() << " ms\n";
    EXPECT_FALSE(stalled) << "the app made its folder again after each link; " << planted << " were put in place";
    answerWithinTenSeconds(last, "the last link");
    allServe("links");
    EXPECT_EQ(std::filesystem::symlink_status(folder).type(), std::filesystem::file_type::directory);
    EXPECT_EQ(snapshotOf(users), usersBefore) << "the user's folder as it was";
    EXPECT_EQ(watched.unanswered, 0);
    EXPECT_LE(watched.latest, 250ms) << "the event loop was late by " << watched.latest.count() << " ms";
}

namespace {

// An app of its own, on no display and no bus, with every folder of a user's under `home`.
QProcessEnvironment offscreenHome(const corvel::test::TempDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString((home / "home").string()));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((home / "data").string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home / "config").string()));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString((home / "cache").string()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((home / "run").string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CORVEL_DEBUG"), QStringLiteral("1"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

} // namespace

TEST(SocketsAtStart, FilesInTheSocketsPlacesAreLeftUntilTheyGo)
{
    corvel::test::TempDir home;
    const std::filesystem::path folder = home / "run/Corvel";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const std::vector<std::string> sockets{(folder / "browser.sock").string(),
                                           (folder / "corvel.sock").string(),
                                           (folder / "instance.sock").string()};
    for (const std::string& path : sockets)
        std::ofstream(path) << "someone's";

    const QProcessEnvironment env = offscreenHome(home);
    Child quelby(QStringLiteral(CORVEL_APP_PATH), {QStringLiteral("--allow-second")}, env);
    ASSERT_TRUE(quelby.waitFor(QStringLiteral("^CORVEL "), 30s)) << "the app started";
    std::this_thread::sleep_for(2s);
    for (const std::string& path : sockets) {
        SCOPED_TRACE(path);
        std::ifstream file(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "someone's") << "left alone";
        EXPECT_FALSE(answers(path));
    }
    for (const std::string& path : sockets)
        std::filesystem::remove(path);
    const auto removed = std::chrono::steady_clock::now();
    for (const std::string& path : sockets) {
        SCOPED_TRACE(path);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            10s - (std::chrono::steady_clock::now() - removed));
        EXPECT_TRUE(eventually([&] { return answers(path); }, left))
            << "listened on within 10 s of the file's removal";
    }
    EXPECT_TRUE(quelby.running());
}

namespace {

// Every file below `folder` with what it holds.
std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path());
        files[entry.path().lexically_relative(folder).string()] =
            std::string(std::istreambuf_iterator<char>(file), {});
    }
    return files;
}

// A coding agent's run that finishes, through the real hook tool.
void finishRun(const QProcessEnvironment& env, const std::string& session)
{
    QProcess hook;
    hook.setProcessEnvironment(env);
    hook.start(QStringLiteral(CORVEL_APP_DIR "/../libexec/quelby/corvel-hook"), {QStringLiteral("claude")});
    ASSERT_TRUE(hook.waitForStarted(10000));
    hook.write(QByteArray::fromStdString(R"({"hook_event_name":"Stop","session_id":")" + session +
                                         R"(","cwd":"/home/me/shop"})"));
    hook.closeWriteChannel();
    ASSERT_TRUE(hook.waitForFinished(10000));
}

} // namespace

// The user's data and settings folders kept as links into a dotfiles folder:
// the app reads what is there (an earlier note, the panel's pages in an
// earlier order), saves through the links and leaves them in place. With the
// dotfiles folder gone at the launch (a disk mounted later) it runs, says in
// its log and on the panel which folders it cannot use, answers a note as
// kept only until it quits, and, once the folder is back while it runs,
// writes nothing over what it never read; a second launch raises it, no
// first-launch window opens, and the next launch finds everything.
TEST(LinkedFolders, TheUsersDataAndSettingsLinksAreKeptAndFollowed)
{
    namespace fs = std::filesystem;
    corvel::test::TempDir home;
    const fs::path dotfiles = home / "home/dotfiles";
    fs::create_directories(dotfiles / "Corvel");
    fs::create_directories(dotfiles / "Quelby");
    fs::create_directories(home / "data");
    fs::create_directories(home / "config");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    std::ofstream(dotfiles / "Corvel/notes.json")
        << R"({"version":1,"payload":{"notes":[{"id":"0B7A4D52-2B7E-4C1A-9F0E-5A3C2D1E0F11","text":"alpha",)"
           R"("pinned":false,"created":"2026-12-01T09:00:00Z","updated":"2026-12-01T09:00:00Z"}]}})";
    const QByteArray layout = QByteArray(R"({"tabs":["notes","plan","dashboard"]})")
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    std::ofstream(dotfiles / "Quelby/defaults.json")
        << R"({"main.launchedBefore":true,"corvel.layout":{"$data":")" << layout.toStdString() << R"("}})";
    const fs::path data = home / "data/Corvel";
    const fs::path config = home / "config/Quelby";
    fs::create_directory_symlink("../home/dotfiles/Corvel", data);
    fs::create_directory_symlink(dotfiles / "Quelby", config);

    const QProcessEnvironment env = offscreenHome(home);
    const auto notesFile = [&] {
        std::ifstream file(dotfiles / "Corvel/notes.json");
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const auto linksKept = [&] {
        EXPECT_TRUE(fs::is_symlink(data));
        EXPECT_EQ(fs::read_symlink(data), fs::path("../home/dotfiles/Corvel"));
        EXPECT_TRUE(fs::is_symlink(config));
        EXPECT_EQ(fs::read_symlink(config), dotfiles / "Quelby");
        EXPECT_FALSE(fs::exists(fs::symlink_status(home / "data/Corvel.old")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(home / "config/Quelby.old")));
    };
    const QString earlierLayout = QStringLiteral("^LAYOUT tabs=notes,plan,dashboard ");

    {
        Child quelby(QStringLiteral(CORVEL_APP_PATH), {QStringLiteral("--say=take a note bravo")}, env, true);
        EXPECT_TRUE(quelby.waitFor(earlierLayout, 30s)) << "the earlier setting, read through the link:\n"
                                                        << quelby.output().toStdString();
        EXPECT_TRUE(quelby.waitFor(QStringLiteral("^PEMBLE done: Saved to your notes"), 30s));
        finishRun(env, "before");
        EXPECT_TRUE(eventually([&] { return fs::exists(dotfiles / "Corvel/garden.json"); }, 20s))
            << "the finished run saved in the garden";
        // The whole list is saved: the earlier note was read through the link.
        EXPECT_TRUE(eventually(
            [&] {
                const std::string notes = notesFile();
                return notes.find("\"bravo\"") != std::string::npos && notes.find("\"alpha\"") != std::string::npos;
            },
            10s))
            << notesFile();
        quelby.stop();
    }
    linksKept();
    EXPECT_EQ(fs::status(dotfiles / "Corvel").permissions(), fs::perms::owner_all);

    // The folder the links lead to is gone at the launch, as a disk mounted
    // only later, and back while the app runs: what it holds was never read,
    // so none of it is written over, whatever happens meanwhile.
    const auto kept = filesBelow(dotfiles);
    ASSERT_NE(kept.find("Corvel/garden.json"), kept.end()) << "a finished run in the garden";
    fs::rename(dotfiles, home / "away");
    {
        Child quelby(QStringLiteral(CORVEL_APP_PATH), {QStringLiteral("--say=take a note charlie")}, env, true);
        ASSERT_TRUE(quelby.waitFor(QStringLiteral("^CORVEL "), 30s)) << quelby.output().toStdString();
        for (const fs::path& link : {data, config}) {
            const QString line = QRegularExpression::escape(QString::fromStdString(link.string())) +
                                 QStringLiteral(" is a link to .*, which does not exist: nothing is saved there");
            EXPECT_TRUE(quelby.waitFor(line, 20s)) << quelby.output().toStdString();
        }
        // Told where the user looks, and the note not confirmed as saved.
        EXPECT_TRUE(
            quelby.waitFor(QStringLiteral("^ALERT notice \\| Quelby can't use your data and settings folders "
                                          "\\| Nothing you say or change now is kept after Quelby quits\\. "),
                           30s))
            << quelby.output().toStdString();
        EXPECT_TRUE(
            quelby.waitFor(QStringLiteral("^PEMBLE error: Your note is kept only until Quelby quits: your "
                                          "notes folder could not be used when Quelby started\\.$"),
                           30s))
            << quelby.output().toStdString();

        fs::rename(home / "away", dotfiles);
        // Changes once it is back: a finished run for the garden, and a second
        // launch, which raises this one rather than starting beside it.
        const qsizetype before = quelby.output().size();
        finishRun(env, "meanwhile");
        EXPECT_TRUE(quelby.waitFor(QStringLiteral("^ALERT agentDone "), 20s, before))
            << quelby.output().toStdString();
        Child second(QStringLiteral(CORVEL_APP_PATH), {}, env);
        EXPECT_EQ(second.exitCode(20s), std::optional<int>(0)) << "a second launch raises the first and ends";
        EXPECT_TRUE(quelby.waitFor(QStringLiteral("^ACTIVATE$"), 10s, before));
        std::this_thread::sleep_for(3s);
        EXPECT_TRUE(quelby.running()) << "the app runs on without its data folder";
        quelby.stop();
        EXPECT_FALSE(quelby.output().contains(QStringLiteral("title=Welcome to Quelby")))
            << "no first-launch window:\n"
            << quelby.output().toStdString();
    }
    linksKept();
    EXPECT_EQ(filesBelow(dotfiles), kept) << "every file as it was before the launch";

    // The next launch finds everything as it was.
    {
        Child quelby(QStringLiteral(CORVEL_APP_PATH), {}, env, true);
        EXPECT_TRUE(quelby.waitFor(earlierLayout, 30s)) << quelby.output().toStdString();
        quelby.stop();
    }
    linksKept();
    const std::string notes = notesFile();
    EXPECT_NE(notes.find("\"alpha\""), std::string::npos);
    EXPECT_NE(notes.find("\"bravo\""), std::string::npos);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbSession xvfb(1280, 800, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
