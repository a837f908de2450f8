#include <CorvelCore/PrivateFiles.h>
#include <CorvelCore/UnixSocket.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <set>
#include <string_view>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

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

mode_t statusModeOf(const std::filesystem::path& p)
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

// A socket at a path another user can reach (a runtime folder others may
// write, a notice left by a copy that quit) may be that user's: the sender
// writes nothing there, however the connection went.
TEST(UnixSocket, ASenderWritesOnlyToAListenerOfTheUserItExpects)
{
    test::TempDir dir;
    const auto path = (dir / "c.sock").string();
    Inbox inbox;
    ThreadedUnixSocketServer server(path, inbox.handler());
    ASSERT_EQ(server.start(), std::nullopt);

    const auto address = UnixSocket::address(path);
    const UniqueFD client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(client.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length),
              0);
    EXPECT_EQ(UnixSocket::peerUser(client.get()), ::geteuid());
    EXPECT_EQ(UnixSocket::peerUser(-1), std::nullopt);

    EXPECT_FALSE(UnixSocketClient::send("for someone else\n", path, 0.4, ::geteuid() + 1));
    EXPECT_TRUE(UnixSocketClient::send("mine\n", path, 0.4));
    EXPECT_EQ(inbox.waitFor(1), (std::vector<std::string>{"mine\n"}));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(inbox.size(), 1u) << "the refused sender's connection carried nothing";
}

TEST(UnixSocket, ServerReceivesEachClientOnce)
{
    test::TempDir dir;
    const auto path = dir / "sub" / "corvel.sock";
    Inbox inbox;
    ThreadedUnixSocketServer server(path.string(), inbox.handler());
    ASSERT_EQ(server.start(), std::nullopt);

    EXPECT_TRUE(S_ISSOCK(statusModeOf(path)));
    EXPECT_EQ(statusModeOf(path) & 07777, 01600u) << "only the user may connect; sticky, so the session's clean-up leaves it";
    EXPECT_EQ(statusModeOf(path.parent_path()) & 0777, 0700u);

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
    ThreadedUnixSocketServer server(path, inbox.handler());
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
    ThreadedUnixSocketServer server(path, inbox.handler());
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
    const std::size_t cap = UnixSocketServer::Limits{}.maxBytes;
    EXPECT_GT(items[0].size(), cap - line.size());
    EXPECT_LE(items[0].size(), cap);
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
    ThreadedUnixSocketServer server(path.string(), inbox.handler());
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
    ThreadedUnixSocketServer tooLong("/tmp/" + std::string(150, 'p'), inbox.handler());
    EXPECT_EQ(tooLong.start(), UnixSocketServer::StartError{ENAMETOOLONG});

    test::TempDir dir;
    std::ofstream(dir / "file") << "x";
    ThreadedUnixSocketServer underFile((dir / "file" / "s.sock").string(), inbox.handler());
    EXPECT_EQ(underFile.start(), UnixSocketServer::StartError{ENOTDIR});
}

