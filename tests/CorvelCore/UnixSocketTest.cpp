#include <CorvelCore/UnixSocket.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace corvel;
using namespace std::chrono_literals;

namespace {

// Collects what the server hands its handler, from any thread.
class Inbox {
public:
    UnixSocketServer::Handler handler()
    {
        return [this](std::string bytes) {
            std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(bytes));
            m_changed.notify_all();
        };
    }
    std::vector<std::string> waitFor(std::size_t count, std::chrono::milliseconds limit = 5s)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [&] { return m_items.size() >= count; });
        return m_items;
    }
    std::size_t size()
    {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_items;
};

mode_t modeOf(const std::filesystem::path& p)
{
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode;
}

} // namespace

TEST(UnixSocket, AddressFitsSunPath)
{
    EXPECT_TRUE(UnixSocket::address(std::string(UnixSocket::pathCapacity - 1, 'a')));
    EXPECT_FALSE(UnixSocket::address(std::string(UnixSocket::pathCapacity, 'a')));
    const auto address = UnixSocket::address("/run/x.sock");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->length, sizeof(sockaddr_un));
    EXPECT_EQ(address->address.sun_family, AF_UNIX);
    EXPECT_STREQ(address->address.sun_path, "/run/x.sock");
}

TEST(UnixSocket, SendWithoutServerFailsQuietly)
{
    test::TempDir dir;
    EXPECT_FALSE(UnixSocketClient::send("x\n", (dir / "none.sock").string(), 0.4));
    EXPECT_FALSE(UnixSocketClient::send("x\n", std::string(300, 'a'), 0.4)) << "path too long";
    EXPECT_FALSE(UnixSocketClient::send("x\n", (dir / "none.sock").string(), 0)) << "no limit is refused";
}

TEST(UnixSocket, ServerReceivesEachClientOnce)
{
    test::TempDir dir;
    const auto path = dir / "sub" / "corvel.sock";
    Inbox inbox;
    UnixSocketServer server(path.string(), inbox.handler());
    ASSERT_EQ(server.start(), std::nullopt);

    EXPECT_TRUE(S_ISSOCK(modeOf(path)));
    EXPECT_EQ(modeOf(path) & 0777, 0600u) << "only the user may connect";
    EXPECT_EQ(modeOf(path.parent_path()) & 0777, 0700u);

    EXPECT_TRUE(UnixSocketClient::send("", path.string(), 0.4)) << "nothing to send counts as sent";
    std::thread a([&] { EXPECT_TRUE(UnixSocketClient::send("first\n", path.string(), 0.4)); });
    std::thread b([&] { EXPECT_TRUE(UnixSocketClient::send("second\n", path.string(), 0.4)); });
    a.join();
    b.join();
    auto items = inbox.waitFor(2);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"first\n", "second\n"}));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(inbox.size(), 2u) << "a client that sends nothing causes no handler call";
}

