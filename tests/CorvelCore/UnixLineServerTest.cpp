// The two-way line server: greetings, lines both ways, its bounds on
// clients in number, size and time (time is the test's own), how it shares
// its places among processes and keeps its host's, and how it stays up when
// the process runs out of descriptors or its socket fails.
#include <CorvelCore/UnixLineServer.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <cstddef>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvel;
using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

// What the server tells its handler, from any thread. A greeting is taken
// when its "type" is "hello"; a message {"type":"throw"} makes the handler throw.
class Log {
public:
    // The handler has two callbacks. The first gets each whole line as JSON and returns whether to
    // keep the client. The second is told when a client is closed. Entries are written as "<id>
    // <json>" or "<id> closed", and other tests find greetings and closings by these endings.
    UnixLineServer::Handler handler()
    {
        return {[this](UnixLineServer::ClientId id, const Json& message, bool first) {
                    const auto type = message.find("type");
                    const bool hello = type != message.end() && *type == "hello";
                    // The throw happens before the lock is taken and before anything is logged.
                    // Any later entry for this client can only come from the server closing it.
                    if (type != message.end() && *type == "throw")
                        throw std::runtime_error("unreadable");
                    std::lock_guard lock(m_mutex);
                    // When first is set, the message is the client's first line. A first line that
                    // is not a greeting is logged without an id and returns false, so the server
                    // drops the client. Such an entry matches neither the greeting count nor the
                    // "closed" count.
                    if (first && !hello) {
                        m_entries.push_back("refused " + message.dump());
                        m_changed.notify_all();
                        return false;
                    }
                    m_entries.push_back(std::to_string(id) + " " + message.dump());
                    // The id of the latest message taken lets tests address the newest client, for
                    // example to wait until client 2 has greeted.
                    m_last = id;
                    m_changed.notify_all();
                    return true;
                },
                [this](UnixLineServer::ClientId id) {
                    std::lock_guard lock(m_mutex);
                    m_entries.push_back(std::to_string(id) + " closed");
                    m_changed.notify_all();
                }};
    }
    std::vector<std::string> entries()
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    // The wait ends at count entries or at limit, whichever comes first. On a timeout it returns
    // what is there, so callers compare sizes themselves.
    std::vector<std::string> waitFor(std::size_t count, std::chrono::milliseconds limit = 5s)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [&] { return m_entries.size() >= count; });
        return m_entries;
    }
    UnixLineServer::ClientId last()
    {
        std::lock_guard lock(m_mutex);
        return m_last;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_entries;
    UnixLineServer::ClientId m_last = 0;
};