TEST(UnixSocket, LifecycleRemovesItsSocket)
{
    test::TempDir dir;
    const auto path = dir / "life.sock";
    Inbox inbox;
    {
        ThreadedUnixSocketServer server(path.string(), inbox.handler());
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

}

TEST(UnixSocket, ListensAgainWhereItsSocketWentOnItsOwnThread)
{
    test::TempDir dir;
    const auto path = dir / "again" / "corvel.sock";
    Inbox inbox;
    ThreadedUnixSocketServer server(path.string(), inbox.handler());
    EXPECT_FALSE(server.holdsPath());
    ASSERT_EQ(server.start(), std::nullopt);
    EXPECT_TRUE(server.holdsPath());

    // A sender that connected before the file went is still served.
    const auto address = UnixSocket::address(path.string());
    UniqueFD early(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(early.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
    ASSERT_EQ(::send(early.get(), "early\n", 6, MSG_NOSIGNAL), 6);

    std::filesystem::remove_all(path.parent_path());
    EXPECT_FALSE(server.holdsPath());
    EXPECT_FALSE(UnixSocketClient::send("lost\n", path.string(), 0.4)) << "nobody to find at the path";
    ASSERT_EQ(server.listenAgain(), std::nullopt);
    EXPECT_TRUE(server.holdsPath());
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(statusModeOf(path) & 07777, 01600u);
    EXPECT_TRUE(UnixSocketClient::send("found\n", path.string(), 0.4));
    early.reset();
    auto items = inbox.waitFor(2);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"early\n", "found\n"}));

    // A file put in its place is left alone: listening again fails, and the
    // server goes on as it was.
    std::filesystem::remove(path);
    std::ofstream(path) << "someone's";
    const auto error = server.listenAgain();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, EADDRINUSE);
    EXPECT_TRUE(server.isRunning());
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    std::filesystem::remove(path);
    ASSERT_EQ(server.listenAgain(), std::nullopt);
    EXPECT_TRUE(UnixSocketClient::send("back\n", path.string(), 0.4));
    EXPECT_EQ(inbox.waitFor(3).size(), 3u);

    // A stopped server is started by it.
    server.stop();
    EXPECT_FALSE(server.isRunning());
    ASSERT_EQ(server.listenAgain(), std::nullopt);
    EXPECT_TRUE(server.isRunning());
    EXPECT_TRUE(server.holdsPath());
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
        ThreadedUnixSocketServer server((folder / "corvel.sock").string(), inbox.handler());
        const auto error = server.start();
        EXPECT_EQ(error ? std::optional<int>(error->code) : std::nullopt, c.error);
        EXPECT_EQ(statusModeOf(folder) & 07777, c.mode);
        EXPECT_EQ(std::filesystem::exists(folder / "corvel.sock"), !c.error);
    }
}

// Regression: the socket was made by its path just after its folder was
// checked, and its file removed by its path too. A program of the user's
// putting a link to a folder of theirs in the folder's place over and over
// had the socket made (and removed again) in that folder. The folder as
// checked is where everything happens now: the user's folder is never touched.
TEST(UnixSocket, ALinkPutInTheFoldersPlaceNeverLeadsTheSocketAway)
{
    test::TempDir dir;
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "run").string());
    std::filesystem::create_directories(dir / "run");
    const auto users = dir / "mine";
    std::filesystem::create_directories(users);
    std::ofstream(users / "notes.txt") << "the user's";
    const UniqueFD watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(watch);
    ASSERT_GE(::inotify_add_watch(watch.get(), users.c_str(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY |
                                      IN_DELETE_SELF | IN_MOVE_SELF),
              0);
    // Each link moved aside is said; nobody listens here.
    PrivateFiles::setReport([](const PrivateFiles::FolderNote&) {});

    // A link swapped into the folder's place in one step, whatever stood there
    // taken away at once, as fast as it goes.
    const auto folder = dir / "run" / "Corvel";
    std::atomic<bool> swapping = true;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        const auto swapped = dir / "run" / "swap";
        while (swapping) {
            ::symlink(users.c_str(), swapped.c_str());
            if (::renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0)
                ++swaps;
            std::error_code ignored;
            std::filesystem::remove_all(swapped, ignored);
        }
    });
    UnixSocket::Listener listener((folder / "corvel.sock").string());
    int listened = 0;
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (listened < 500 && std::chrono::steady_clock::now() < end)
        if (!listener.open())
            ++listened;
    swapping = false;
    swapper.join();
    listener.close();
    PrivateFiles::setReport({});

    std::vector<std::string> touched;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(watch.get(), events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            touched.push_back(event->len > 0 ? event->name : "the folder itself");
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    EXPECT_TRUE(touched.empty()) << touched.size() << " changes in the user's folder, the first to "
                                 << touched.front();
    EXPECT_GT(swaps, 0) << "the links were put in place";
    EXPECT_GT(listened, 0) << "the listener made its socket";
    std::vector<std::string> inUsers;
    for (const auto& entry : std::filesystem::directory_iterator(users))
        inUsers.push_back(entry.path().filename().string());
    EXPECT_EQ(inUsers, std::vector<std::string>{"notes.txt"});
}

