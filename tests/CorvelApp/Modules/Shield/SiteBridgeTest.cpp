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
#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono;

const QString edge = QStringLiteral("microsoft-edge");

struct BridgeHarness {
    corvel::test::TempDir dir;
    std::filesystem::path runtime = dir / "run";
    LinuxBrowserScripting bridge{LinuxBrowserScripting::Setup{runtime / "Corvel" / "browser.sock", {}, {}}};
    QSignalSpy reachable{&bridge, &BrowserScripting::reachable};
    QSignalSpy reported{&bridge, &BrowserScripting::reported};

    BridgeHarness() { EXPECT_EQ(bridge.start(), std::nullopt); }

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
        EXPECT_EQ(h.bridge.connectionCount(), 1);
        EXPECT_FALSE(h.bridge.connected(QStringLiteral("chromium")));
        EXPECT_TRUE(h.bridge.connected(edge)) << "the good one stays";
        EXPECT_EQ(corvel::test::await(h.bridge.frontURL(edge)),
                  QUrl(QStringLiteral("https://docs.localhost/")));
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