// One client of the server, as a test drives it. A client made as `who`
// binds its socket to an abstract name that says so before it connects, and
// the server's peers are read from those names (see identify()): all of the
// test's clients come from one process, whatever the kernel says.
class Peer {
public:
    explicit Peer(const std::string& path, std::optional<UnixLinePeer> who = std::nullopt)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && who) {
            // The counter keeps abstract names unique within this process. Two Peers made for the
            // same `who` would otherwise try to bind one name, and the second bind would fail.
            static int serial = 0;
            // identify reads the name from its end: the last three dash-separated fields are the
            // pid, the start time and "host" or "other". Fields before them may contain dashes of
            // their own.
            const std::string name = "quelby-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) +
                                     "-" + std::to_string(who->pid) + "-" + std::to_string(who->started) + "-" +
                                     (who->host ? "host" : "other");
            // sun_path[0] stays NUL from the zero-initialisation, which puts the name in the
            // abstract namespace. Abstract names are delimited by the length passed to bind, not
            // by a terminator, so the copy needs no trailing NUL.
            sockaddr_un named{};
            named.sun_family = AF_UNIX;
            name.copy(named.sun_path + 1, name.size());
            ::bind(m_fd, reinterpret_cast<const sockaddr*>(&named),
                   socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
        }
        const auto address = UnixSocket::address(path);
        if (m_fd >= 0 && address &&
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Peer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool connected() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // MSG_NOSIGNAL makes a write to a connection the server has closed fail with EPIPE instead of
    // raising SIGPIPE, which would end the test process.
    void write(const std::string& bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void hello() { write("{\"type\":\"hello\"}\n"); }
    // Whether the server has closed this client, without waiting.
    bool closed()
    {
        char byte;
        const ssize_t n = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        // A peek of 0 bytes is an orderly close, and an error other than EAGAIN (such as a reset)
        // also means closed. Pending data, or EAGAIN with nothing to read, means the connection is
        // still open.
        return n == 0 || (n < 0 && errno != EAGAIN);
    }
    // The next line the server sent, waiting at most `limit`.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = 5s)
    {
        for (;;) {
            // A line already buffered is returned before polling again, so several lines that
            // arrived in one read are each handed out in turn.
            if (const std::size_t end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            pollfd fd{m_fd, POLLIN, 0};
            // The limit applies to each wait, not to the whole call, so every partial read starts
            // it again. A limit of 0 ms only checks what has already arrived.
            if (::poll(&fd, 1, int(limit.count())) != 1)
                return std::nullopt;
            char chunk[65536];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(chunk, std::size_t(n));
        }
    }

private:
    int m_fd = -1;
    std::string m_buffer;
};

// The peer a Peer made as `who` names; the kernel's word for any other.
UnixLinePeer identify(int fd)
{
    sockaddr_un address{};
    socklen_t length = sizeof address;
    const std::size_t start = offsetof(sockaddr_un, sun_path);
    // A client that did not bind (length at most the header plus one byte), or one bound to a
    // filesystem path, is identified from the kernel's credentials with no host path.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || length <= start + 1 ||
        address.sun_path[0] != '\0')
        return UnixLinePeer::of(fd, {});
    // The leading NUL is skipped: the name's length is the address length minus the header and
    // that one byte.
    const std::string name(address.sun_path + 1, length - start - 1);
    std::vector<std::string> parts;
    // The split ends after the last field, because next is capped at the string's size and at then
    // passes it. For example, "p-1-200-1-other" gives "p", "1", "200", "1", "other".
    for (std::size_t at = 0, next; at <= name.size(); at = next + 1) {
        next = std::min(name.find('-', at), name.size());
        parts.push_back(name.substr(at, next - at));
    }
    const std::size_t n = parts.size();
    // Using the earlier example, the last three fields give {200, 1, false}.
    return UnixLinePeer{std::stoll(parts[n - 3]), std::stoull(parts[n - 2]), parts[n - 1] == "host"};
}

// Serves by hand, as an event loop does, until `done` holds or `limit` passes.
template <typename Done>
void serveUntil(UnixLineServer& server, Done done, std::chrono::milliseconds limit = 3s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        // serve runs every turn, whether or not the listening socket was ready. The 5 ms poll only
        // keeps the loop from spinning, so the limit is what ends the wait when done never holds.
        pollfd ready{server.descriptor(), POLLIN, 0};
        ::poll(&ready, 1, 5);
        server.serve();
    }
}

// A server on the test's own clock.
struct Fixture {
    test::TempDir dir;
    std::string path = (dir / "Corvel" / "browser.sock").string();
    Log log;
    // now starts at the clock's epoch, so deadlines can be checked as start plus a span. The
    // server sees time move only when a test advances now.
    UnixLineServer::Clock::time_point start{};
    UnixLineServer::Clock::time_point now = start;
    // server must be declared after path, log and now. Members are initialised in declaration
    // order, and its constructor takes log's handler and a clock that reads now.
    UnixLineServer server;

    // identify stands in for the kernel's peer reading, so each Peer's `who` decides which process
    // and host the server thinks it is.
    explicit Fixture(UnixLineLimits limits = {}, UnixLineServer::Accept accept = {})
        : server(path, log.handler(), limits, [this] { return now; }, std::move(accept), identify)
    {}

    // Greetings taken so far.
    std::size_t greetings()
    {
        // The local name hides the member, which is why the member is reached through this.
        const std::vector<std::string> log = this->log.entries();
        return std::size_t(std::count_if(log.begin(), log.end(), [](const std::string& e) {
            return e.ends_with(R"( {"type":"hello"})");
        }));
    }
    // A client of `who` that greets, once the server has taken its greeting
    // (or closed it, when `refused`).
    std::unique_ptr<Peer> greet(const UnixLinePeer& who, bool refused = false)
    {
        // The count is taken before the greeting is sent, so the wait ends only once this peer's
        // greeting has been taken.
        auto peer = std::make_unique<Peer>(path, who);
        const std::size_t before = greetings();
        peer->hello();
        serveUntil(server, [&] { return refused ? peer->closed() : greetings() > before; });
        // Moving the clock on after each greeting gives every client its own time last heard from,
        // so "the quietest" is never a tie.
        now += 1s; // the next one is heard from later
        return peer;
    }
};

double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // User and system CPU time of this process, in seconds.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

TEST(UnixLineServer, GreetsTalksBothWaysAndTellsWhoLeft)
{
    Fixture f;
    // start returns nothing on success and an error otherwise.
    ASSERT_EQ(f.server.start(), std::nullopt);
    EXPECT_EQ(f.server.nextDeadline(), std::nullopt) << "nothing open: nothing to wake for";

    Peer host(f.path);
    // Two lines are sent in one write, so the server must split its buffer at each newline.
    host.write("{\"type\":\"hello\"}\n{\"type\":\"tab\",\"url\":\"https://a.localhost/\"}\n");
    serveUntil(f.server, [&] { return f.log.entries().size() == 2; });
    // Client ids start at 1, and each line is logged as the handler's dump of the parsed object.
    EXPECT_EQ(f.log.entries(), (std::vector<std::string>{R"(1 {"type":"hello"})",
                                                          R"(1 {"type":"tab","url":"https://a.localhost/"})"}));
    EXPECT_TRUE(f.server.send(1, "{\"type\":\"navigate\"}\n"));
    EXPECT_EQ(host.readLine(), R"({"type":"navigate"})");
    // send returns false for an id that is not open.
    EXPECT_FALSE(f.server.send(99, "{}\n")) << "no such client";

    struct Row {
        const char* name;
        std::string bytes;
    };
    // Each of these ends its own client and no other; none that never greeted is spoken of.
    const std::vector<Row> rows{
        {"a greeting refused", "{\"type\":\"tab\"}\n"},
        {"not JSON", "{\"type\":\"hello\"}\nnope\n"},
        {"not an object", "[1]\n"},
        {"a NUL byte", std::string("{\"type\":\"hello\"}\0x\n", 19)},
        {"nested deeper than 128", std::string(129, '[') + std::string(129, ']') + "\n"},
        {"the handler cannot read it", "{\"type\":\"hello\"}\n{\"type\":\"throw\"}\n"},
    };
    // Each row uses a fresh connection. The good client staying open, and clientCount going back
    // to 1, show that only the bad client was closed.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Peer bad(f.path);
        bad.write(row.bytes);
        serveUntil(f.server, [&] { return bad.closed(); });
        EXPECT_TRUE(bad.closed());
        EXPECT_FALSE(host.closed()) << "the good one stays";
        EXPECT_EQ(f.server.clientCount(), 1u);
    }
    const std::vector<std::string> log = f.log.entries();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.ends_with("closed"); }), 2)
        << "the two that greeted are told of when they go";

    f.log.clear();
    host.write("{\"type\":\"alive\"}\n");
    serveUntil(f.server, [&] { return !f.log.entries().empty(); });
    // stop closes the clients still open, telling the handler about each one, and removes its
    // socket file.
    f.server.stop();
    EXPECT_EQ(f.log.entries(), (std::vector<std::string>{R"(1 {"type":"alive"})", "1 closed"}));
    EXPECT_TRUE(host.closed());
    EXPECT_FALSE(std::filesystem::exists(f.path));
}