namespace {

int connectTo(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto address = UnixSocket::address(path);
    if (fd < 0 || !address ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Serves the event-loop core by hand, as the app's event loop does, until
// `done` holds or `limit` passes.
template <typename Done>
void serveUntil(UnixSocketServer& server, Done done, std::chrono::milliseconds limit = 3s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        pollfd ready{server.descriptor(), POLLIN, 0};
        ::poll(&ready, 1, 5);
        server.serve();
    }
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

TEST(UnixSocket, ManySilentClientsNeverHoldBackALine)
{
    // More silent clients than a small worker pool would have: the line sent
    // after them still arrives at once, not after their read timeouts.
    test::TempDir dir;
    const auto path = (dir / "s.sock").string();
    Inbox inbox;
    ThreadedUnixSocketServer server(path, inbox.handler());
    ASSERT_EQ(server.start(), std::nullopt);
    std::vector<int> silent;
    for (int i = 0; i < 12; ++i)
        silent.push_back(connectTo(path));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(UnixSocketClient::send("through\n", path, 0.4));
    EXPECT_EQ(inbox.waitFor(1), (std::vector<std::string>{"through\n"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms);
    for (int fd : silent)
        ::close(fd);
}

TEST(UnixSocket, OpenClientsAreBoundedAndIdleOnesEnd)
{
    test::TempDir dir;
    const auto path = (dir / "b.sock").string();
    Inbox inbox;
    UnixSocketServer::Limits limits;
    limits.maxClients = 3;
    limits.idleLimit = 150ms;
    UnixSocketServer server(path, inbox.handler(), limits);
    ASSERT_EQ(server.start(), std::nullopt);
    EXPECT_EQ(server.nextDeadline(), std::nullopt) << "nothing open: nothing to wake for";

    std::vector<int> silent;
    for (int i = 0; i < 6; ++i)
        silent.push_back(connectTo(path));
    ::write(silent[0], "part", 4);
    std::size_t most = 0;
    serveUntil(server, [&] {
        most = std::max(most, server.clientCount());
        return server.clientCount() == 3;
    });
    EXPECT_EQ(server.clientCount(), 3u);
    ASSERT_TRUE(server.nextDeadline());

    // The queued line waits only for the idle limit of those ahead of it.
    ASSERT_TRUE(UnixSocketClient::send("late\n", path, 0.4));
    serveUntil(server, [&] {
        most = std::max(most, server.clientCount());
        return inbox.size() >= 2;
    });
    EXPECT_LE(most, 3u);
    auto items = inbox.waitFor(2, 0ms);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"late\n", "part"})) << "an idle client's bytes are handed on";
    serveUntil(server, [&] { return server.clientCount() == 0; });
    EXPECT_EQ(server.nextDeadline(), std::nullopt);
    for (int fd : silent)
        ::close(fd);
}

TEST(UnixSocket, TricklingClientsEndAtTheirLifetime)
{
    // Clients that send one byte every half second are never idle; before the
    // lifetime limit they held every place for ever and the hook line behind
    // them never got in. Time is the test's own, moved half a second a step.
    test::TempDir dir;
    const auto path = (dir / "t.sock").string();
    Inbox inbox;
    UnixSocketServer::Limits limits;
    limits.maxClients = 3;
    limits.idleLimit = 1000ms;
    limits.lifetimeLimit = 2000ms;
    const UnixSocketServer::Clock::time_point start{};
    UnixSocketServer::Clock::time_point now = start;
    UnixSocketServer server(path, inbox.handler(), limits, [&] { return now; });
    ASSERT_EQ(server.start(), std::nullopt);

    std::vector<int> trickling;
    for (std::size_t i = 0; i < limits.maxClients; ++i)
        trickling.push_back(connectTo(path));
    serveUntil(server, [&] { return server.clientCount() == limits.maxClients; });
    ASSERT_EQ(server.clientCount(), limits.maxClients);
    ASSERT_TRUE(UnixSocketClient::send("hook\n", path, 0.4)) << "queued while every place is taken";

    const auto trickle = [&] {
        for (int fd : trickling)
            ::send(fd, "x", 1, MSG_NOSIGNAL);
        // Each byte is in the server's socket once send returns: one turn reads it.
        server.serve();
    };
    for (int step = 0; step < 3; ++step) {
        trickle();
        EXPECT_EQ(server.clientCount(), limits.maxClients) << "at " << step * 500 << " ms";
        EXPECT_EQ(server.nextDeadline(), std::min(now + limits.idleLimit, start + limits.lifetimeLimit))
            << "the loop is woken for the lifetime too";
        now += 500ms;
    }
    ASSERT_EQ(now, start + 1500ms);
    EXPECT_EQ(inbox.size(), 0u);

    now += 500ms;
    trickle();
    EXPECT_EQ(inbox.waitFor(3, 0ms), (std::vector<std::string>(3, "xxxx"))) << "what they sent is handed on";
    serveUntil(server, [&] { return inbox.size() == 4; });
    EXPECT_EQ(inbox.waitFor(4, 0ms).back(), "hook\n") << "the waiting line gets in";
    for (int fd : trickling)
        ::close(fd);
}

// While the handler waits for room (the app's decoding is behind), the
// clients already accepted send their lines and close; their senders were
// told the lines went through. The wait is not charged to their limits:
// every line arrives whole. Time is the test's own; the handler's wait moves
// it on five seconds.
TEST(UnixSocket, ClientsAcceptedWhileTheHandlerWaitsAreReadToTheirEnd)
{
    test::TempDir dir;
    const auto path = (dir / "w.sock").string();
    UnixSocketServer::Limits limits;
    limits.idleLimit = 1000ms;
    limits.lifetimeLimit = 2000ms;
    UnixSocketServer::Clock::time_point now{};
    std::vector<std::string> handed;
    std::vector<int> waiting;
    const auto whileWaiting = [&] {
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            const std::string part = "{\"line\":" + std::to_string(i);
            ::send(waiting[i], part.data(), part.size(), MSG_NOSIGNAL);
        }
        now += 5s;
    };
    UnixSocketServer server(
        path,
        [&](std::string bytes) {
            if (handed.empty())
                whileWaiting();
            handed.push_back(std::move(bytes));
        },
        limits, [&] { return now; });
    ASSERT_EQ(server.start(), std::nullopt);

    const int first = connectTo(path);
    for (int i = 0; i < 4; ++i)
        waiting.push_back(connectTo(path));
    serveUntil(server, [&] { return server.clientCount() == 5; });
    ASSERT_EQ(server.clientCount(), 5u);
    ASSERT_EQ(::send(first, "first\n", 6, MSG_NOSIGNAL), 6);
    ::close(first);
    serveUntil(server, [&] { return !handed.empty(); });
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(server.clientCount(), 4u) << "none ended for the time the handler waited";

    // The rest of each line comes after the wait, and its sender closes.
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        EXPECT_EQ(::send(waiting[i], "}\n", 2, MSG_NOSIGNAL), 2) << "client " << i << " is still read";
        ::close(waiting[i]);
    }
    serveUntil(server, [&] { return handed.size() == 5; });
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(handed, (std::vector<std::string>{"first\n", "{\"line\":0}\n", "{\"line\":1}\n",
                                                "{\"line\":2}\n", "{\"line\":3}\n"}));
}

