// The browsers' bridge with the real quelby-browser-host over the real
// private socket, started by a fake browser process: what the extension
// reports reaches the site shield, which blocks, and its command reaches the
// browser; a browser that quits reads as not running.
#include "Modules/Shield/SiteShield.h"
#include "Platform/LinuxBrowserScripting.h"

#include "AwaitTask.h"
#include "FakeBrowser.h"
#include "TempDir.h"

#include <CorvelCore/UnixSocket.h>

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono;

const QString edge = QStringLiteral("microsoft-edge");

struct BridgeHarness {
    corvel::test::TempDir dir;
    std::filesystem::path runtime = dir / "run";
    std::filesystem::path socket = runtime / "Corvel" / "browser.sock";
    LinuxBrowserScripting bridge;
    QSignalSpy reachable{&bridge, &BrowserScripting::reachable};
    QSignalSpy reported{&bridge, &BrowserScripting::reported};

    explicit BridgeHarness(LinuxBrowserScripting::Setup setup = {})
        : bridge([&] {
              setup.socket = socket;
              return setup;
          }())
    {
        EXPECT_EQ(bridge.start(), std::nullopt);
    }

    // A browser named as Edge's executable is (no such browser runs on a
    // test machine, so "not running" is the truth once it has gone).
    std::unique_ptr<corvel::test::FakeBrowser> startBrowser()
    {
        auto browser = std::make_unique<corvel::test::FakeBrowser>(
            dir.path(), "msedge", QUELBY_BROWSER_HOST,
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime.string()}});
        EXPECT_TRUE(browser->started());
        return browser;
    }
};

// A connection made by hand with a plain socket, so the test can hold the
// GUI thread while it writes and reads.
class RawHost {
public:
    explicit RawHost(const std::filesystem::path& path, int fd = -1)
        : m_fd(fd >= 0 ? fd : ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const auto address = corvel::UnixSocket::address(path.string());
        m_connected = m_fd >= 0 && address &&
                      ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) == 0;
    }
    ~RawHost()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawHost(const RawHost&) = delete;
    RawHost& operator=(const RawHost&) = delete;

    bool connected() const { return m_connected; }
    bool write(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }
    bool write(const nlohmann::json& message) { return write(*corvel::NativeMessaging::line(message)); }
    // Whether the app closed this end within `limit`; the GUI thread is not run meanwhile.
    bool closedWithin(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 20) == 1) {
                char buffer[4096];
                const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN))
                    return true;
            }
        }
        return false;
    }
    // Bytes written that the app has not read yet.
    int unread() const
    {
        int queued = 0;
        ::ioctl(m_fd, SIOCOUTQ, &queued);
        return queued;
    }

private:
    int m_fd;
    bool m_connected = false;
};

const nlohmann::json chromiumHello = {{"type", "hello"}, {"browser", "chromium"}};

ShieldRule newsList()
{
    ShieldRule rule;
    rule.name = QStringLiteral("News");
    rule.sites = {QStringLiteral("news.localhost")};
    return rule;
}

} // namespace