TEST(UnixLineServer, LimitsInTime)
{
    UnixLineLimits limits;
    limits.greetingLimit = 2s;
    limits.idleLimit = 60s;
    limits.lifetimeLimit = 3600s;
    Fixture f(limits);
    ASSERT_EQ(f.server.start(), std::nullopt);

    Peer silent(f.path);
    Peer host(f.path);
    host.hello();
    // The wait ends once both connections are taken in and the host's greeting is logged.
    serveUntil(f.server, [&] { return f.server.clientCount() == 2 && !f.log.entries().empty(); });
    ASSERT_EQ(f.server.clientCount(), 2u);
    // The silent client was taken in at start, so its greeting is due at start + 2 s, before the
    // host's idle deadline at start + 60 s.
    EXPECT_EQ(f.server.nextDeadline(), f.start + 2s) << "the greeting is due first";

    // The clock jumps exactly to the deadline, and one serve closes the client, so a deadline
    // counts as reached when now equals it.
    f.now += 2s;
    f.server.serve();
    EXPECT_TRUE(silent.closed()) << "no greeting in time";
    EXPECT_FALSE(host.closed());
    EXPECT_EQ(f.server.nextDeadline(), f.start + 60s) << "a greeted client may be idle a minute";

    // Keep-alives inside the idle limit hold the client to its lifetime.
    for (int minute = 0; minute < 60; ++minute) {
        // Sixty turns of 59 s each bring now to start + 3540 s. Each keep-alive moves the idle
        // deadline to 60 s later, which after the last one is start + 3600 s, the same moment as
        // the lifetime limit.
        f.now += 59s;
        host.write("{\"type\":\"alive\"}\n");
        const std::size_t before = f.log.entries().size();
        serveUntil(f.server, [&] { return f.log.entries().size() > before; });
        ASSERT_FALSE(host.closed()) << "at " << minute;
    }
    EXPECT_EQ(f.server.nextDeadline(), f.start + 3600s);
    f.now = f.start + 3600s;
    f.server.serve();
    EXPECT_TRUE(host.closed()) << "its lifetime is over: it connects again";
    // The host is client 2 because the silent connection, taken in first, got id 1. Ids are given
    // to every connection taken in, greeted or not.
    EXPECT_EQ(f.log.entries().back(), "2 closed");

    // A greeted client that goes quiet ends at the idle limit.
    Peer quiet(f.path);
    quiet.hello();
    // This waits until the quiet client's greeting is the latest entry.
    serveUntil(f.server, [&] { return f.log.entries().back() != "2 closed"; });
    // 59 s of silence is inside the 60 s idle limit. One more second reaches it.
    f.now += 59s;
    f.server.serve();
    EXPECT_FALSE(quiet.closed());
    f.now += 1s;
    f.server.serve();
    EXPECT_TRUE(quiet.closed());
    EXPECT_EQ(f.server.nextDeadline(), std::nullopt);
}

TEST(UnixLineServer, SilentClientsMakeRoomForOnesThatGreet)
{
    UnixLineLimits limits;
    limits.maxClients = 3;
    limits.maxNewcomers = 3;
    Fixture f(limits);
    ASSERT_EQ(f.server.start(), std::nullopt);

    // More silent clients than places, then a relay: it gets in at once,
    // though the silent ones' greeting time has not run out.
    std::vector<std::unique_ptr<Peer>> silent;
    // Twenty silent connections are more than the six places, three greeted and three for
    // newcomers.
    for (int i = 0; i < 20; ++i)
        silent.push_back(std::make_unique<Peer>(f.path));
    Peer host(f.path);
    host.hello();
    serveUntil(f.server, [&] { return !f.log.entries().empty(); });
    // The host is logged as client 21, so all twenty silent connections were taken in and numbered
    // before it. Silent ones were closed to make room instead of keeping it waiting.
    EXPECT_EQ(f.log.entries(), (std::vector<std::string>{R"(21 {"type":"hello"})"}));
    EXPECT_LE(f.server.clientCount(), 6u) << "three greeted places and three for newcomers at most";
}

TEST(UnixLineServer, AClientThatGreetsIsNeverKeptOutByOthersThatGotThereFirst)
{
    UnixLineLimits limits;
    limits.maxClients = 3;
    limits.maxNewcomers = 3;
    Fixture f(limits);
    ASSERT_EQ(f.server.start(), std::nullopt);
    // This counts the same greeting entries as Fixture::greetings.
    const auto greetings = [&] {
        const std::vector<std::string> log = f.log.entries();
        return std::count_if(log.begin(), log.end(),
                             [](const std::string& e) { return e.ends_with(R"( {"type":"hello"})"); });
    };

    // Every place is held by a polite client that keeps its place alive.
    std::vector<std::unique_ptr<Peer>> polite;
    // The three polite clients greet at 0 s, 1 s and 2 s on the test clock.
    for (int i = 0; i < 3; ++i) {
        polite.push_back(std::make_unique<Peer>(f.path));
        polite.back()->hello();
        serveUntil(f.server, [&] { return greetings() == i + 1; });
        f.now += 1s;
    }
    // Heard from in the order 2, 3, 1: the first is now the most recent.
    polite[1]->write("{\"type\":\"alive\"}\n");
    // The keep-alives come at 3 s, 4 s and 5 s, in the order 1, 2, 0. That leaves polite[1], last
    // heard at 3 s, the quietest.
    serveUntil(f.server, [&] { return f.log.entries().size() == 4; });
    f.now += 1s;
    polite[2]->write("{\"type\":\"alive\"}\n");
    serveUntil(f.server, [&] { return f.log.entries().size() == 5; });
    f.now += 1s;
    polite[0]->write("{\"type\":\"alive\"}\n");
    serveUntil(f.server, [&] { return f.log.entries().size() == 6; });
    f.now += 1s;

    // A newcomer that greets takes the place of the one heard from least recently.
    Peer host(f.path);
    host.hello();
    serveUntil(f.server, [&] { return greetings() == 4; });
    EXPECT_EQ(greetings(), 4) << "the host was served while every place was taken";
    serveUntil(f.server, [&] { return polite[1]->closed(); });
    EXPECT_TRUE(polite[1]->closed()) << "the client heard from least recently gave its place up";
    EXPECT_FALSE(polite[0]->closed());
    EXPECT_FALSE(polite[2]->closed());
    EXPECT_FALSE(host.closed());
    EXPECT_EQ(f.server.clientCount(), 3u);

    // Many more queued with their greetings written, then a host: each takes
    // a place in turn, and the last to come stays.
    std::vector<std::unique_ptr<Peer>> queued;
    // Six more and the late one make seven greetings, bringing the count to 11. Each one is from
    // the same process and takes that process's quietest place, so the last to greet is never the
    // one that gives way.
    for (int i = 0; i < 6; ++i) {
        queued.push_back(std::make_unique<Peer>(f.path));
        queued.back()->hello();
    }
    Peer late(f.path);
    late.hello();
    serveUntil(f.server, [&] { return greetings() == 11; });
    EXPECT_EQ(greetings(), 11);
    // A further 100 ms of serving gives any closing still pending time to happen before late is
    // checked.
    serveUntil(f.server, [] { return false; }, 100ms);
    EXPECT_FALSE(late.closed()) << "the latest to greet holds its place";
    EXPECT_EQ(f.server.clientCount(), 3u);
}

