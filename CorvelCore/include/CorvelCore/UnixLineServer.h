#pragma once

#include "CorvelCore/NativeMessaging.h"
#include "CorvelCore/UniqueFD.h"
#include "CorvelCore/UnixSocket.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvel {

// How a UnixLineServer bounds its clients. A client greets with its first
// line at once, and then stays: it sends something well inside the idle
// limit, and connects again when its lifetime is over.
struct UnixLineLimits {
    // Clients that have greeted, at most. A greeting while every place is
    // taken closes a greeted client to make room, by UnixLineServer::makeRoom:
    // never a host for a client that is not one, and among the rest a place of
    // the process that holds the most, never the only place of a process
    // (the greeting is refused when none can give way). A host that greets is
    // never kept out by others that got there first, however politely they
    // keep their places.
    std::size_t maxClients = 32;
    // Clients taken in that have not greeted yet, at most. While they fill
    // their places and another waits to be taken in, the oldest of them makes
    // room (a host only when no other can); nobody is closed for room while
    // nobody waits.
    std::size_t maxNewcomers = 32;
    // A new client's first line must be whole by then.
    std::chrono::milliseconds greetingLimit{2000};
    // A client that greeted and then sends nothing for this long is closed.
    std::chrono::milliseconds idleLimit{60'000};
    // No client stays open longer than this, however often it sends.
    std::chrono::milliseconds lifetimeLimit{std::chrono::hours(1)};
    // Accepting pauses this long when the process is out of descriptors and
    // no client that has not greeted can make room.
    std::chrono::milliseconds backoff{100};
    // The longest line taken; a longer one closes its client.
    std::size_t maxLineBytes = NativeMessaging::maxMessageBytes;
    // Bytes waiting to be written to one client; a client that lets more
    // pile up does not read, and is closed.
    std::size_t maxUnsentBytes = 2 * NativeMessaging::maxMessageBytes + 2;
};

// Who is at the other end of a client's connection: a server shares its
// places by process, and keeps its host's connections.
struct UnixLinePeer {
    // The process that connected: its pid and its start (clock ticks after
    // boot), so that a pid used again names another process. 0 and 0 when the
    // kernel does not say; all such peers count as one process.
    std::int64_t pid = 0;
    std::uint64_t started = 0;
    // It runs the host executable the server was told of.
    bool host = false;

    bool sameProcess(const UnixLinePeer& other) const { return pid == other.pid && started == other.started; }
    friend bool operator==(const UnixLinePeer&, const UnixLinePeer&) = default;

    // The peer of a connected Unix-domain socket as the kernel tells it
    // (SO_PEERCRED), to be read as the connection is taken, while its pid is
    // still the connecting process's. It is a host when <proc>/<pid>/exe is
    // `host` (a canonical path), also after `host` was replaced on disk; no
    // `host`, or an executable that cannot be read, is no host.
    static UnixLinePeer of(int fd, const std::filesystem::path& host,
                           const std::filesystem::path& proc = "/proc");
    // The same for the process `pid`.
    static UnixLinePeer ofProcess(std::int64_t pid, const std::filesystem::path& host,
                                  const std::filesystem::path& proc = "/proc");
};

// Long-lived two-way clients on a Unix-domain stream socket, each carrying
// one JSON object per line both ways (NativeMessaging's lines, read with its
// bounds), without threads of its own: an event loop watches descriptor() and
// calls serve() whenever it is readable, and again at nextDeadline(). Every
// client is read and written without blocking, a few chunks a turn, so a
// busy or silent client never holds up the others. The handler's calls come
// on the thread that calls serve() or stop(); it must not stop or destroy the
// server, and one that throws ends only the client it was called for.
class UnixLineServer {
public:
    using ClientId = std::uint64_t;
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using Limits = UnixLineLimits;
    using StartError = UnixSocket::StartError;
    // Takes a waiting client from the listening socket: accept4's contract
    // (a descriptor, or -1 and errno). Tests put failures in its place.
    using Accept = std::function<int(int listening)>;
    // Learns who is at the other end of a client just taken (its descriptor).
    // Tests put their own peers in its place.
    using Identify = std::function<UnixLinePeer(int fd)>;
    // The kernel's word on each peer (UnixLinePeer::of), with `host` the
    // executable of the server's host; none: no peer is a host.
    static Identify peersOf(const std::filesystem::path& host);

    struct Handler {
        // Each message of a client, in order; `first` for its greeting. False
        // closes the client; a client whose greeting was refused is never
        // spoken of again.
        std::function<bool(ClientId, const nlohmann::json& message, bool first)> message;
        // A client whose greeting was taken has gone (it closed, broke a
        // bound, outlived a limit, or the server stopped).
        std::function<void(ClientId)> closed;
    };

    // A client that holds a place, as makeRoom weighs it.
    struct Holder {
        ClientId id = 0;
        UnixLinePeer peer;
        Clock::time_point heard; // when it last sent something
    };

    static constexpr std::size_t readChunk = 16'384;

    // Which of the greeted `holders` gives its place up to a greeting of
    // `newcomer`'s while every place is taken; nothing refuses the greeting.
    // A host gives way only to a host. A newcomer that is no host takes a
    // place of the process holding the most places, itself counted with its
    // own process (which gives way first among those holding as many), and
    // never the only place of a process. A host takes a place of the process
    // holding the most, even its only one, and of another host only when
    // hosts hold every place. Within a process, or among hosts, the one heard
    // from least recently gives way.
    static std::optional<ClientId> makeRoom(const std::vector<Holder>& holders, const UnixLinePeer& newcomer);