TEST(SiteBridge, AReportedAddressIsBlockedAndTheBrowserToldToLeave)
{
    BridgeHarness h;
    EXPECT_EQ(corvel::test::await(h.bridge.permission(edge, false)), AutomationState::notRunning);

    // Polled before the browser runs: its consent is read off the GUI thread
    // and the round ends there, without leaving it out.
    SiteShield early(
        h.bridge, [] { return system_clock::now(); }, [] { return true; });
    std::vector<AutomationState> states;
    early.onState = [&states](const QString&, AutomationState state) { states.push_back(state); };
    early.update(edge, std::vector{newsList()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !early.busy(); }, 10000));
    EXPECT_EQ(states, std::vector{AutomationState::notRunning});
    EXPECT_TRUE(early.polling());
    EXPECT_FALSE(early.denied.contains(edge));
    early.stopPolling();

    auto browser = h.startBrowser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.bridge.connected(edge); }, 10000));
    EXPECT_EQ(h.reachable.count(), 1);
    EXPECT_EQ(h.reachable.at(0).at(0).toString(), edge) << "the host names its browser from its parent";
    EXPECT_EQ(corvel::test::await(h.bridge.permission(edge, false)), AutomationState::allowed);
    EXPECT_EQ(corvel::test::await(h.bridge.frontURL(edge)), std::nullopt) << "nothing reported yet";

    ASSERT_TRUE(browser->write(
        {{"type", "tab"}, {"tabId", 31}, {"windowId", 2}, {"url", "https://www.news.localhost/today"}}));
    ASSERT_TRUE(h.reported.wait(10000));
    EXPECT_EQ(corvel::test::await(h.bridge.frontURL(edge)),
              QUrl(QStringLiteral("https://www.news.localhost/today")));

    SiteShield shield(
        h.bridge, [] { return system_clock::now(); }, [] { return true; });
    std::vector<SiteBlock> blocks;
    shield.onBlock = [&blocks](const SiteBlock& block) { blocks.push_back(block); };
    shield.update(edge, std::vector{newsList()});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].host, QStringLiteral("news.localhost"));
    EXPECT_EQ(blocks[0].browser, QStringLiteral("Edge"));
    EXPECT_EQ(browser->read(), (nlohmann::json{{"type", "navigate"}, {"tabId", 31}, {"url", "about:blank"}}));

    // The extension reports the blank page; the next round leaves it alone.
    ASSERT_TRUE(browser->write({{"type", "tab"}, {"tabId", 31}, {"windowId", 2}, {"url", "about:blank"}}));
    ASSERT_TRUE(h.reported.wait(10000));
    corvel::test::await(shield.poll());
    EXPECT_EQ(blocks.size(), 1u);
    shield.stopPolling();

    // The browser quits: its host ends, the connection with it.
    browser->closeInput();
    EXPECT_EQ(browser->wait(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.bridge.connected(edge); }, 10000));
    EXPECT_EQ(h.reachable.count(), 2);
    EXPECT_EQ(corvel::test::await(h.bridge.frontURL(edge)), std::nullopt);
    EXPECT_EQ(corvel::test::await(h.bridge.permission(edge, false)), AutomationState::notRunning);
}

TEST(SiteBridge, ARunningBrowserWithoutItsExtensionNeedsConsent)
{
    corvel::test::TempDir dir;
    QStringList shown;
    LinuxBrowserScripting bridge{LinuxBrowserScripting::Setup{
        dir / "Corvel" / "browser.sock",
        [](const QString& browser) { return browser == QLatin1String("chromium"); },
        [&shown](const QString& browser) {
            shown.push_back(browser);
            return true;
        }}};
    ASSERT_EQ(bridge.start(), std::nullopt);
    EXPECT_EQ(corvel::test::await(bridge.permission(QStringLiteral("chromium"), false)),
              AutomationState::needsConsent);
    EXPECT_TRUE(shown.isEmpty()) << "reading never shows anything";
    EXPECT_EQ(corvel::test::await(bridge.permission(QStringLiteral("chromium"), true)),
              AutomationState::needsConsent);
    EXPECT_EQ(shown, QStringList{QStringLiteral("chromium")}) << "asking shows how to add the extension";
    EXPECT_EQ(corvel::test::await(bridge.permission(QStringLiteral("firefox-esr"), true)),
              AutomationState::notRunning);
    EXPECT_EQ(shown.size(), 1);
}