TEST(UnixLineServer, NobodyIsClosedForRoomWhileNobodyWaits)
{
    UnixLineLimits limits;
    limits.maxClients = 3;
    limits.maxNewcomers = 1;
    Fixture f(limits);
    ASSERT_EQ(f.server.start(), std::nullopt);
    std::vector<std::unique_ptr<Peer>> greeted;
    for (int i = 0; i < 2; ++i) {
        greeted.push_back(std::make_unique<Peer>(f.path));
        greeted.back()->hello();
    }
    // Two places are greeted. With maxClients 3 and maxNewcomers 1, one place is left.
    serveUntil(f.server, [&] { return f.log.entries().size() == 2; });

    // The last place's client connects, and its greeting is not there yet
    // when it is taken in: with nobody else waiting, it is kept.
    Peer slow(f.path);
    // This serves turn by turn without waiting for a log entry, so slow is taken in while it has
    // not greeted yet.
    for (int turn = 0; turn < 20; ++turn) {
        pollfd ready{f.server.descriptor(), POLLIN, 0};
        ::poll(&ready, 1, 5);
        f.server.serve();
    }
    EXPECT_EQ(f.server.clientCount(), 3u);
    EXPECT_FALSE(slow.closed()) << "closed for room nobody asked for";
    slow.hello();
    serveUntil(f.server, [&] { return f.log.entries().size() == 3; });
    // The text from the first space on is compared, so the check does not depend on which id slow
    // got.
    EXPECT_EQ(f.log.entries().back().substr(f.log.entries().back().find(' ')), R"( {"type":"hello"})");

    // Every place greeted, and a newcomer whose greeting is late: still kept
    // while nobody waits, and it takes a place once it greets.
    Peer later(f.path);
    // All three places are greeted, and later holds the one newcomer slot. Nobody is queued behind
    // it, so it is not closed.
    for (int turn = 0; turn < 20; ++turn) {
        pollfd ready{f.server.descriptor(), POLLIN, 0};
        ::poll(&ready, 1, 5);
        f.server.serve();
    }
    EXPECT_FALSE(later.closed());
    later.hello();
    // At least five entries: later's greeting, plus the "closed" entry of the place that gave way
    // for it, in either order.
    serveUntil(f.server, [&] { return f.log.entries().size() >= 5; });
    EXPECT_EQ(f.server.clientCount(), 3u);
    EXPECT_FALSE(later.closed());
}

TEST(UnixLineServer, MakeRoomSharesPlacesByProcessAndKeepsHosts)
{
    // Times are seconds after the clock's epoch. A smaller time means heard from longer ago, that
    // is, quieter.
    const auto at = [](int seconds) { return UnixLineServer::Clock::time_point{} + std::chrono::seconds(seconds); };
    const UnixLinePeer host{100, 1, true}, otherHost{101, 1, true}, thirdHost{102, 1, true};
    const UnixLinePeer a{200, 1, false}, b{300, 1, false}, c{400, 1, false}, d{500, 1, false};
    // Same pid, different start time: a different process.
    const UnixLinePeer aReused{200, 7, false}; // pid 200 again, for another process
    const UnixLinePeer unknown{};
    // Each holder is a client id, its peer, and when it was last heard from. givesWay is the
    // client makeRoom picks to close, or nothing when the newcomer is refused.
    struct Row {
        const char* name;
        std::vector<UnixLineServer::Holder> holders;
        UnixLinePeer newcomer;
        std::optional<UnixLineServer::ClientId> givesWay;
    };
    // Process counts include the newcomer. In the second row a holds one place and would hold two
    // with the newcomer, as many as b, so a's own place 3 gives way though b's place 1 is quieter.
    // A non-host newcomer is refused when every process would hold just one place, and hosts are
    // never picked for it. A host newcomer takes from the process holding the most, and takes a
    // host's place only when hosts hold every place.
    const std::vector<Row> rows{
        // A host speaks only every 20-30 s, so it was always the quietest and went.
        {"a process crowding the socket gives its own quietest place up, never a host's",
         {{1, host, at(0)}, {2, a, at(2)}, {3, a, at(1)}, {4, b, at(3)}},
         a,
         3},
        {"the newcomer's process gives way first among those holding as many",
         {{1, b, at(0)}, {2, b, at(1)}, {3, a, at(2)}},
         a,
         3},
        {"a process holding more than the newcomer's gives way",
         {{1, a, at(0)}, {2, b, at(3)}, {3, b, at(1)}, {4, b, at(2)}},
         a,
         3},
        {"among processes holding as many, the quietest place",
         {{1, b, at(2)}, {2, b, at(3)}, {3, c, at(1)}, {4, c, at(4)}},
         d,
         3},
        {"every process holds its only place: the greeting is refused",
         {{1, a, at(0)}, {2, b, at(1)}, {3, c, at(2)}},
         d,
         std::nullopt},
        {"a host is never closed for one that is not: refused",
         {{1, host, at(0)}, {2, a, at(1)}, {3, b, at(2)}},
         c,
         std::nullopt},
        {"a pid used again names another process",
         {{1, a, at(0)}, {2, aReused, at(1)}, {3, aReused, at(2)}, {4, b, at(3)}},
         aReused,
         2},
        {"peers the kernel does not name count as one process",
         {{1, unknown, at(1)}, {2, unknown, at(0)}, {3, b, at(2)}},
         d,
         2},
        {"a host gets in: the process holding the most gives way",
         {{1, a, at(0)}, {2, b, at(2)}, {3, b, at(1)}, {4, otherHost, at(0)}},
         host,
         3},
        {"a host gets in: even the only place of a process",
         {{1, otherHost, at(0)}, {2, a, at(2)}, {3, b, at(1)}},
         host,
         3},
        {"a host takes a host's place only when hosts hold them all",
         {{1, otherHost, at(1)}, {2, thirdHost, at(0)}},
         host,
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UnixLineServer::makeRoom(row.holders, row.newcomer), row.givesWay);
    }
}