TEST(UnixSocket, ALiveServersPathIsNeverTakenOver)
{
    test::TempDir dir;
    const auto path = dir / "live.sock";
    Inbox first;
    Inbox second;
    ThreadedUnixSocketServer a(path.string(), first.handler());
    ASSERT_EQ(a.start(), std::nullopt);
    ThreadedUnixSocketServer b(path.string(), second.handler());
    EXPECT_EQ(b.start(), UnixSocketServer::StartError{EADDRINUSE});
    EXPECT_FALSE(b.isRunning());
    b.stop();
    EXPECT_TRUE(UnixSocketClient::send("to a\n", path.string(), 0.4)) << "the second start left the file alone";
    EXPECT_EQ(first.waitFor(1), (std::vector<std::string>{"to a\n"}));

    // Someone else's socket now sits on the path: stopping removes only our own file.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ThreadedUnixSocketServer c(path.string(), second.handler());
    ASSERT_EQ(c.start(), std::nullopt);
    a.stop();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(UnixSocketClient::send("to c\n", path.string(), 0.4));
    EXPECT_EQ(second.waitFor(1), (std::vector<std::string>{"to c\n"}));
}

TEST(UnixSocket, AStaleSocketFileIsReplaced)
{
    // A socket file whose server is gone answers ECONNREFUSED: left by an earlier run.
    test::TempDir dir;
    const auto path = (dir / "stale.sock").string();
    {
        const int old = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto address = UnixSocket::address(path);
        ASSERT_EQ(::bind(old, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
        ::close(old);
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    Inbox inbox;
    ThreadedUnixSocketServer server(path, inbox.handler());
    ASSERT_EQ(server.start(), std::nullopt);
    EXPECT_TRUE(UnixSocketClient::send("fresh\n", path, 0.4));
    EXPECT_EQ(inbox.waitFor(1), (std::vector<std::string>{"fresh\n"}));
}

namespace {

// /proc taken away, as in a chroot or a small container, with a moment to
// change the folder as the listener looks through /proc and as it binds.
class WithoutProc {
public:
    explicit WithoutProc(std::function<void()> atLook = {}, std::function<void()> atBind = {})
        : m_atLook(std::move(atLook)), m_atBind(std::move(atBind))
    {
        current = this;
    }
    ~WithoutProc() { current = nullptr; }
    WithoutProc(const WithoutProc&) = delete;
    WithoutProc& operator=(const WithoutProc&) = delete;

private:
    static int stat(const char* path, struct stat* status)
    {
        if (std::string_view(path).starts_with("/proc/")) {
            if (current && current->m_atLook)
                std::exchange(current->m_atLook, {})();
            errno = ENOENT;
            return -1;
        }
        return ::stat(path, status);
    }
    static int bind(int fd, const sockaddr* address, socklen_t length)
    {
        if (current && current->m_atBind)
            std::exchange(current->m_atBind, {})();
        return ::bind(fd, address, length);
    }

    static inline WithoutProc* current = nullptr;
    std::function<void()> m_atLook;
    std::function<void()> m_atBind;
    UnixSocket::ScopedSystemCalls m_calls{{stat, bind}};
};

} // namespace

// Regression: without /proc no socket was ever made, and the app said its
// file was taken away as soon as it was made. It is made by its path while
// the path names the folder checked; a folder put in its place just before
// or as the socket is made is refused, and the next try makes a folder again.
TEST(UnixSocket, WithoutProcTheSocketIsMadeInTheFolderChecked)
{
    enum class Swap { none, atTheLook, atTheBind };
    struct Case {
        const char* name;
        Swap swap;
    };
    const Case cases[] = {
        {"nothing changes", Swap::none},
        {"a link put in the folder's place after it was checked", Swap::atTheLook},
        // The folder opened keeps a socket of the same name: only the path tells.
        {"a link put in the folder's place as the socket is made", Swap::atTheBind},
    };
    PrivateFiles::setReport([](const PrivateFiles::FolderNote&) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "run").string());
        std::filesystem::create_directories(dir / "run");
        const auto users = dir / "mine";
        std::filesystem::create_directories(users);
        std::ofstream(users / "notes.txt") << "the user's";
        const auto folder = dir / "run" / "Corvel";
        const auto path = folder / "corvel.sock";
        const auto swap = [&] {
            std::filesystem::rename(folder, dir / "run" / "swapped");
            std::filesystem::create_directory_symlink(users, folder);
        };
        const auto swapLeavingASocket = [&] {
            swap();
            const UniqueFD left(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            const auto address = UnixSocket::address((dir / "run" / "swapped" / "corvel.sock").string());
            ASSERT_EQ(::bind(left.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
        };
        const WithoutProc noProc(c.swap == Swap::atTheLook ? std::function<void()>(swap) : nullptr,
                                 c.swap == Swap::atTheBind ? std::function<void()>(swapLeavingASocket) : nullptr);
        Inbox inbox;
        ThreadedUnixSocketServer server(path.string(), inbox.handler());
        if (c.swap != Swap::none) {
            EXPECT_EQ(server.start(), UnixSocketServer::StartError{EAGAIN});
            EXPECT_FALSE(server.holdsPath());
            EXPECT_TRUE(std::filesystem::is_symlink(folder));
            if (c.swap == Swap::atTheLook) {
                EXPECT_FALSE(std::filesystem::exists(users / "corvel.sock")) << "nothing made in the user's folder";
            }
        }
        ASSERT_EQ(server.start(), std::nullopt);
        EXPECT_TRUE(server.holdsPath());
        EXPECT_EQ(std::filesystem::symlink_status(folder).type(), std::filesystem::file_type::directory);
        EXPECT_EQ(statusModeOf(path) & 07777, 01600u);
        EXPECT_TRUE(UnixSocketClient::send("through the path\n", path.string(), 0.4));
        EXPECT_EQ(inbox.waitFor(1), (std::vector<std::string>{"through the path\n"}));
        server.stop();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << "its own file removed";
        std::ifstream notes(users / "notes.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "the user's");
    }
    PrivateFiles::setReport({});
}

TEST(UnixSocket, AMissingRuntimeFolderIsNotMadeUp)
{
    test::TempDir dir;
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "gone").string());
    Inbox inbox;
    ThreadedUnixSocketServer server((dir / "gone" / "Corvel" / "corvel.sock").string(), inbox.handler());
    EXPECT_EQ(server.start(), UnixSocketServer::StartError{ENOENT});
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

TEST(UnixSocket, ASocketFileTakenAwayAsItIsMadeIsNoMissingFolder)
{
    // Someone removes whatever is at the path, over and over: a file taken
    // between bind and the look after it was reported as a missing runtime
    // folder.
    test::TempDir dir;
    const auto path = dir / "taken.sock";
    std::atomic<bool> removing = true;
    std::thread remover([&] {
        while (removing)
            ::unlink(path.c_str());
    });
    std::map<int, int> failures;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (failures[EAGAIN] + failures[ENOENT] < 20 && std::chrono::steady_clock::now() < end) {
        UnixSocket::Listener listener(path.string());
        if (const auto error = listener.open())
            ++failures[error->code];
    }
    removing = false;
    remover.join();
    EXPECT_EQ(failures[ENOENT], 0) << "the folder was there all along";
    EXPECT_GT(failures[EAGAIN], 0) << "the file was never taken in time; nothing was shown";
}

TEST(UnixSocket, OutOfDescriptorsPausesInsteadOfSpinning)
{
    test::TempDir dir;
    const auto path = (dir / "fd.sock").string();
    Inbox inbox;
    UnixSocketServer::Limits limits;
    limits.backoff = 100ms;
    UnixSocketServer server(path, inbox.handler(), limits);
    ASSERT_EQ(server.start(), std::nullopt);

    // A client waits while every descriptor the process may have is in use.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const int client = connectTo(path);
    ASSERT_GE(client, 0);
    ASSERT_EQ(::write(client, "waiting\n", 8), 8);
    ::close(client);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);
    ASSERT_EQ(errno, EMFILE);

    // The event loop the app runs: wait for the descriptor or the deadline, then serve.
    int turns = 0;
    const auto drive = [&](std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end && inbox.size() == 0) {
            int timeout = 20;
            if (const auto due = server.nextDeadline())
                timeout = int(std::clamp<long>(
                    std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now()).count(),
                    0, 20));
            pollfd ready{server.descriptor(), POLLIN, 0};
            ::poll(&ready, 1, timeout);
            server.serve();
            ++turns;
        }
    };
    const double before = cpuSeconds();
    drive(500ms);
    const double spent = cpuSeconds() - before;
    const int pausedTurns = turns;
    const std::size_t servedMeanwhile = inbox.size();

    for (int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    drive(2s);
    EXPECT_EQ(servedMeanwhile, 0u);
    EXPECT_LT(pausedTurns, 60) << "the listening socket must not wake the loop while no descriptor is free";
    EXPECT_LT(spent, 0.15);
    EXPECT_EQ(inbox.waitFor(1, 0ms), (std::vector<std::string>{"waiting\n"})) << "served once descriptors are free";
}

TEST(UnixSocket, StoppingServesWhatWasAlreadySent)
{
    // Senders told their line went through lose nothing across restarts.
    test::TempDir dir;
    const auto path = (dir / "cycle.sock").string();
    std::mutex mutex;
    std::set<std::string> received;
    ThreadedUnixSocketServer server(path, [&](std::string bytes) {
        std::lock_guard lock(mutex);
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
            received.insert(bytes.substr(start, end - start));
    });
    std::atomic<bool> running{true};
    std::vector<std::vector<std::string>> acknowledged(4);
    std::vector<std::thread> senders;
    for (std::size_t t = 0; t < acknowledged.size(); ++t) {
        senders.emplace_back([&, t] {
            for (int n = 0; running; ++n) {
                const std::string line = std::to_string(t) + ":" + std::to_string(n);
                if (UnixSocketClient::send(line + "\n", path, 0.4))
                    acknowledged[t].push_back(line);
            }
        });
    }
    for (int cycle = 0; cycle < 30; ++cycle) {
        ASSERT_EQ(server.start(), std::nullopt);
        std::this_thread::sleep_for(15ms);
        server.stop();
    }
    running = false;
    for (auto& sender : senders)
        sender.join();
    std::size_t total = 0;
    std::size_t lost = 0;
    for (const auto& lines : acknowledged) {
        total += lines.size();
        for (const std::string& line : lines)
            lost += received.count(line) == 0;
    }
    EXPECT_GT(total, 100u);
    EXPECT_EQ(lost, 0u) << "of " << total << " acknowledged lines";
}

TEST(UnixSocket, ABurstOfSendersIsQueuedNotRefused)
{
    // Hook tools that start together while the app is busy wait in the
    // listen queue; none times out on its connect.
    std::ifstream limitFile("/proc/sys/net/core/somaxconn");
    int systemLimit = 0;
    limitFile >> systemLimit;
    if (systemLimit < 200)
        GTEST_SKIP() << "the system caps listen queues at " << systemLimit;
    test::TempDir dir;
    const auto path = (dir / "burst.sock").string();
    Inbox inbox;
    UnixSocketServer server(path, inbox.handler());
    ASSERT_EQ(server.start(), std::nullopt);
    std::atomic<int> sent{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 200; ++i)
        senders.emplace_back([&] { sent += UnixSocketClient::send("x\n", path, 0.4) ? 1 : 0; });
    for (auto& sender : senders)
        sender.join(); // nobody serves meanwhile
    EXPECT_EQ(sent, 200);
    serveUntil(server, [&] { return inbox.size() == 200; });
    EXPECT_EQ(inbox.size(), 200u);
}

TEST(UnixSocket, PastAShortListenQueueSendersGiveUpAtTheirTimeLimit)
{
    // A server that asks for a short queue: while it serves nobody, senders
    // past the queue wait in their connect and give up, instead of piling
    // their bytes up in the kernel; those queued are served.
    test::TempDir dir;
    const auto path = (dir / "short.sock").string();
    Inbox inbox;
    UnixSocketServer::Limits limits;
    limits.listenQueue = 4;
    UnixSocketServer server(path, inbox.handler(), limits);
    ASSERT_EQ(server.start(), std::nullopt);
    std::atomic<int> sent{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 12; ++i)
        senders.emplace_back([&] { sent += UnixSocketClient::send("x\n", path, 0.3) ? 1 : 0; });
    for (auto& sender : senders)
        sender.join(); // nobody serves meanwhile
    // Linux lets one more in than the queue's length.
    EXPECT_GE(sent, 4);
    EXPECT_LE(sent, 5);
    serveUntil(server, [&] { return inbox.size() == std::size_t(sent); });
    EXPECT_EQ(inbox.size(), std::size_t(sent));
}