TEST(SiteBridge, ABadConnectionIsClosedAndNoOther)
{
    BridgeHarness h;
    auto browser = h.startBrowser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.bridge.connected(edge); }, 10000));
    ASSERT_TRUE(browser->write({{"type", "tab"}, {"tabId", 5}, {"url", "https://docs.localhost/"}}));
    ASSERT_TRUE(h.reported.wait(10000));

    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Row> rows{
        {"not JSON", QByteArray("{\"type\":\"hello\",\"browser\":\"chromium\"}\nnot json\n")},
        {"not an object", QByteArray("[\"hello\"]\n")},
        {"no hello first", QByteArray("{\"type\":\"tab\",\"url\":\"https://x.localhost/\"}\n")},
        {"a hello without a browser", QByteArray("{\"type\":\"hello\",\"browser\":null}\n")},
        // A "type" that is not a string aborted the app.
        {"a number for a type", QByteArray("{\"type\":1}\n")},
        {"null for a type", QByteArray("{\"type\":null}\n")},
        {"an object for a type", QByteArray("{\"type\":{}}\n")},
        {"a NUL byte", QByteArray("{\"type\":\"hello\",\"browser\":\"chromium\"}\0x\n", 41)},
        {"nested too deep", QByteArray(129, '[') + QByteArray(129, ']') + "\n"},
        // A line that never ends is cut off once it passes the bound.
        {"oversized", QByteArray("{\"type\":\"hello\",\"browser\":\"chromium\"}\n") +
                          QByteArray(int(corvel::NativeMessaging::maxMessageBytes) + 2, 'x')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QLocalSocket raw;
        raw.connectToServer(QString::fromStdString((h.runtime / "Corvel" / "browser.sock").string()));
        ASSERT_TRUE(raw.waitForConnected(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.bridge.connectionCount() == 2; }, 5000));
        raw.write(row.bytes);
        raw.flush();
        ASSERT_TRUE(QTest::qWaitFor([&] { return raw.state() == QLocalSocket::UnconnectedState; }, 10000))
            << "the bad connection is closed";
        EXPECT_TRUE(QTest::qWaitFor([&] { return h.bridge.connectionCount() == 1; }, 5000));
        EXPECT_FALSE(h.bridge.connected(QStringLiteral("chromium")));
        EXPECT_TRUE(h.bridge.connected(edge)) << "the good one stays";
        EXPECT_EQ(corvel::test::await(h.bridge.frontURL(edge)),
                  QUrl(QStringLiteral("https://docs.localhost/")));
    }

    // After its hello, members of another type read as missing: nothing is
    // closed, and the next good report is taken.
    RawHost odd(h.socket);
    ASSERT_TRUE(odd.write(chromiumHello));
    for (const char* line : {"{\"type\":1}\n", "{\"type\":null}\n", "{\"type\":{}}\n", "{\"type\":[\"tab\"]}\n",
                             "{\"type\":\"tab\",\"url\":7,\"tabId\":\"x\"}\n", "{\"type\":\"tabs\",\"id\":\"1\"}\n"})
        ASSERT_TRUE(odd.write(std::string(line)));
    ASSERT_TRUE(odd.write({{"type", "tab"}, {"tabId", 9}, {"url", "https://odd.localhost/"}}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return corvel::test::await(h.bridge.frontURL(QStringLiteral("chromium"))) ==
                   QUrl(QStringLiteral("https://odd.localhost/"));
        },
        10000));
    EXPECT_FALSE(odd.closedWithin(std::chrono::milliseconds(0)));
    EXPECT_TRUE(h.bridge.connected(edge));
}

TEST(SiteBridge, TheHostItIsToldOfKeepsItsPlace)
{
    // One place, and the executable of the real host named: the host takes
    // the place though another greeted first, and keeps it while others greet.
    LinuxBrowserScripting::Setup setup;
    setup.limits.maxClients = 1;
    setup.host = QUELBY_BROWSER_HOST;
    BridgeHarness h(setup);
    RawHost first(h.socket);
    ASSERT_TRUE(first.write(chromiumHello));
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.bridge.connected(QStringLiteral("chromium")); }, 10000));

    auto browser = h.startBrowser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.bridge.connected(edge); }, 10000));
    EXPECT_TRUE(first.closedWithin(seconds(5))) << "it made room for the host";
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        RawHost other(h.socket);
        ASSERT_TRUE(other.write(chromiumHello));
        EXPECT_TRUE(other.closedWithin(seconds(5))) << "refused: the place is the host's";
    }
    ASSERT_TRUE(browser->write({{"type", "tab"}, {"tabId", 3}, {"url", "https://kept.localhost/"}}));
    ASSERT_TRUE(h.reported.wait(10000));
    EXPECT_EQ(corvel::test::await(h.bridge.frontURL(edge)), QUrl(QStringLiteral("https://kept.localhost/")));
    EXPECT_FALSE(h.bridge.connected(QStringLiteral("chromium")));
}