    UnixLineServer(std::string path, Handler handler, Limits limits = {}, Now now = {}, Accept accept = {},
                   Identify identify = {});
    ~UnixLineServer();

    UnixLineServer(const UnixLineServer&) = delete;
    UnixLineServer& operator=(const UnixLineServer&) = delete;

    // Starts serving; a running server is stopped first. The socket is made
    // as UnixSocket::Listener makes it.
    std::optional<StartError> start();
    // Closes every client and the socket; its file goes when it is still the
    // one this server made.
    void stop();
    // Listens on a new socket at the path, for when the socket file was
    // removed or replaced; the clients open stay. Starts a stopped server.
    std::optional<StartError> relisten();

    bool isRunning() const { return m_listener.isOpen(); }
    const std::string& path() const { return m_listener.path(); }
    // Whether the path still holds this server's socket (from any thread).
    bool holdsPath() const { return m_listener.holdsPath(); }

    // The descriptor to watch for reading; -1 while stopped.
    int descriptor() const { return m_poll.descriptor(); }
    // Accepts, reads and writes whatever is ready, without waiting; ends
    // clients past a limit and resumes accepting after a pause. Nothing when
    // all went well, else the errno of a failure of the listening socket: the
    // server has then stopped, and serves again once started.
    std::optional<int> serve();
    // When serve() is due even without anything to read: a client's limit or
    // the end of a pause. Nothing when no client is open and nothing waits.
    std::optional<Clock::time_point> nextDeadline() const;

    // Queues a line (its text and "\n") for a client; false when the client
    // has gone. What the socket does not take at once goes out on later turns.
    bool send(ClientId client, std::string_view line);

    std::size_t clientCount() const { return m_clients.size(); }

private:
    struct Client {
        ClientId id = 0;
        UniqueFD fd;
        NativeMessaging::Reader reader;
        std::string unsent;
        bool greeted = false;
        bool writing = false; // waiting for room to write
        Clock::time_point opened;
        Clock::time_point lastActive;
        UnixLinePeer peer;
    };
    Clock::time_point dueOf(const Client& client) const;

    // Takes clients waiting on `listening` (the listening socket, or the one
    // listened on before a relisten, whose queue is emptied before it closes).
    std::optional<int> acceptPending(Clock::time_point now, int listening);
    // Whether a client waits in the queue of `listening`.
    static bool someoneWaits(int listening);
    // Closes the oldest client that has not greeted, a host last; false when there is none.
    bool evictOneNotGreeted();
    // The greeted client that gives its place up to `newcomer`'s greeting (makeRoom).
    std::optional<ClientId> roomFor(const Client& newcomer) const;
    // Reads and hands on what the client sent; true when it is to be closed.
    bool readClient(Client& client, std::size_t budget);
    // Writes what is queued; true when the client is to be closed.
    bool writeClient(Client& client);
    void watch(Client& client);
    void finish(int fd);
    // Finishes a client a write found gone, after reading what it sent.
    void finishGone(int fd);

    UnixSocket::Listener m_listener;
    const Handler m_handler;
    const Limits m_limits;
    const Now m_now;
    const Accept m_accept;
    const Identify m_identify;
    UnixSocket::ServerPoll m_poll;
    std::map<int, Client> m_clients;
    std::map<ClientId, int> m_descriptors;
    std::size_t m_greeted = 0;
    ClientId m_lastId = 0;
};

// A UnixLineServer served on a thread of its own. The handler runs on that
// thread, and on the caller's thread during stop(). Lines may be sent from
// any thread.
class ThreadedUnixLineServer {
public:
    using Limits = UnixLineServer::Limits;
    using ClientId = UnixLineServer::ClientId;
    // The listening socket failed and the server stopped (errno), on the
    // serving thread: start it again from another thread.
    using Failed = std::function<void(int code)>;

    ThreadedUnixLineServer(std::string path, UnixLineServer::Handler handler, Limits limits = {},
                           Failed failed = {}, UnixLineServer::Accept accept = {},
                           UnixLineServer::Identify identify = {});
    ~ThreadedUnixLineServer();

    ThreadedUnixLineServer(const ThreadedUnixLineServer&) = delete;
    ThreadedUnixLineServer& operator=(const ThreadedUnixLineServer&) = delete;

    std::optional<UnixLineServer::StartError> start();
    void stop();
    // Listens on a new socket at the path, keeping the clients open (the
    // serving thread pauses for it); starts the server when it has stopped.
    std::optional<UnixLineServer::StartError> listenAgain();

    bool isRunning() const { return m_running.load(); }
    const std::string& path() const { return m_server.path(); }
    bool holdsPath() const { return m_server.holdsPath(); }
    // Clients open on the serving thread as of its last turn.
    std::size_t clientCount() const { return m_clientCount.load(); }
    // Queues a line for a client; it goes out on the serving thread.
    void send(ClientId client, std::string line);

private:
    UnixSocket::ServingThread::Turns turns();
    // The serving thread ends on a failure (errno): the server has stopped.
    void ended(int code);

    UnixLineServer m_server;
    const Failed m_failed;
    UnixSocket::ServingThread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<std::size_t> m_clientCount{0};
    std::mutex m_outboxMutex;
    std::vector<std::pair<ClientId, std::string>> m_outbox; // guarded by m_outboxMutex
};

} // namespace corvel