TEST(UnixLineServer, OneProcessCrowdingTheSocketNeverClosesAHost)
{
    UnixLineLimits limits;
    limits.maxClients = 4;
    Fixture f(limits);
    ASSERT_EQ(f.server.start(), std::nullopt);
    // Four places: one for the host and three for the crowd.
    const UnixLinePeer hostProcess{100, 1, true}, crowd{200, 1, false};
    const auto host = f.greet(hostProcess);
    std::vector<std::unique_ptr<Peer>> crowding;
    for (int i = 0; i < 3; ++i)
        crowding.push_back(f.greet(crowd));

    // The crowd greets again and again, the host heard from least recently
    // all the while: each greeting closes the crowd's own oldest.
    for (std::size_t i = 0; i < 20; ++i) {
        // Each greet moves the clock on by 1 s, so crowding[i] is always the crowd's quietest. The
        // host, never heard from, is quieter still, yet it is never picked.
        crowding.push_back(f.greet(crowd));
        ASSERT_FALSE(host->closed()) << "at " << i;
        EXPECT_TRUE(crowding[i]->closed()) << "at " << i;
        EXPECT_FALSE(crowding.back()->closed()) << "at " << i;
    }
    // 24 greetings: the host, the first three of the crowd, and twenty more.
    EXPECT_EQ(f.greetings(), 24u);
    EXPECT_EQ(f.server.clientCount(), 4u);
    host->write("{\"type\":\"alive\"}\n");
    serveUntil(f.server, [&] { return f.log.entries().back() == R"(1 {"type":"alive"})"; });
    EXPECT_EQ(f.log.entries().back(), R"(1 {"type":"alive"})") << "the host is still served";
}

TEST(UnixLineServer, PlacesAreSharedByProcess)
{
    UnixLineLimits limits;
    limits.maxClients = 3;
    Fixture f(limits);
    ASSERT_EQ(f.server.start(), std::nullopt);
    const UnixLinePeer hostProcess{100, 1, true}, a{200, 1, false}, b{300, 1, false}, c{400, 1, false};
    const auto host = f.greet(hostProcess);
    const auto fromB = f.greet(b);
    const auto fromA = f.greet(a);

    // Every process holds its only place: a greeting from another is
    // refused, and the handler never hears of it.
    const auto fromC = f.greet(c, true);
    EXPECT_TRUE(fromC->closed());
    EXPECT_EQ(f.log.entries().size(), 3u) << "only the three greetings taken";
    for (Peer* holding : {host.get(), fromB.get(), fromA.get()})
        EXPECT_FALSE(holding->closed());

    // A second greeting of a process that holds a place takes that place.
    const auto againFromA = f.greet(a);
    EXPECT_TRUE(fromA->closed());
    EXPECT_FALSE(fromB->closed());
    EXPECT_FALSE(host->closed());
    // fromA was the third client, so id 3 is the place a's second greeting took.
    EXPECT_EQ(f.log.entries().back(), "3 closed");

    // A host is never kept out: the quietest place of a process gives way to it.
    const auto secondHost = f.greet(UnixLinePeer{101, 1, true});
    // a and b each hold one place. b greeted earlier than a's second connection, so b is the
    // quietest non-host place and gives way.
    EXPECT_TRUE(fromB->closed());
    EXPECT_FALSE(againFromA->closed());
    EXPECT_FALSE(host->closed());
    // Five greetings taken: the host, b, a twice, and the second host. c's refused greeting is not
    // counted.
    EXPECT_EQ(f.greetings(), 5u);
    EXPECT_EQ(f.server.clientCount(), 3u);
}

TEST(UnixLineServer, AHostThatHasNotGreetedYetIsTheLastToMakeRoom)
{
    UnixLineLimits limits;
    // Two newcomer places, both held here by connections that have not greeted.
    limits.maxNewcomers = 2;
    Fixture f(limits);
    ASSERT_EQ(f.server.start(), std::nullopt);
    Peer host(f.path, UnixLinePeer{100, 1, true});
    Peer silent(f.path, UnixLinePeer{200, 1, false});
    serveUntil(f.server, [&] { return f.server.clientCount() == 2; });
    ASSERT_EQ(f.server.clientCount(), 2u);

    // Both newcomers' places are taken and another waits: the silent one
    // makes room, though the host came first.
    Peer waiting(f.path, UnixLinePeer{300, 1, false});
    waiting.hello();
    serveUntil(f.server, [&] { return f.greetings() == 1; });
    EXPECT_TRUE(silent.closed());
    EXPECT_FALSE(host.closed());
    host.hello();
    serveUntil(f.server, [&] { return f.greetings() == 2; });
    EXPECT_EQ(f.greetings(), 2u);
}