TEST(SiteBridge, LinesAreReadWhileTheGuiThreadIsBusy)
{
    // The GUI thread runs no event here: the socket is still read, and a
    // line of the largest size is decoded, elsewhere.
    BridgeHarness h;
    RawHost big(h.socket);
    ASSERT_TRUE(big.connected());
    nlohmann::json report{{"type", "tab"}, {"tabId", 1}, {"url", "https://big.localhost/"}};
    report["padding"] = std::string(corvel::NativeMessaging::maxMessageBytes - report.dump().size() - 13, 'x');
    const std::string line = *corvel::NativeMessaging::line(report);
    ASSERT_EQ(line.size(), corvel::NativeMessaging::maxMessageBytes + 1) << "the largest line taken";
    ASSERT_TRUE(big.write(chromiumHello));
    ASSERT_TRUE(big.write(line));
    ASSERT_TRUE(big.write(std::string("not JSON\n")));
    EXPECT_TRUE(big.closedWithin(std::chrono::seconds(10))) << "read and refused without the GUI thread";

    // A flood of reports, read while the GUI thread is busy: it then takes
    // the latest, not each of them in turn.
    RawHost flood(h.socket);
    ASSERT_TRUE(flood.write(chromiumHello));
    std::string reports;
    for (int i = 0; i < 1000; ++i)
        reports += *corvel::NativeMessaging::line(
            {{"type", "tab"}, {"tabId", i}, {"url", "https://flood.localhost/" + std::to_string(i)}});
    ASSERT_TRUE(flood.write(reports));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (flood.unread() > 0 && std::chrono::steady_clock::now() < end)
        ::usleep(1000);
    ASSERT_EQ(flood.unread(), 0) << "the serving thread read it all";
    const QUrl last(QStringLiteral("https://flood.localhost/999"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return corvel::test::await(h.bridge.frontURL(QStringLiteral("chromium"))) == last; }, 10000));
    EXPECT_LT(h.reported.count(), 10) << "the reports waiting were coalesced, not handled a thousand times";
    EXPECT_GE(h.reported.count(), 1);
}

// Another process of the user's: on "go" it opens `idle` connections that
// never say a word, then one that says hello and reports a tab, and holds
// them all until its input closes.
const char* const crowd = R"(
import json, resource, socket, sys
path, idle = sys.argv[1], int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, idle + 100), hard))
sys.stdin.readline()
held = []
for _ in range(idle):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    held.append(s)
late = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
late.connect(path)
late.sendall(b'{"type":"hello","browser":"chromium"}\n{"type":"tab","tabId":3,"url":"https://late.localhost/"}\n')
print(len(held), flush=True)
sys.stdin.readline()
)";

TEST(SiteBridge, OutOfDescriptorsTheSocketStaysAndTakesAHost)
{
    // About 1,030 idle connections at the usual 1,024 descriptors closed the
    // app's socket for good. Here this process has a dozen to spare, and 1,100
    // idle connections come from another one.
    BridgeHarness h;
    QProcess other;
    other.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromUtf8(crowd), QString::fromStdString(h.socket.string()),
                 QStringLiteral("1100")});
    ASSERT_TRUE(other.waitForStarted(10000));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::size_t open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++open;
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, open + 12);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    other.write("go\n");

    const bool opened = QTest::qWaitFor([&] { return other.canReadLine(); }, 20000);
    const int held = opened ? other.readLine().trimmed().toInt() : 0;
    const bool taken = opened && QTest::qWaitFor(
                                     [&] {
                                         return corvel::test::await(h.bridge.frontURL(QStringLiteral("chromium"))) ==
                                                QUrl(QStringLiteral("https://late.localhost/"));
                                     },
                                     10000);
    const bool listening = h.bridge.isListening();
    const bool fileThere = std::filesystem::exists(h.socket);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    other.write("done\n");
    other.waitForFinished(10000);

    ASSERT_TRUE(opened) << "the other process could not connect: " << other.readAllStandardError().toStdString();
    EXPECT_GT(held, 1000) << "idle connections held";
    EXPECT_TRUE(listening) << "running out of descriptors never closes the socket";
    EXPECT_TRUE(fileThere);
    EXPECT_TRUE(taken) << "hello and a tab report are taken while idle connections wait";
}

