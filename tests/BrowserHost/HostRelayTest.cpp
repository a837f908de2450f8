// The real quelby-browser-host between a fake browser (pipes, frames) and a
// stand-in for the app (the private socket, lines).
#include "HostRelay.h"
#include "FakeBrowser.h"
#include "ListenerAs.h"
#include "TempDir.h"

#include <CorvelCore/NativeMessaging.h>
#include <CorvelCore/UniqueFD.h>
#include <CorvelCore/UnixSocket.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace corvel;
using namespace std::chrono_literals;

namespace {

// The app's end: a listening socket at the path the host connects to.
class FakeApp {
public:
    explicit FakeApp(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path.parent_path());
        ::chmod(path.parent_path().c_str(), 0700);
        const auto address = UnixSocket::address(path.string());
        m_listen = UniqueFD(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ::bind(m_listen.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length);
        ::listen(m_listen.get(), 4);
    }

    // The next host that connects, waiting at most `limit`.
    bool accept(std::chrono::milliseconds limit = 10s)
    {
        pollfd fd{m_listen.get(), POLLIN, 0};
        if (::poll(&fd, 1, int(limit.count())) != 1)
            return false;
        m_client = UniqueFD(::accept4(m_listen.get(), nullptr, nullptr, SOCK_CLOEXEC));
        m_reader.emplace(NativeMessaging::Reader::Format::lines);
        return bool(m_client);
    }