TEST(UnixLineServer, ListensAgainWhereItsSocketWentKeepingItsClients)
{
    Fixture f;
    ASSERT_EQ(f.server.start(), std::nullopt);
    struct stat made {};
    ASSERT_EQ(::lstat(f.path.c_str(), &made), 0);
    // 01600 is the sticky bit plus read and write for the owner only.
    EXPECT_EQ(made.st_mode & 07777, 01600u) << "private, and sticky so the session's clean-up leaves it";
    EXPECT_TRUE(f.server.holdsPath());

    Peer host(f.path);
    host.hello();
    serveUntil(f.server, [&] { return f.log.entries().size() == 1; });

    struct Row {
        const char* name;
        std::function<void()> takeAway;
        std::optional<int> relisten;
    };
    // relisten gives no error when the path is free again. When another file sits at the path it
    // fails with EADDRINUSE and leaves that file alone.
    const std::vector<Row> rows{
        {"removed", [&] { std::filesystem::remove(f.path); }, std::nullopt},
        {"the folder removed", [&] { std::filesystem::remove_all(f.dir / "Corvel"); }, std::nullopt},
        // Another file in its place is someone's: it is not the server's to remove.
        {"a file in its place",
         [&] {
             std::filesystem::remove(f.path);
             std::ofstream(f.path) << "in the way";
         },
         EADDRINUSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.takeAway();
        EXPECT_FALSE(f.server.holdsPath());
        const auto error = f.server.relisten();
        EXPECT_EQ(error ? std::optional<int>(error->code) : std::nullopt, row.relisten);
        // The server holds its path again only when relisten succeeded. It keeps running either
        // way.
        EXPECT_EQ(f.server.holdsPath(), !row.relisten);
        EXPECT_TRUE(f.server.isRunning());
        if (!row.relisten) {
            Peer next(f.path);
            ASSERT_TRUE(next.connected());
            next.hello();
            const std::size_t before = f.log.entries().size();
            serveUntil(f.server, [&] { return f.log.entries().size() > before; });
            EXPECT_EQ(f.log.entries().back().substr(f.log.entries().back().find(' ')), R"( {"type":"hello"})");
        }
        // The first client never noticed.
        host.write("{\"type\":\"alive\"}\n");
        const std::size_t before = f.log.entries().size();
        serveUntil(f.server, [&] { return f.log.entries().size() > before; });
        EXPECT_EQ(f.log.entries().back(), R"(1 {"type":"alive"})");
    }
    // After the last row the path holds that other file. Once it is removed, relisten works again.
    std::filesystem::remove(f.path);
    EXPECT_EQ(f.server.relisten(), std::nullopt);
    f.server.stop();
    EXPECT_FALSE(std::filesystem::exists(f.path)) << "the socket it listens on last goes at the stop";
}

TEST(UnixLineServer, OutOfDescriptorsRefusesForAWhileAndNeverCloses)
{
    UnixLineLimits limits;
    limits.backoff = 100ms;
    test::TempDir dir;
    const std::string path = (dir / "fd.sock").string();
    Log log;
    UnixLineServer server(path, log.handler(), limits);
    ASSERT_EQ(server.start(), std::nullopt);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // The cap is lowered to at most 256 so filling every descriptor takes few opens.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

    // A greeted host holds a place; then every descriptor the process may have is in use.
    Peer host(path);
    host.hello();
    serveUntil(server, [&] { return !log.entries().empty(); });
    Peer waiting(path);
    waiting.hello();
    std::vector<int> filler;
    // Opens go on until open fails. The next check requires that failure to be EMFILE, the
    // per-process limit.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);
    ASSERT_EQ(errno, EMFILE);

    int turns = 0;
    const auto drive = [&](std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end && log.entries().size() < 2) {
            int timeout = 20;
            // Each wait lasts until the next deadline, rounded up so the loop is not woken early,
            // within 0 to 20 ms.
            if (const auto due = server.nextDeadline())
                timeout = int(std::clamp<long>(
                    std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now()).count(), 0,
                    20));
            pollfd ready{server.descriptor(), POLLIN, 0};
            ::poll(&ready, 1, timeout);
            // Running out of descriptors is never reported as a failure of the server.
            EXPECT_EQ(server.serve(), std::nullopt);
            ++turns;
        }
    };
    const double before = processorSeconds();
    drive(500ms);
    const double spent = processorSeconds() - before;
    const int pausedTurns = turns;
    EXPECT_TRUE(server.isRunning()) << "running out of descriptors never closes the server";
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_FALSE(host.closed()) << "a greeted client is never pushed out";

    for (int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    drive(2s);
    // With waits of up to 20 ms, 500 ms gives about 25 turns. If the pending connection kept the
    // listening socket readable, each poll would return at once and the turns would far exceed 60.
    EXPECT_LT(pausedTurns, 60) << "the listening socket must not wake the loop while no descriptor is free";
    // Less than 0.15 s of CPU in 0.5 s of waiting shows the loop mostly slept.
    EXPECT_LT(spent, 0.15);
    EXPECT_EQ(log.entries().size(), 2u) << "served once descriptors are free";
}