TEST(SiteBridge, ListensAgainWhenTheSocketFails)
{
    std::atomic<bool> broken = false;
    LinuxBrowserScripting::Setup setup;
    setup.relisten = std::chrono::milliseconds(10);
    setup.accept = [&broken](int listening) {
        if (broken.exchange(false)) {
            errno = EINVAL;
            return -1;
        }
        return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    };
    BridgeHarness h(setup);
    auto browser = h.startBrowser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.bridge.connected(edge); }, 10000));

    broken = true;
    RawHost trigger(h.socket); // its accept fails, and the socket with it
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.bridge.connected(edge); }, 10000)) << "the host's connection went";
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.bridge.connected(edge); }, 10000))
        << "the socket listens again and the host comes back";
    EXPECT_TRUE(h.bridge.isListening());
}

TEST(SiteBridge, AsksMeanwhileShareOneLookForTheBrowser)
{
    // A look through /proc that takes a while, as on a busy machine.
    std::atomic<int> looks = 0;
    LinuxBrowserScripting::Setup setup;
    setup.isRunning = [&looks](const QString& browser) {
        ++looks;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return browser == QLatin1String("chromium");
    };
    BridgeHarness h(setup);

    std::vector<QCoro::Task<AutomationState>> asks;
    for (int i = 0; i < 1000; ++i)
        asks.push_back(h.bridge.permission(QStringLiteral("chromium"), false));
    for (auto& ask : asks)
        EXPECT_EQ(corvel::test::await(std::move(ask)), AutomationState::needsConsent);
    EXPECT_EQ(looks, 1) << "a thousand asks, one look";
    EXPECT_EQ(h.bridge.looksStarted(), 1);

    // A fresh answer serves a later ask. The first ask of a round may look
    // again (a loaded machine can take longer than an answer stays fresh);
    // the second, when the round took less, must not.
    for (int round = 0;; ++round) {
        ASSERT_LT(round, 5) << "no round of two asks within " << LinuxBrowserScripting::lookFresh.count() << " ms";
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(corvel::test::await(h.bridge.permission(QStringLiteral("chromium"), false)),
                  AutomationState::needsConsent);
        const int looked = looks;
        EXPECT_EQ(corvel::test::await(h.bridge.permission(QStringLiteral("chromium"), false)),
                  AutomationState::needsConsent);
        if (std::chrono::steady_clock::now() - started < LinuxBrowserScripting::lookFresh) {
            EXPECT_EQ(looks, looked) << "a fresh answer served the second ask";
            break;
        }
    }

    // Another browser is looked for apart, and an old answer is looked for again.
    const int before = looks;
    EXPECT_EQ(corvel::test::await(h.bridge.permission(QStringLiteral("firefox-esr"), false)),
              AutomationState::notRunning);
    EXPECT_EQ(looks, before + 1);
    QTest::qWait(int(LinuxBrowserScripting::lookFresh.count()) + 50);
    EXPECT_EQ(corvel::test::await(h.bridge.permission(QStringLiteral("chromium"), false)),
              AutomationState::needsConsent);
    EXPECT_EQ(looks, before + 2) << "looked again once the answer was old";
}

TEST(SiteBridge, HostsThatComeAndGoInALoopTellOfTheirBrowserOnceATurn)
{
    BridgeHarness h;
    // Two hundred hosts greet and leave while the GUI thread is busy: 400
    // events wait for it.
    for (int i = 0; i < 200; ++i) {
        RawHost host(h.socket);
        ASSERT_TRUE(host.connected());
        ASSERT_TRUE(host.write(chromiumHello));
    }
    // Waited for without the event loop, so the events pile up as they would.
    for (int i = 0; i < 500 && h.bridge.connectionCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(h.bridge.connectionCount(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.reachable.count() > 0; }, 5000));
    QTest::qWait(100);
    EXPECT_LE(h.reachable.count(), 400 / int(LinuxBrowserScripting::eventsPerTurn) + 2)
        << "once a turn, not once per host";
    EXPECT_FALSE(h.bridge.connected(QStringLiteral("chromium")));
}

