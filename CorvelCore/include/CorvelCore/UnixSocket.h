#pragma once

#include "CorvelCore/HookEnvelope.h"
#include "CorvelCore/UniqueFD.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

namespace corvel {

namespace UnixSocket {

struct Address {
    sockaddr_un address{};
    socklen_t length = sizeof(sockaddr_un); // always the whole structure
};

// Room in sun_path, terminator included.
inline constexpr std::size_t pathCapacity = sizeof(sockaddr_un::sun_path);

// Nothing when the path's bytes plus the terminator do not fit.
std::optional<Address> address(std::string_view path);

// The user the process at the other end of a connected socket runs as (for a
// connection to a listener, the one that made it listen); nothing when the
// system cannot tell.
std::optional<uid_t> peerUser(int fd);

// Why a server could not start.
struct StartError {
    // errno of the failed call; ENAMETOOLONG for a path that does not fit,
    // EPERM for a folder that is another user's or shared with other users,
    // EADDRINUSE for a path held by a live server or by anything but a socket,
    // ENOENT for a runtime folder ($XDG_RUNTIME_DIR) that does not exist,
    // EAGAIN for a socket file taken away (or replaced) as soon as it was
    // made, or, without /proc, for a folder at the path that is not the one
    // opened, by someone else working in the folder (trying again may do),
    // EEXIST for a runtime folder whose place holds what cannot be moved
    // aside, every name for that being taken (PrivateFiles::makeRuntimeFolder).
    int code = 0;
    friend bool operator==(const StartError&, const StartError&) = default;
};

// The calls a listener makes that tests put others in place of: to take
// /proc away (a chroot, a small container), or to change the folder between
// a listener's looks at it.
struct SystemCalls {
    // stat(2); through it a listener asks whether /proc/self/fd names the folder it opened.
    int (*stat)(const char* path, struct stat* status);
    int (*bind)(int fd, const sockaddr* address, socklen_t length);
};

// The calls every listener makes: the system's own, or those of the innermost
// ScopedSystemCalls alive.
const SystemCalls& systemCalls();

// Puts `calls` in place of systemCalls() while it lives, for every listener
// on every thread. Made and ended on one thread, innermost last.
class ScopedSystemCalls {
public:
    explicit ScopedSystemCalls(const SystemCalls& calls);
    ~ScopedSystemCalls();
    ScopedSystemCalls(const ScopedSystemCalls&) = delete;
    ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

private:
    SystemCalls m_calls;
    const SystemCalls* m_previous;
};

// The listening end of a private socket, made the way every server of the
// app makes one. Missing folders are created 0700 and the socket is 0600
// with the sticky bit, which tells the session's clean-up of the runtime
// folder to leave it however long it goes untouched.
// The app's own runtime folder (CorvelPaths::runtimeDirectory()) is tightened
// to 0700 when found looser, and refused (EPERM) when it is another user's or
// shared; any other folder is left as found. A socket file left by an earlier
// run (nothing answers it: ECONNREFUSED) is replaced; a live server's socket
// and anything that is not a socket are left alone (EADDRINUSE).
// The socket is made, and its file looked at and removed, in the folder as it
// was opened and checked, through its descriptor: a link put in the folder's
// place meanwhile never leads any of it into the folder it names. Where
// /proc/self/fd does not name the folder opened (no /proc), the socket is
// made by its path, only while the path names that folder (by device and
// inode; for the app's own, a folder and no link), looked at again once made.
class Listener {
public:
    // `queue`: connections waiting to be accepted, at most; past it a client's
    // connect waits (up to its own time limit).
    explicit Listener(std::string path, int queue = SOMAXCONN)
        : m_path(std::move(path)), m_name(m_path.substr(m_path.rfind('/') + 1)), m_queue(queue)
    {}
    ~Listener() { close(); }

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Listens without blocking, with room in the queue for many clients at
    // once (as many as the system allows, unless told fewer); a listener
    // already open is closed first.
    std::optional<StartError> open();
    // Closes the socket; its file goes only while it is still the one made here.
    void close();
    // Takes the socket file away (only this listener's own, from the folder
    // it was made in), so new clients are turned away while the socket still
    // serves those queued.
    void removeOwnFile();
    // Listens again on a new socket at the path, for when the file was
    // removed or replaced while this one listened; the path is taken as
    // open() takes it. On success the socket listened on until now is handed
    // to `previous` (to be closed once nothing watches it); on a failure
    // nothing changes.
    std::optional<StartError> reopen(UniqueFD& previous);

    // Whether the listener is open and its path still holds its socket file
    // (the same file, by device and inode). From any thread: it reads the
    // path and what open() and reopen() recorded.
    bool holdsPath() const;

    bool isOpen() const { return static_cast<bool>(m_fd); }
    int descriptor() const { return m_fd.get(); }
    const std::string& path() const { return m_path; }

private:
    // A new listening socket at the path, the folder it was made in, and its
    // file's device and inode.
    struct Made {
        UniqueFD fd;
        UniqueFD folder;
        dev_t device = 0;
        ino_t inode = 0;
    };
    std::variant<Made, StartError> listenAtPath() const;