    // The next line; nothing at the end of the connection or after `limit`.
    std::optional<nlohmann::json> read(std::chrono::milliseconds limit = 10s)
    {
        for (;;) {
            const NativeMessaging::Read got = m_reader->next();
            if (got.kind == NativeMessaging::Read::Kind::message)
                return got.message;
            pollfd fd{m_client.get(), POLLIN, 0};
            if (::poll(&fd, 1, int(limit.count())) != 1)
                return std::nullopt;
            char buffer[4096];
            const ssize_t n = ::read(m_client.get(), buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            m_reader->feed(std::string_view(buffer, std::size_t(n)));
        }
    }

    void send(const std::string& bytes) { ::send(m_client.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Closes the host's connection, as the app does to make room.
    void close() { m_client.reset(); }

private:
    UniqueFD m_listen;
    UniqueFD m_client;
    std::optional<NativeMessaging::Reader> m_reader;
};

struct HostFixture : ::testing::Test {
    test::TempDir dir;
    std::filesystem::path runtime = dir / "run";
    std::filesystem::path socket = runtime / "Corvel" / "browser.sock";
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", runtime.string()}};
};

// The relay run in this process, with pipes for the browser's ends.
struct InProcessRelay {
    int in[2]{-1, -1};
    int out[2]{-1, -1};
    HostRelay::Setup setup;

    explicit InProcessRelay(const std::filesystem::path& socket)
    {
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe2");
        setup.in = in[0];
        setup.out = out[1];
        setup.socket = socket;
        setup.hello = HostRelay::hello("/usr/lib/chromium/chromium");
    }
    InProcessRelay(const InProcessRelay&) = delete;
    InProcessRelay& operator=(const InProcessRelay&) = delete;
    ~InProcessRelay()
    {
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0)
                ::close(fd);
    }

    void browserQuits()
    {
        ::close(in[1]);
        in[1] = -1;
    }
};

const nlohmann::json tab = {
    {"type", "tab"}, {"tabId", 4}, {"windowId", 1}, {"url", "https://news.localhost/"}};

std::string framedText(const std::string& text)
{
    const auto length = std::uint32_t(text.size());
    return std::string(reinterpret_cast<const char*>(&length), 4) + text;
}

// An object holding arrays `levels` deep.
std::string deep(std::size_t levels)
{
    return "{\"type\":\"tab\",\"x\":" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

} // namespace

TEST(HostRelayHello, NamesTheBrowserOrNull)
{
    EXPECT_EQ(
        HostRelay::hello("/usr/lib/chromium/chromium"),
        (nlohmann::json{{"type", "hello"}, {"browser", "chromium"}, {"exe", "/usr/lib/chromium/chromium"}}));
    EXPECT_TRUE(HostRelay::hello("/usr/bin/dash")["browser"].is_null());
}

TEST_F(HostFixture, RelaysBothWaysAndEndsWithTheBrowser)
{
    FakeApp app(socket);
    test::FakeBrowser browser(dir.path(), "firefox-esr", QUELBY_BROWSER_HOST, env);
    ASSERT_TRUE(browser.started());
    ASSERT_TRUE(app.accept());
    const auto hello = app.read();
    ASSERT_TRUE(hello);
    EXPECT_EQ((*hello)["type"], "hello");
    EXPECT_EQ((*hello)["browser"], "firefox-esr") << "known from the parent's executable";

    ASSERT_TRUE(browser.write(tab));
    EXPECT_EQ(app.read(), tab);

    const nlohmann::json navigate = {{"type", "navigate"}, {"tabId", 4}, {"url", "about:blank"}};
    app.send(*NativeMessaging::line(navigate));
    EXPECT_EQ(browser.read(), navigate);

    browser.closeInput();
    EXPECT_EQ(browser.wait(), 0);
    EXPECT_FALSE(app.read()) << "the app sees the connection end";
}

TEST_F(HostFixture, WaitsForTheAppAndRepeatsTheLastTab)
{
    test::FakeBrowser browser(dir.path(), "chromium", QUELBY_BROWSER_HOST, env);
    ASSERT_TRUE(browser.started());
    nlohmann::json first = tab;
    first["url"] = "https://first.localhost/";
    ASSERT_TRUE(browser.write(first));
    ASSERT_TRUE(browser.write(tab));
    ASSERT_TRUE(browser.write({{"type", "log"}, {"text", "not a tab report"}}));

    // The app starts after the browser: the host connects on its next try.
    FakeApp app(socket);
    ASSERT_TRUE(app.accept());
    EXPECT_EQ((*app.read())["browser"], "chromium");
    // The host may have read the reports before or after it connected; either
    // way the tab reports arrive in order and end with the latest.
    std::optional<nlohmann::json> got = app.read();
    if (got == first)
        got = app.read();
    EXPECT_EQ(got, tab);

    // Words that are not the app's drop the connection; the host comes back
    // and repeats only the latest tab report.
    app.send("this is not JSON\n");
    ASSERT_TRUE(app.accept());
    EXPECT_EQ((*app.read())["type"], "hello");
    EXPECT_EQ(app.read(), tab);
    app.send(*NativeMessaging::line({{"type", "navigate"}, {"tabId", 4}, {"url", "about:blank"}}));
    EXPECT_EQ((*browser.read())["type"], "navigate") << "nothing else came before the command";
    browser.closeInput();
    EXPECT_EQ(browser.wait(), 0);
}

TEST_F(HostFixture, EndsOnAFrameThatIsNoMessage)
{
    struct Row {
        const char* name;
        std::string bytes;
    };
    const std::vector<Row> rows{
        {"oversized", std::string("\xff\xff\xff\x7f", 4) + "{}"},
        {"not JSON", std::string("\x05\0\0\0", 4) + "{nope"},
        {"not an object", std::string("\x02\0\0\0", 4) + "[]"},
        // Writing it out again overflowed the host's stack.
        {"nested 100,000 deep", framedText(deep(100'000))},
        // The rest of the message was silently lost.
        {"a NUL byte", framedText(std::string("{\"type\":\"tab\"}\0{}", 17))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(socket);
        FakeApp app(socket);
        test::FakeBrowser browser(dir.path(), "chromium", QUELBY_BROWSER_HOST, env);
        ASSERT_TRUE(app.accept());
        ASSERT_TRUE(app.read());
        browser.writeBytes(row.bytes);
        EXPECT_EQ(browser.wait(), 1);
        EXPECT_FALSE(app.read()) << "the app's connection ends with the host";
    }
}

TEST_F(HostFixture, AMessageOfAnotherShapeIsRelayedNotFatal)
{
    FakeApp app(socket);
    test::FakeBrowser browser(dir.path(), "chromium", QUELBY_BROWSER_HOST, env);
    ASSERT_TRUE(app.accept());
    ASSERT_TRUE(app.read());
    // A "type" that is not a string made the host abort.
    const std::vector<nlohmann::json> odd{
        {{"type", 1}}, {{"type", nullptr}}, {{"type", nlohmann::json::object()}}, {{"type", {1, 2}}}};
    for (const nlohmann::json& message : odd)
        ASSERT_TRUE(browser.write(message));
    ASSERT_TRUE(browser.write(tab));
    for (const nlohmann::json& message : odd)
        EXPECT_EQ(app.read(), message);
    EXPECT_EQ(app.read(), tab);

    // The app drops the connection: the host comes back with the last tab,
    // not with the odd messages taken for one.
    app.send("not JSON\n");
    ASSERT_TRUE(app.accept());
    EXPECT_EQ((*app.read())["type"], "hello");
    EXPECT_EQ(app.read(), tab);
    browser.closeInput();
    EXPECT_EQ(browser.wait(), 0);
}

TEST_F(HostFixture, KeepsAQuietConnectionAlive)
{
    // The relay itself, on a thread, with a short keep-alive: the app closes
    // a connection that says nothing for a minute, the host speaks well inside it.
    FakeApp app(socket);
    InProcessRelay host(socket);
    host.setup.keepAlive = 50ms;
    int status = -1;
    std::thread relay([&] { status = HostRelay::run(host.setup); });
    ASSERT_TRUE(app.accept());
    EXPECT_EQ((*app.read())["type"], "hello");
    EXPECT_EQ(app.read(), HostRelay::keepAliveLine);
    EXPECT_EQ(app.read(), HostRelay::keepAliveLine) << "again while the browser stays quiet";
    host.browserQuits();
    relay.join();
    EXPECT_EQ(status, 0);
}

TEST_F(HostFixture, AFullQueueEndsTheHostWithAWord)
{
    // An app whose listen queue is full (it takes nobody in): a connect would
    // wait for ever, relaying nothing and deaf to the browser's going.
    std::filesystem::create_directories(socket.parent_path());
    ::chmod(socket.parent_path().c_str(), 0700);
    const auto address = UnixSocket::address(socket.string());
    UniqueFD listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
    ASSERT_EQ(::listen(listening.get(), 0), 0);
    std::vector<UniqueFD> queued;
    for (int i = 0; i < 16; ++i) {
        UniqueFD peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0)
            break;
        queued.push_back(std::move(peer));
    }
    ASSERT_FALSE(queued.empty());

    // The relay itself says why it ends.
    InProcessRelay host(socket);
    host.setup.connectLimit = 200ms;
    ::testing::internal::CaptureStderr();
    const auto started = std::chrono::steady_clock::now();
    const int status = HostRelay::run(host.setup);
    const auto spent = std::chrono::steady_clock::now() - started;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_LT(spent, 2s);
    EXPECT_NE(said.find("did not take the connection within 200 ms"), std::string::npos) << said;

    // The host a browser starts gives up within its few seconds, so the
    // browser can start it again.
    test::FakeBrowser browser(dir.path(), "chromium", QUELBY_BROWSER_HOST, env);
    ASSERT_TRUE(browser.started());
    const auto browserStarted = std::chrono::steady_clock::now();
    EXPECT_EQ(browser.wait(5s), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - browserStarted, 5s);
}

TEST_F(HostFixture, PausesLongerEachTimeTheAppClosesItAndSaysWhy)
{
    FakeApp app(socket);
    InProcessRelay host(socket);
    host.setup.closedPause = 200ms;
    host.setup.closedPauseLimit = 800ms;
    host.setup.settled = 1500ms;
    host.setup.keepAlive = 300ms;
    ::testing::internal::CaptureStderr();
    int status = -1;
    std::thread relay([&] { status = HostRelay::run(host.setup); });
    ASSERT_TRUE(app.accept());
    ASSERT_TRUE(app.read());

    // The app closes it again and again, at once: each pause doubles, up to the limit.
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::duration> pauses;
    const auto closeAndWait = [&] {
        app.close();
        const auto closed = Clock::now();
        const bool back = app.accept(5s);
        pauses.push_back(Clock::now() - closed);
        return back && app.read();
    };
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(closeAndWait()) << "at " << i;
    EXPECT_GE(pauses[0], 200ms);
    EXPECT_GE(pauses[1], 400ms);
    EXPECT_GE(pauses[2], 800ms);
    EXPECT_GE(pauses[3], 800ms);
    EXPECT_LT(pauses[3], 1600ms) << "no longer than the limit";

    // A connection that lasted: the next pause is the first one again.
    const auto connected = Clock::now();
    while (Clock::now() - connected < 1600ms)
        ASSERT_EQ(app.read(), HostRelay::keepAliveLine);
    ASSERT_TRUE(closeAndWait());
    EXPECT_GE(pauses[4], 200ms);
    EXPECT_LT(pauses[4], 800ms);

    host.browserQuits();
    relay.join();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    for (const char* word : {"the app closed the connection after", "connecting again in 200 ms",
                             "connecting again in 400 ms", "connecting again in 800 ms"})
        EXPECT_NE(said.find(word), std::string::npos) << word << " in:\n" << said;
}

TEST_F(HostFixture, ThePauseNeverDelaysAFirstConnectOrATryAfterAFailedOne)
{
    InProcessRelay host(socket);
    host.setup.retry = 100ms;
    host.setup.closedPause = 10s;
    int status = -1;
    std::thread relay([&] { status = HostRelay::run(host.setup); });

    // No app yet: the host's first connects fail, and it tries again every
    // `retry`, not after the pause kept for an app that closes it.
    std::this_thread::sleep_for(300ms);
    FakeApp app(socket);
    const auto listening = std::chrono::steady_clock::now();
    ASSERT_TRUE(app.accept(5s));
    EXPECT_LT(std::chrono::steady_clock::now() - listening, 2s);
    EXPECT_EQ((*app.read())["type"], "hello");

    // Pausing after the app closed it, the host still ends with the browser.
    app.close();
    std::this_thread::sleep_for(100ms);
    const auto quit = std::chrono::steady_clock::now();
    host.browserQuits();
    relay.join();
    EXPECT_EQ(status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - quit, 2s);
}

// The tabs the browser reports go to this user's app only: a socket at the
// app's path in a runtime folder others may write may be another user's.
TEST_F(HostFixture, SendsNothingToAnotherUsersSocketAtTheAppsPath)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can listen as another user";
    ::chmod(dir.path().c_str(), 0711);
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 01777);
    test::ListenerAs other(65534, socket);
    ASSERT_TRUE(other.listening());

    InProcessRelay host(socket);
    host.setup.retry = 20ms;
    int status = -1;
    std::thread relay([&] { status = HostRelay::run(host.setup); });
    const std::string report = framedText(tab.dump());
    ASSERT_EQ(::write(host.in[1], report.data(), report.size()), ssize_t(report.size()));
    // Tried again and again, and refused each time.
    std::vector<std::string> tries;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (tries.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> more = other.connections();
        tries.insert(tries.end(), more.begin(), more.end());
    }
    host.browserQuits();
    relay.join();
    EXPECT_EQ(status, 0);
    EXPECT_GE(tries.size(), 3u);
    for (const std::string& bytes : tries)
        EXPECT_EQ(bytes, "") << "another user was sent the browser's words";
}