TEST(SiteBridge, ListsTheTabsTheExtensionAnswersWith)
{
    LinuxBrowserScripting::Setup setup;
    setup.tabsLimit = std::chrono::milliseconds(300);
    BridgeHarness h(setup);
    EXPECT_FALSE(h.bridge.listsTabs(edge));
    EXPECT_EQ(corvel::test::await(h.bridge.tabs(edge)), std::nullopt) << "no extension, no list";
    auto browser = h.startBrowser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.bridge.connected(edge); }, 10000));
    EXPECT_TRUE(h.bridge.listsTabs(edge));

    QCoro::Task<std::optional<BrowserTabList>> asking = h.bridge.tabs(edge);
    const std::optional<nlohmann::json> request = browser->read();
    ASSERT_TRUE(request);
    EXPECT_EQ((*request)["type"], "tabs");
    ASSERT_TRUE((*request)["id"].is_number_integer());
    // An answer to another request first: it is not taken for this one.
    ASSERT_TRUE(browser->write({{"type", "tabs"}, {"id", 999}, {"tabs", nlohmann::json::array()}}));
    ASSERT_TRUE(browser->write({{"type", "tabs"},
                                {"id", (*request)["id"]},
                                {"total", 2},
                                {"windows", 1},
                                {"tabs",
                                 {{{"tabId", 5}, {"windowId", 1}, {"title", "Docs"}, {"url", "https://docs.localhost/a"},
                                   {"active", true}},
                                  {{"tabId", 6}, {"windowId", 1}, {"title", "News"}, {"url", "https://news.localhost/"}}}}}));
    const std::optional<BrowserTabList> list = corvel::test::await(std::move(asking));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->tabs.size(), 2u);
    EXPECT_EQ(list->tabs[0], (BrowserTab{5, 1, QStringLiteral("Docs"), QUrl(QStringLiteral("https://docs.localhost/a")), true}));
    EXPECT_EQ(list->tabs[1].title, QStringLiteral("News"));
    EXPECT_EQ(list->total, 2);

    h.bridge.selectTab(edge, list->tabs[1]);
    EXPECT_EQ(browser->read(), (nlohmann::json{{"type", "select"}, {"tabId", 6}, {"windowId", 1}}));

    // An extension that does not answer (one from before tab lists): the
    // list is not waited for again, and the browser's windows serve.
    EXPECT_EQ(corvel::test::await(h.bridge.tabs(edge)), std::nullopt);
    EXPECT_EQ((*browser->read())["type"], "tabs");
    EXPECT_FALSE(h.bridge.listsTabs(edge));
    EXPECT_TRUE(h.bridge.connected(edge)) << "site blocking still reads it";
}

TEST(SiteBridge, ManyAsksForTabsEndingInOneTurnEachEndOnce)
{
    // Answers and the connection's end arrive together, as when a host
    // answers and its browser closes: every ask ends once, with its own answer.
    BridgeHarness h;
    auto host = std::make_unique<RawHost>(h.socket);
    ASSERT_TRUE(host->write(chromiumHello));
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.bridge.connected(QStringLiteral("chromium")); }, 10000));
    std::vector<QCoro::Task<std::optional<BrowserTabList>>> asks;
    for (int i = 0; i < 20; ++i)
        asks.push_back(h.bridge.tabs(QStringLiteral("chromium")));
    std::string answers;
    for (int id = 1; id <= 10; ++id)
        answers += *corvel::NativeMessaging::line(
            {{"type", "tabs"},
             {"id", id},
             {"tabs", nlohmann::json::array({{{"tabId", id}, {"windowId", 1}, {"title", "T"}}})}});
    ASSERT_TRUE(host->write(answers));
    host.reset();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const std::optional<BrowserTabList> list = corvel::test::await(std::move(asks[std::size_t(i)]));
        ASSERT_EQ(list.has_value(), i < 10);
        if (list) {
            EXPECT_EQ(list->tabs.front().id, i + 1);
        }
    }
    QTest::qWait(50);
}