TEST(UnixSocket, ClientsAreServedConcurrently)
{
    test::TempDir dir;
    const auto path = (dir / "c.sock").string();
    Inbox inbox;
    UnixSocketServer server(path, inbox.handler());
    ASSERT_EQ(server.start(), std::nullopt);

    // A client that connects and stays silent must not hold up the next one.
    const int idle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const auto address = UnixSocket::address(path);
    ASSERT_EQ(::connect(idle, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(UnixSocketClient::send("quick\n", path, 0.4));
    const auto items = inbox.waitFor(1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
    EXPECT_EQ(items, (std::vector<std::string>{"quick\n"}));
    ::close(idle);
}

TEST(UnixSocket, OversizedInputIsCutAtTheLastWholeLine)
{
    test::TempDir dir;
    const auto path = (dir / "big.sock").string();
    Inbox inbox;
    UnixSocketServer server(path, inbox.handler());
    ASSERT_EQ(server.start(), std::nullopt);

    // One 2,000,000-byte line: dropped whole, never handed on half-read.
    std::string single(2'000'000, 'x');
    single.back() = '\n';
    UnixSocketClient::send(single, path, 2.0);

    // Many short lines: the complete ones within the cap arrive.
    const std::string line = std::string(99, 'y') + "\n";
    std::string many;
    while (many.size() < 2'000'000)
        many += line;
    UnixSocketClient::send(many, path, 2.0);

    const auto items = inbox.waitFor(1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_GE(items[0].size(), UnixSocketServer::maxBytes - line.size());
    EXPECT_LE(items[0].size(), UnixSocketServer::maxBytes + UnixSocketServer::readChunk - 1);
    EXPECT_EQ(items[0].size() % line.size(), 0u);
    EXPECT_EQ(items[0].back(), '\n');
}

TEST(UnixSocket, SendTimesOutOnAStalledReceiver)
{
    test::TempDir dir;
    const auto path = (dir / "stall.sock").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const auto address = UnixSocket::address(path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(UnixSocketClient::send(std::string(8'000'000, 'z'), path, 0.2));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    ::close(listener);
}

TEST(UnixSocket, StartNeverDeletesAForeignFile)
{
    test::TempDir dir;
    const auto path = dir / "taken";
    std::ofstream(path) << "user data";
    Inbox inbox;
    UnixSocketServer server(path.string(), inbox.handler());
    const auto error = server.start();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, EADDRINUSE);
    EXPECT_FALSE(server.isRunning());
    server.stop();
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "user data");
}

TEST(UnixSocket, StartErrors)
{
    Inbox inbox;
    UnixSocketServer tooLong("/tmp/" + std::string(150, 'p'), inbox.handler());
    EXPECT_EQ(tooLong.start(), UnixSocketServer::StartError{ENAMETOOLONG});

    test::TempDir dir;
    std::ofstream(dir / "file") << "x";
    UnixSocketServer underFile((dir / "file" / "s.sock").string(), inbox.handler());
    EXPECT_EQ(underFile.start(), UnixSocketServer::StartError{ENOTDIR});
}

TEST(UnixSocket, LifecycleRemovesItsSocket)
{
    test::TempDir dir;
    const auto path = dir / "life.sock";
    Inbox inbox;
    {
        UnixSocketServer server(path.string(), inbox.handler());
        ASSERT_EQ(server.start(), std::nullopt);
        ASSERT_EQ(server.start(), std::nullopt) << "starting a running server restarts it";
        EXPECT_TRUE(UnixSocketClient::send("again\n", path.string(), 0.4));
        EXPECT_EQ(inbox.waitFor(1).size(), 1u);
        server.stop();
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_EQ(server.start(), std::nullopt) << "a stopped server starts again";
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "a destroyed server stops itself";
    EXPECT_FALSE(UnixSocketClient::send("late\n", path.string(), 0.4));

    // A stale socket from an earlier run is replaced.
    {
        UnixSocketServer first(path.string(), inbox.handler());
        ASSERT_EQ(first.start(), std::nullopt);
        UnixSocketServer second(path.string(), inbox.handler());
        ASSERT_EQ(second.start(), std::nullopt);
        EXPECT_TRUE(UnixSocketClient::send("to second\n", path.string(), 0.4));
        EXPECT_EQ(inbox.waitFor(2).back(), "to second\n");
    }
}

TEST(UnixSocket, OwnSocketFolderIsMadePrivateOrRefused)
{
    struct Case {
        const char* name;
        bool own;                    // the app's runtime folder, or one named through CORVEL_SOCKET
        std::optional<mode_t> found; // the folder's mode before the start; nothing when missing
        std::optional<int> error;
        mode_t mode;
    };
    const Case cases[] = {
        {"missing", true, std::nullopt, std::nullopt, 0700},
        {"left open to everyone", true, 0777, std::nullopt, 0700},
        {"readable by the group", true, 0750, std::nullopt, 0700},
        {"shared with the sticky bit", true, 01777, EPERM, 01777},
        {"the user's own choice of folder", false, 0755, std::nullopt, 0755},
        {"the user's own choice, missing", false, std::nullopt, std::nullopt, 0700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
        const auto folder = dir / (c.own ? "Corvel" : "chosen");
        if (c.found) {
            std::filesystem::create_directory(folder);
            ASSERT_EQ(::chmod(folder.c_str(), *c.found), 0);
        }
        Inbox inbox;
        UnixSocketServer server((folder / "corvel.sock").string(), inbox.handler());
        const auto error = server.start();
        EXPECT_EQ(error ? std::optional<int>(error->code) : std::nullopt, c.error);
        EXPECT_EQ(modeOf(folder) & 07777, c.mode);
        EXPECT_EQ(std::filesystem::exists(folder / "corvel.sock"), !c.error);
    }
}