    const std::string m_path;
    const std::string m_name; // the socket file's name in its folder
    const int m_queue;
    UniqueFD m_fd;
    UniqueFD m_folder; // the folder the socket file was made in
    // The socket file this listener made, by device and inode. Atomic: the
    // thread that serves may reopen while another asks holdsPath().
    std::atomic<dev_t> m_device{0};
    std::atomic<ino_t> m_inode{0};
};

// The folder a listener at `path` makes its socket in, opened (O_PATH) as it
// stands, making and changing nothing: the app's runtime folder only when a
// folder of this user's stands there (never through a link), a folder named
// through CORVEL_SOCKET as the user keeps it. Invalid when there is none.
UniqueFD openFolderOf(const std::string& path);

// The poll set of a server that serves its clients in turns: the listening
// socket, watched only while the server takes new clients, and the clients,
// which the server adds under marks of its own.
class ServerPoll {
public:
    using Clock = std::chrono::steady_clock;

    // Makes the set with the listening socket in it under `mark`, accepting;
    // the errno of a failure.
    std::optional<int> open(int listening, epoll_data_t mark);
    void close();

    bool isOpen() const { return static_cast<bool>(m_poll); }
    int descriptor() const { return m_poll.get(); }

    // Watches the listening socket, or stops watching it.
    void setAccepting(bool on);
    // Watches `listening` under `mark` in place of the listening socket
    // watched until now, as accepting or paused as that one was; the errno of
    // a failure.
    std::optional<int> replaceListening(int listening, epoll_data_t mark);
    // Stops accepting until `until`.
    void pause(Clock::time_point until);
    // True, once, when a pause is over by `now`; whether to accept again is the caller's.
    bool pauseEnded(Clock::time_point now);
    // Accepts again at once, ending any pause.
    void resume();

    // The events ready now, without waiting: their count, or -1 and errno.
    int ready(std::span<epoll_event> events);

    // The earliest of the end of a pause and every client's due time.
    template <typename Clients, typename DueOf>
    std::optional<Clock::time_point> nextDeadline(const Clients& clients, DueOf dueOf) const
    {
        std::optional<Clock::time_point> next = m_pausedUntil;
        for (const auto& [fd, client] : clients) {
            const Clock::time_point due = dueOf(client);
            if (!next || due < *next)
                next = due;
        }
        return next;
    }

private:
    UniqueFD m_poll;
    int m_listening = -1;
    epoll_data_t m_mark{};
    bool m_accepting = false;
    std::optional<Clock::time_point> m_pausedUntil;
};

// Calls `finish` with the key of every client due by `now`; `finish` may
// take that client out of `clients`.
template <typename Clients, typename DueOf, typename Finish>
void finishDue(Clients& clients, std::chrono::steady_clock::time_point now, DueOf dueOf, Finish finish)
{
    for (auto it = clients.begin(); it != clients.end();) {
        const auto fd = it->first;
        const bool due = now >= dueOf(it->second);
        ++it;
        if (due)
            finish(fd);
    }
}

// Serves a server in turns on a thread of its own, for a program or test
// without an event loop. Another thread starts and stops it, and may wake it
// to hand over work.
class ServingThread {
public:
    using Clock = std::chrono::steady_clock;

    struct Turns {
        // The descriptor to wait on for reading.
        std::function<int()> descriptor;
        // When a turn is due even with nothing to read.
        std::function<std::optional<Clock::time_point>()> nextDeadline;
        // Called on the thread after wake(), before the turn.
        std::function<void()> woken;
        // One turn; false ends the thread.
        std::function<bool()> serve;
        // Waiting failed (errno); the thread ends.
        std::function<void(int code)> failed;
    };

    ServingThread() = default;
    ~ServingThread() { stop(); }

    ServingThread(const ServingThread&) = delete;
    ServingThread& operator=(const ServingThread&) = delete;

    // Starts the server through `startServer`, then the thread; on a failure
    // no thread runs. A running thread is stopped first (its server is not).
    std::optional<StartError> start(const std::function<std::optional<StartError>()>& startServer,
                                    Turns turns);
    // Ends the thread after the turn it is in, and waits for it.
    void stop();
    void wake();

private:
    void run();