TEST(SiteBridge, ReadsATabListAnswer)
{
    using Json = nlohmann::json;
    struct Row {
        const char* name;
        Json answer;
        std::optional<BrowserTabList> expected;
    };
    const BrowserTab docs{5, 1, QStringLiteral("Docs"), QUrl(QStringLiteral("https://docs.localhost/")), true};
    const BrowserTab bare{7, 2, QString(), QUrl(), false};
    const Json docsItem = {{"tabId", 5}, {"windowId", 1}, {"title", "Docs"}, {"url", "https://docs.localhost/"},
                           {"active", true}};
    const std::vector<Row> rows{
        {"a list with its counts", {{"tabs", {docsItem}}, {"total", 250}, {"windows", 3}}, BrowserTabList{{docs}, 250, 3}},
        {"counts missing: the list's own", {{"tabs", {docsItem, {{"tabId", 7}, {"windowId", 2}}}}},
         BrowserTabList{{docs, bare}, 2, 2}},
        {"counts below the list are raised", {{"tabs", {docsItem}}, {"total", 0}, {"windows", -4}},
         BrowserTabList{{docs}, 1, 1}},
        {"members of another type read as missing",
         {{"tabs", {{{"tabId", 7}, {"windowId", 2}, {"title", 3}, {"url", nullptr}, {"active", "yes"}}}},
          {"total", "many"}},
         BrowserTabList{{bare}, 1, 1}},
        {"a tab without a whole id is passed over",
         {{"tabs", {{{"tabId", "5"}, {"windowId", 1}}, {{"tabId", 1.5}, {"windowId", 1}}, {{"windowId", 1}}, 42, docsItem}}},
         BrowserTabList{{docs}, 1, 1}},
        {"an empty list", {{"tabs", Json::array()}}, BrowserTabList{}},
        // No extension of ours lists more: a longer list is cut, its counts kept.
        {"more tabs than are listed", {{"tabs", Json(std::vector<Json>(250, docsItem))}, {"total", 250}},
         BrowserTabList{std::vector<BrowserTab>(200, docs), 250, 1}},
        {"no list", {{"total", 3}}, std::nullopt},
        {"a list of another type", {{"tabs", "all"}}, std::nullopt},
        {"not an object", Json::array({1, 2}), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LinuxBrowserScripting::readTabs(row.answer), row.expected);
    }
}

TEST(SiteBridge, SaysWhyItCannotListen)
{
    {
        // A second bridge leaves a live one's socket alone; a crashed one's is taken over.
        BridgeHarness h;
        const auto socket = h.runtime / "Corvel" / "browser.sock";
        LinuxBrowserScripting second{LinuxBrowserScripting::Setup{socket, {}, {}}};
        const std::optional<QString> busy = second.start();
        ASSERT_TRUE(busy);
        EXPECT_TRUE(busy->startsWith(QStringLiteral("Another program takes"))) << busy->toStdString();
        auto browser = h.startBrowser();
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.bridge.connected(edge); }, 10000))
            << "the first one still serves";
    }
    {
        corvel::test::TempDir crashed;
        std::filesystem::create_directories(crashed / "Corvel");
        std::filesystem::permissions(crashed / "Corvel", std::filesystem::perms::owner_all);
        const auto socket = crashed / "Corvel" / "browser.sock";
        const auto address = corvel::UnixSocket::address(socket.string());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
        ::close(fd); // the file stays, nobody listens
        LinuxBrowserScripting bridge{LinuxBrowserScripting::Setup{socket, {}, {}}};
        EXPECT_EQ(bridge.start(), std::nullopt) << "a crashed run's socket is taken over";
    }
    corvel::test::TempDir dir;
    // A file where the private folder should be.
    {
        std::ofstream(dir / "Corvel") << "in the way";
    }
    LinuxBrowserScripting bridge{LinuxBrowserScripting::Setup{dir / "Corvel" / "browser.sock", {}, {}}};
    const std::optional<QString> error = bridge.start();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(QStringLiteral("The folder for the browsers' connection cannot be made")))
        << error->toStdString();
}