TEST(UnixLineServer, OutOfDescriptorsSilentClientsGiveWay)
{
    // Silent clients may have taken every descriptor there is: the oldest
    // gives its own up for one that waits, so a relay gets in at once.
    test::TempDir dir;
    const std::string path = (dir / "fd.sock").string();
    Log log;
    UnixLineLimits limits;
    // With this many places allowed, descriptors are what run out.
    limits.maxClients = 1000; // descriptors run out first
    UnixLineServer server(path, log.handler(), limits);
    ASSERT_EQ(server.start(), std::nullopt);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 128);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // The relay's socket is made before the limit is reached, because no descriptor is left for it
    // afterwards.
    const int spare = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); // the relay's, made while there is room
    ASSERT_GE(spare, 0);
    std::vector<std::unique_ptr<Peer>> silent;
    // Peers connect until a socket or connect fails. Each one uses a descriptor here, and serve
    // takes it in on the server's side, using another, so both run out together.
    for (;;) {
        auto peer = std::make_unique<Peer>(path);
        if (!peer->connected())
            break;
        silent.push_back(std::move(peer));
        server.serve();
    }
    ASSERT_GT(silent.size(), 10u);
    const auto address = UnixSocket::address(path);
    // The connection is queued on the listening socket. The server can take it in only by closing
    // a silent client to free a descriptor.
    ASSERT_EQ(::connect(spare, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
    ASSERT_EQ(::send(spare, "{\"type\":\"hello\"}\n", 17, MSG_NOSIGNAL), 17);
    serveUntil(server, [&] { return !log.entries().empty(); }, 2s);
    EXPECT_EQ(log.entries().size(), 1u) << "the relay got in while the process was out of descriptors";
    silent.clear();
    ::close(spare);
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

TEST(UnixLineServer, AClientThatDoesNotReadIsClosedAtItsBound)
{
    UnixLineLimits limits;
    limits.maxUnsentBytes = 200'000;
    Fixture f(limits);
    ASSERT_EQ(f.server.start(), std::nullopt);
    Peer host(f.path);
    host.hello();
    serveUntil(f.server, [&] { return !f.log.entries().empty(); });

    // More than the socket holds goes out as the client reads.
    const std::string line = std::string(60'000, ' ') + "{}\n";
    int queued = 0;
    while (f.server.send(1, line))
        ++queued;
    EXPECT_GT(queued, 2) << "what the socket does not take waits";
    // The send that passed the bound closed the client, and the handler was told.
    EXPECT_EQ(f.log.entries().back(), "1 closed") << "past the bound the client is closed";

    Peer reader(f.path);
    reader.hello();
    // last() becoming 2 means the reader's greeting was taken.
    serveUntil(f.server, [&] { return f.log.last() == 2; });
    // Three lines make 180,009 bytes, under the bound, so all three are accepted while the reader
    // has not read yet.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f.server.send(2, line));
    int read = 0;
    // Serving in 20 ms steps lets queued bytes go out as the reader empties its socket. Each
    // readLine(0ms) only takes lines that have already arrived.
    for (int turn = 0; turn < 200 && read < 3; ++turn) {
        serveUntil(f.server, [] { return false; }, 20ms);
        while (reader.readLine(0ms))
            ++read;
    }
    EXPECT_EQ(read, 3) << "every line arrives whole";
}

TEST(UnixLineServer, TheLastLinesOfAClientThatLeftAreReadWhenAWriteFindsItGone)
{
    Fixture f;
    ASSERT_EQ(f.server.start(), std::nullopt);
    {
        Peer host(f.path);
        host.hello();
        serveUntil(f.server, [&] { return f.log.entries().size() == 1; });
        host.write("{\"type\":\"tabs\",\"id\":1}\n");
    } // it answers and leaves before the server has read the answer
    // The send finds the client gone. The server still reads the line the client wrote before it
    // left, and logs it before the close.
    EXPECT_FALSE(f.server.send(1, "{\"type\":\"tabs\",\"id\":2}\n"));
    // Keys come out sorted in the dump, so "id" is written before "type".
    EXPECT_EQ(f.log.entries(), (std::vector<std::string>{R"(1 {"type":"hello"})", R"(1 {"id":1,"type":"tabs"})",
                                                          "1 closed"}));
}

TEST(UnixLineServer, AFailedSocketStopsTheServerWhichStartsAgain)
{
    // The listening socket fails in a way no retry mends.
    std::atomic<bool> broken = false;
    // The accept hook receives the listening descriptor and returns a new connection, or -1 with
    // errno set, like accept4.
    Fixture f({}, [&broken](int listening) {
        if (broken) {
            errno = EINVAL;
            return -1;
        }
        return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    });
    ASSERT_EQ(f.server.start(), std::nullopt);
    Peer host(f.path);
    host.hello();
    serveUntil(f.server, [&] { return !f.log.entries().empty(); });

    broken = true;
    Peer next(f.path);
    std::optional<int> failure;
    for (int turn = 0; turn < 200 && !failure; ++turn) {
        pollfd ready{f.server.descriptor(), POLLIN, 0};
        ::poll(&ready, 1, 5);
        // serve returns the errno of a failure that stops the server. After that the server has
        // closed its clients and removed its socket file.
        failure = f.server.serve();
    }
    EXPECT_EQ(failure, EINVAL);
    EXPECT_FALSE(f.server.isRunning());
    EXPECT_EQ(f.log.entries().back(), "1 closed");
    EXPECT_FALSE(std::filesystem::exists(f.path));

    broken = false;
    ASSERT_EQ(f.server.start(), std::nullopt);
    Peer again(f.path);
    again.hello();
    serveUntil(f.server, [&] { return f.log.entries().back() != "1 closed"; });
    // The id after the restart is 2: numbering goes on from before, and the connection that failed
    // to be accepted got no id.
    EXPECT_EQ(f.log.entries().back(), R"(2 {"type":"hello"})");
}

TEST(UnixLineServer, OnItsOwnThread)
{
    test::TempDir dir;
    const std::string path = (dir / "t.sock").string();
    Log log;
    std::atomic<bool> broken = false;
    std::mutex failedMutex;
    std::condition_variable failedChanged;
    std::optional<int> failed;
    // The fourth argument is called with the error code when the server, on its own thread, stops
    // after a failure. It writes to shared state, so that state is guarded by the mutex and
    // announced through the condition variable.
    ThreadedUnixLineServer server(
        path, log.handler(), {},
        [&](int code) {
            std::lock_guard lock(failedMutex);
            failed = code;
            failedChanged.notify_all();
        },
        [&broken](int listening) {
            if (broken) {
                errno = EBADF;
                return -1;
            }
            return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        });
    ASSERT_EQ(server.start(), std::nullopt);
    Peer host(path);
    host.hello();
    ASSERT_EQ(log.waitFor(1).size(), 1u);
    // Messages are sent to the client by the id the handler last logged.
    server.send(log.last(), "{\"type\":\"navigate\"}\n");
    EXPECT_EQ(host.readLine(), R"({"type":"navigate"})");
    EXPECT_EQ(server.clientCount(), 1u);

    broken = true;
    Peer next(path);
    {
        std::unique_lock lock(failedMutex);
        failedChanged.wait_for(lock, 5s, [&] { return failed.has_value(); });
    }
    EXPECT_EQ(failed, EBADF) << "the owner hears of the failure";
    EXPECT_FALSE(server.isRunning());
    // The failure closed the greeted host, and the handler was told.
    EXPECT_EQ(log.waitFor(2).back(), "1 closed");
    broken = false;
    ASSERT_EQ(server.start(), std::nullopt);
    Peer again(path);
    again.hello();
    EXPECT_EQ(log.waitFor(3).back(), R"(2 {"type":"hello"})");
    server.stop();
    // stop closes the client left open and tells the handler.
    EXPECT_EQ(log.waitFor(4).back(), "2 closed");
}

namespace corvel {
// GoogleTest prints UnixLinePeer values in failure messages with this. It is found by
// argument-dependent lookup, so it belongs in UnixLinePeer's namespace.
void PrintTo(const UnixLinePeer& peer, std::ostream* out)
{
    *out << "{pid " << peer.pid << ", started " << peer.started << (peer.host ? ", host}" : "}");
}
} // namespace corvel

TEST(UnixLinePeer, TheKernelNamesTheProcessThatConnected)
{
    test::TempDir dir;
    const std::string path = (dir / "peer.sock").string();
    const auto address = UnixSocket::address(path);
    UniqueFD listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
    ASSERT_EQ(::listen(listening.get(), 4), 0);
    // Both paths are made canonical so they can be compared with what a process's exe link
    // resolves to.
    const std::filesystem::path sleep = std::filesystem::canonical("/bin/sleep");
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");

    // A child connects and then runs another program: the peer is the
    // child, as it is now.
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0)
            ::_exit(1);
        ::execl(sleep.c_str(), "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    pollfd waiting{listening.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 5000), 1);
    UniqueFD accepted(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
    const std::filesystem::path childExe = "/proc/" + std::to_string(child) + "/exe";
    std::error_code error;
    // This waits up to 5 s, in 10 ms steps, for the child's exe link to show the exec has
    // happened.
    for (int i = 0; i < 500 && std::filesystem::read_symlink(childExe, error) != sleep; ++i)
        ::usleep(10'000);

    const UnixLinePeer peer = UnixLinePeer::of(accepted.get(), sleep);
    EXPECT_EQ(peer.pid, child);
    EXPECT_GT(peer.started, 0u);
    EXPECT_TRUE(peer.host);
    // Before the exec the child ran this test binary. Passing that path shows only the program it
    // runs now counts.
    EXPECT_FALSE(UnixLinePeer::of(accepted.get(), self).host) << "the child's program now, not its parent's";
    EXPECT_FALSE(UnixLinePeer::of(accepted.get(), {}).host) << "no host known";
    // The server's own reading knows the host by any path that leads to it.
    std::filesystem::create_symlink(sleep, dir / "host-link");
    // peersOf returns a function from a connected descriptor to its peer. The host path is given
    // through a symlink here and must still match.
    EXPECT_EQ(UnixLineServer::peersOf(dir / "host-link")(accepted.get()), peer);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Once the child is killed and reaped, its pid no longer leads to the host program, so the
    // peer is not a host.
    EXPECT_FALSE(UnixLinePeer::of(accepted.get(), sleep).host) << "gone, its pid names no host";
}

TEST(UnixLinePeer, ReadsTheProcessFromProc)
{
    test::TempDir proc;
    const std::string host = "/opt/quelby/libexec/quelby/quelby-browser-host";
    // The start time is field 22 of a stat line. The command name, in parentheses, is field 2.
    const auto stat = [](const std::string& name, std::uint64_t started) {
        return "42 (" + name + ") S 1 42 42 0 -1 4194560 100 0 0 0 0 0 0 0 20 0 1 0 " + std::to_string(started) +
               " 1000000 100 18446744073709551615\n";
    };
    struct Row {
        const char* name;
        std::optional<std::string> stat;
        std::optional<std::string> exe;
        std::string host;
        UnixLinePeer expected;
    };
    const std::vector<Row> rows{
        {"runs the host", stat("quelby-browser", 1234), host, host, {42, 1234, true}},
        {"the host replaced on disk since it started", stat("quelby-browser", 1234), host + " (deleted)", host,
         {42, 1234, true}},
        {"another program", stat("python3", 1234), "/usr/bin/python3", host, {42, 1234, false}},
        {"a program of the host's name elsewhere", stat("quelby-browser", 1234),
         "/tmp/quelby/libexec/quelby/quelby-browser-host", host, {42, 1234, false}},
        {"a program it does not show", stat("quelby-browser", 1234), std::nullopt, host, {42, 1234, false}},
        {"no host known", stat("quelby-browser", 1234), host, "", {42, 1234, false}},
        {"a name of spaces and parentheses", stat("a) (b c", 99), host, host, {42, 99, true}},
        {"gone", std::nullopt, std::nullopt, host, {42, 0, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The folder is rebuilt for each row, so no row sees another's files.
        const std::filesystem::path folder = proc / "42";
        std::filesystem::remove_all(folder);
        if (row.stat) {
            std::filesystem::create_directories(folder);
            std::ofstream(folder / "stat") << *row.stat;
        }
        // The link's target need not exist, since only the text of the link is compared. A "
        // (deleted)" suffix still counts as the host.
        if (row.exe)
            std::filesystem::create_symlink(*row.exe, folder / "exe");
        // The third argument is the folder read in place of /proc. With no stat file, the pid is
        // kept, the start time is 0, and the peer is not a host.
        EXPECT_EQ(UnixLinePeer::ofProcess(42, row.host, proc.path()), row.expected);
    }
}