    Turns m_turns;
    UniqueFD m_wake;
    std::thread m_thread;
    std::atomic<bool> m_ending{false};
};

} // namespace UnixSocket

// One-shot sender: connect, write everything, close. Never reads a reply.
namespace UnixSocketClient {

// True when every byte was written. A timeout that is not a positive finite
// number of seconds is refused (the socket layer would read 0 as "no limit").
// Nothing is written unless the socket's listener runs as `owner` (this
// process's user unless told): a path in a folder others can write, or one
// left behind by a copy that quit, may be another user's socket by now.
bool send(std::string_view bytes, std::string_view path, double timeoutSeconds, uid_t owner = ::geteuid());

} // namespace UnixSocketClient

// How much a UnixSocketServer takes on, and for how long.
struct UnixSocketLimits {
    // A client's bytes are cut near this size, at the last complete line.
    // The default takes every line the hook tool builds.
    std::size_t maxBytes = HookEnvelope::maxLineBytes;
    // Clients open at once; later ones wait in the listen queue.
    std::size_t maxClients = 64;
    // Clients waiting in the listen queue, at most (the system's own cap by
    // default); later ones wait in their connect, up to their time limit.
    int listenQueue = SOMAXCONN;
    // A client that sends nothing for this long ends; what it sent is handed on.
    std::chrono::milliseconds idleLimit{1000};
    // No client stays open longer than this, however it trickles its bytes:
    // it ends, and what it sent is handed on. The hook tool writes its one
    // line at once, so only a client holding a place for others ever meets it.
    std::chrono::milliseconds lifetimeLimit{2000};
    // Accepting pauses this long when the process is out of descriptors.
    std::chrono::milliseconds backoff{100};
    // stop() serves clients already queued for at most this long.
    std::chrono::milliseconds drainLimit{500};
};

// Receives hook connections on a Unix-domain stream socket without threads of
// its own: an event loop watches descriptor() and calls serve() whenever it is
// readable, and calls serve() again at nextDeadline() when there is one. Every
// client is read without blocking into a buffer of its own, so a slow or
// silent client never holds up the others. When a client closes, everything
// it sent is handed to `handler` once, on the thread that called serve() or
// stop(). A client ended by its limits is read first, so whatever its sender
// wrote before is handed on; the time a handler takes (one that waits for
// room, say) is not counted against the limits of the clients that wait
// meanwhile. The handler must not stop or destroy the server.
class UnixSocketServer {
public:
    using Handler = std::function<void(std::string bytes)>;
    using Clock = std::chrono::steady_clock;
    // The time the limits are measured in; Clock::now by default.
    using Now = std::function<Clock::time_point()>;

    using StartError = UnixSocket::StartError;

    using Limits = UnixSocketLimits;

    static constexpr std::size_t readChunk = 16'384;

    UnixSocketServer(std::string path, Handler handler, Limits limits = {}, Now now = {});
    ~UnixSocketServer();

    UnixSocketServer(const UnixSocketServer&) = delete;
    UnixSocketServer& operator=(const UnixSocketServer&) = delete;

    // Starts serving; a running server is stopped first. The socket is made
    // as UnixSocket::Listener makes it.
    std::optional<StartError> start();

    // Stops taking new clients, serves those already queued or open for at
    // most Limits::drainLimit, then closes. The socket file is removed only
    // when it is still the one this server made.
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
    // Accepts and reads whatever is ready, without waiting; ends clients that
    // went idle or outlived their lifetime and resumes accepting after a pause.
    void serve();
    // When serve() is due even without anything to read: an idle or lifetime
    // limit, or the end of a pause. Nothing when no client is open and nothing waits.
    std::optional<Clock::time_point> nextDeadline() const;

    std::size_t clientCount() const { return m_clients.size(); }

private:
    struct Client {
        UniqueFD fd;
        std::string bytes;
        Clock::time_point opened;
        Clock::time_point lastActive;
    };
    // When the client is to be ended even if it keeps sending.
    Clock::time_point dueOf(const Client& client) const;

    void acceptPending(Clock::time_point now);
    // Reads what the client has; true when the client is finished.
    bool readClient(Client& client, std::size_t budget);
    // The last read at a stop: the reading side is shut first, so nothing a
    // sender is told went through is dropped.
    void readLast(Client& client);
    void finish(int fd);

    UnixSocket::Listener m_listener;
    const Handler m_handler;
    const Limits m_limits;
    const Now m_now;
    UnixSocket::ServerPoll m_poll;
    std::map<int, Client> m_clients;
};

// A UnixSocketServer served on a thread of its own, for a program or test
// without an event loop. The handler runs on that thread, and on the caller's
// thread during stop().
class ThreadedUnixSocketServer {
public:
    using Limits = UnixSocketServer::Limits;

    ThreadedUnixSocketServer(std::string path, UnixSocketServer::Handler handler, Limits limits = {});
    ~ThreadedUnixSocketServer();

    ThreadedUnixSocketServer(const ThreadedUnixSocketServer&) = delete;
    ThreadedUnixSocketServer& operator=(const ThreadedUnixSocketServer&) = delete;

    std::optional<UnixSocketServer::StartError> start();
    void stop();
    // Listens on a new socket at the path, keeping the clients open (the
    // serving thread pauses for it); starts the server when it has stopped.
    std::optional<UnixSocketServer::StartError> listenAgain();

    bool isRunning() const { return m_running.load(); }
    const std::string& path() const { return m_server.path(); }
    bool holdsPath() const { return m_server.holdsPath(); }
    // Clients open on the serving thread as of its last turn; from any thread.
    std::size_t clientCount() const { return m_clientCount.load(); }

private:
    UnixSocket::ServingThread::Turns turns();

    UnixSocketServer m_server;
    UnixSocket::ServingThread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<std::size_t> m_clientCount{0};
};

} // namespace corvel
