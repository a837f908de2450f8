#include "CorvelCore/UnixSocket.h"

#include "CorvelCore/CorvelPaths.h"
#include "CorvelCore/PrivateFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel {

namespace {

// Whether a socket file is stale: connecting to it is refused because no
// server listens there any more. Any other answer (accepted, queue full, no
// permission) means it is someone's live socket.
bool answersNobody(const UnixSocket::Address& address)
{
    UniqueFD probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!probe)
        return false;
    int rc;
    do {
        rc = ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length);
    } while (rc != 0 && errno == EINTR);
    return rc != 0 && errno == ECONNREFUSED;
}

// The errno a start failure reports; a folder refused for its owner or for
// being shared has none of its own and counts as not permitted.
int errnoOf(const std::error_code& error)
{
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return error.value();
    return EPERM;
}

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace

namespace UnixSocket {

std::optional<Address> address(std::string_view path)
{
    Address result;
    if (path.size() + 1 > pathCapacity)
        return std::nullopt;
    result.address.sun_family = AF_UNIX;
    std::memcpy(result.address.sun_path, path.data(), path.size());
    return result;
}

} // namespace UnixSocket

namespace UnixSocket {

std::optional<StartError> Listener::open()
{
    close();
    const auto address = UnixSocket::address(m_path);
    if (!address)
        return StartError{ENAMETOOLONG};
    // The folder guards the socket: in a folder others may write to, anyone
    // could put their own socket in its place. A folder the user named through
    // CORVEL_SOCKET is theirs to set up (it may be /run) and is only created.
    const std::string folder = parentOf(m_path);
    const bool ownFolder = std::filesystem::path(folder) == CorvelPaths::runtimeDirectory();
    // The session manager makes $XDG_RUNTIME_DIR; when it is missing the
    // session is not set up, and a folder made in its place would not be cleaned up.
    if (ownFolder && std::getenv("XDG_RUNTIME_DIR") != nullptr) {
        struct stat st {};
        if (::stat(parentOf(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return StartError{ENOENT};
    }
    if (const std::error_code error =
            ownFolder ? PrivateFiles::makeFolder(folder) : PrivateFiles::createMissing(folder))
        return StartError{errnoOf(error)};

    // A socket nobody answers any more was left by an earlier run and is
    // replaced. One that answers belongs to a live server, and anything that
    // is not a socket is someone's file: both stay, and bind reports them.
    struct stat found {};
    if (::lstat(m_path.c_str(), &found) == 0) {
        if (!S_ISSOCK(found.st_mode))
            return StartError{EADDRINUSE};
        if (!answersNobody(*address))
            return StartError{EADDRINUSE};
        ::unlink(m_path.c_str());
    }

    UniqueFD listen(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listen)
        return StartError{errno};
    // On Linux the file that bind creates takes the socket's own mode, so the
    // socket is private from its first moment, with no process-wide umask change.
    ::fchmod(listen.get(), 0600);
    if (::bind(listen.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0)
        return StartError{errno};
    struct stat made {};
    if (::lstat(m_path.c_str(), &made) != 0)
        return StartError{errno};
    m_device = made.st_dev;
    m_inode = made.st_ino;
    // Many clients may start at once; the queue holds them while the server
    // is busy instead of refusing them.
    if (::listen(listen.get(), SOMAXCONN) != 0) {
        const int code = errno;
        removeOwnFile();
        return StartError{code};
    }
    m_fd = std::move(listen);
    return std::nullopt;
}

void Listener::close()
{
    if (!m_fd)
        return;
    removeOwnFile();
    m_fd.reset();
}

void Listener::removeOwnFile()
{
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == m_device &&
        st.st_ino == m_inode)
        ::unlink(m_path.c_str());
}

} // namespace UnixSocket

namespace UnixSocketClient {

bool send(std::string_view bytes, std::string_view path, double timeoutSeconds)
{
    if (!std::isfinite(timeoutSeconds) || timeoutSeconds <= 0)
        return false;
    const auto address = UnixSocket::address(path);
    if (!address)
        return false;
    UniqueFD socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket)
        return false;
    const int fd = socket.get();

    timeval tv{};
    const double whole = std::floor(timeoutSeconds);
    tv.tv_sec = static_cast<time_t>(std::min(whole, 1e9));
    tv.tv_usec = static_cast<suseconds_t>((timeoutSeconds - whole) * 1'000'000);
    if (tv.tv_sec == 0 && tv.tv_usec == 0)
        tv.tv_usec = 1; // zero would mean no limit
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return false;

    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a vanished peer gives EPIPE instead of killing the process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    return sent == bytes.size();
}

} // namespace UnixSocketClient

UnixSocketServer::UnixSocketServer(std::string path, Handler handler, Limits limits, Now now)
    : m_listener(std::move(path)), m_handler(std::move(handler)), m_limits(limits),
      m_now(now ? std::move(now) : Now([] { return Clock::now(); }))
{}

UnixSocketServer::~UnixSocketServer()
{
    stop();
}

std::optional<UnixSocketServer::StartError> UnixSocketServer::start()
{
    if (isRunning())
        stop();
    if (auto error = m_listener.open())
        return error;
    // From here on a failure takes the new socket file away again.
    const auto fail = [this](int code) {
        m_listener.close();
        return StartError{code};
    };
    UniqueFD poll(::epoll_create1(EPOLL_CLOEXEC));
    if (!poll)
        return fail(errno);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_listener.descriptor();
    if (::epoll_ctl(poll.get(), EPOLL_CTL_ADD, m_listener.descriptor(), &event) != 0)
        return fail(errno);

    m_poll = std::move(poll);
    m_accepting = true;
    m_pausedUntil.reset();
    return std::nullopt;
}

void UnixSocketServer::stop()
{
    if (!isRunning())
        return;
    // Senders told their line went through must not lose it: new senders are
    // turned away first (the file goes), then what is queued or open is served.
    m_listener.removeOwnFile();
    const Clock::time_point deadline = Clock::now() + m_limits.drainLimit;
    for (;;) {
        serve();
        pollfd listen{m_listener.descriptor(), POLLIN, 0};
        const bool queued = ::poll(&listen, 1, 0) > 0;
        const Clock::time_point now = Clock::now();
        if ((m_clients.empty() && !queued) || now >= deadline)
            break;
        // Wait for the clients' bytes, waking early when some arrive.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        pollfd ready{m_poll.get(), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(std::clamp<std::int64_t>(remaining.count(), 1, 10)));
    }
    // Senders still in the queue were told their bytes went through: each is
    // taken now and what it has sent is handed on, without waiting for more.
    // A sender that found the file before it went can still join the queue
    // until the socket stops listening: shutting its reading side turns such
    // senders away (their connect is refused, so they know) and leaves the
    // queue to be taken, so the sweep below sees every sender that got in.
    ::shutdown(m_listener.descriptor(), SHUT_RD);
    for (;;) {
        const int fd = ::accept4(m_listener.descriptor(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const Clock::time_point now = m_now();
        Client client{UniqueFD(fd), {}, now, now};
        readLast(client);
        if (!client.bytes.empty())
            m_handler(std::move(client.bytes));
    }
    // Whatever a client still holds open is handed on as it stands.
    while (!m_clients.empty()) {
        readLast(m_clients.begin()->second);
        finish(m_clients.begin()->first);
    }
    m_poll.reset();
    m_listener.close();
    m_accepting = false;
    m_pausedUntil.reset();
}

void UnixSocketServer::setAccepting(bool on)
{
    if (on == m_accepting || !isRunning())
        return;
    epoll_event event{};
    event.events = on ? std::uint32_t(EPOLLIN) : 0u;
    event.data.fd = m_listener.descriptor();
    if (::epoll_ctl(m_poll.get(), EPOLL_CTL_MOD, m_listener.descriptor(), &event) == 0)
        m_accepting = on;
}

void UnixSocketServer::serve()
{
    if (!isRunning())
        return;
    Clock::time_point now = m_now();
    if (m_pausedUntil && now >= *m_pausedUntil) {
        m_pausedUntil.reset();
        setAccepting(m_clients.size() < m_limits.maxClients);
    }

    constexpr int batch = 64;
    epoll_event events[batch];
    int count;
    do {
        count = ::epoll_wait(m_poll.get(), events, batch, 0);
    } while (count < 0 && errno == EINTR);
    // Each client gets a few chunks per turn, so a fast one cannot starve the rest.
    constexpr std::size_t turnBudget = 4 * readChunk;
    for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        if (fd == m_listener.descriptor()) {
            acceptPending(now);
            continue;
        }
        const auto client = m_clients.find(fd);
        if (client != m_clients.end() && readClient(client->second, turnBudget))
            finish(fd);
    }

    now = m_now();
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        const int fd = it->first;
        const bool due = now >= dueOf(it->second);
        ++it;
        if (due)
            finish(fd);
    }
}

void UnixSocketServer::acceptPending(Clock::time_point now)
{
    while (m_clients.size() < m_limits.maxClients) {
        const int fd = ::accept4(m_listener.descriptor(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The pending client stays queued and the listening socket
                // stays readable: without a pause the loop would spin.
                setAccepting(false);
                m_pausedUntil = now + m_limits.backoff;
            }
            return;
        }
        UniqueFD owned(fd);
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        if (::epoll_ctl(m_poll.get(), EPOLL_CTL_ADD, fd, &event) != 0)
            continue; // closed unread: nothing else can be done with it
        m_clients.emplace(fd, Client{std::move(owned), {}, now, now});
    }
    setAccepting(false); // full: the next finished client opens the door again
}

bool UnixSocketServer::readClient(Client& client, std::size_t budget)
{
    char buffer[readChunk];
    std::size_t taken = 0;
    while (taken < budget) {
        if (client.bytes.size() >= m_limits.maxBytes) {
            // Full: a client that has nothing more is whole, else it is cut.
            char probe;
            ssize_t more;
            do {
                more = ::read(client.fd.get(), &probe, 1);
            } while (more < 0 && errno == EINTR);
            if (more != 0) {
                const std::size_t lastFeed = client.bytes.rfind('\n');
                client.bytes.resize(lastFeed == std::string::npos ? 0 : lastFeed + 1);
            }
            return true;
        }
        const std::size_t room = std::min(sizeof buffer, m_limits.maxBytes - client.bytes.size());
        const ssize_t n = ::read(client.fd.get(), buffer, room);
        if (n > 0) {
            client.bytes.append(buffer, static_cast<std::size_t>(n));
            client.lastActive = m_now();
            taken += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        return true; // end of stream, or an error that ends the client
    }
    return false;
}

void UnixSocketServer::readLast(Client& client)
{
    // Closing a connection with bytes unread drops them, though their sender
    // was told they went through. Once the reading side is shut, a sender's
    // next write fails (so it knows), and what it wrote before is all there
    // is to read.
    ::shutdown(client.fd.get(), SHUT_RD);
    readClient(client, m_limits.maxBytes);
}

void UnixSocketServer::finish(int fd)
{
    const auto it = m_clients.find(fd);
    if (it == m_clients.end())
        return;
    std::string bytes = std::move(it->second.bytes);
    m_clients.erase(it); // closes the descriptor, which also leaves the poll set
    // A descriptor is free again: accept at once instead of waiting out a pause.
    m_pausedUntil.reset();
    setAccepting(true);
    if (!bytes.empty())
        m_handler(std::move(bytes));
}

std::optional<UnixSocketServer::Clock::time_point> UnixSocketServer::nextDeadline() const
{
    std::optional<Clock::time_point> next = m_pausedUntil;
    for (const auto& [fd, client] : m_clients) {
        const Clock::time_point due = dueOf(client);
        if (!next || due < *next)
            next = due;
    }
    return next;
}

UnixSocketServer::Clock::time_point UnixSocketServer::dueOf(const Client& client) const
{
    // A client that sends a byte now and then is never idle: without the
    // lifetime limit a few of them would hold every place for ever.
    return std::min(client.lastActive + m_limits.idleLimit, client.opened + m_limits.lifetimeLimit);
}

ThreadedUnixSocketServer::ThreadedUnixSocketServer(std::string path, UnixSocketServer::Handler handler,
                                                   Limits limits)
    : m_server(std::move(path), std::move(handler), limits)
{}

ThreadedUnixSocketServer::~ThreadedUnixSocketServer()
{
    stop();
}

std::optional<UnixSocketServer::StartError> ThreadedUnixSocketServer::start()
{
    stop();
    UniqueFD wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake)
        return UnixSocketServer::StartError{errno};
    if (auto error = m_server.start())
        return error;
    m_wake = std::move(wake);
    m_thread = std::thread([this] { run(); });
    return std::nullopt;
}

void ThreadedUnixSocketServer::stop()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake.get(), &one, sizeof one);
        m_thread.join();
    }
    m_server.stop();
    m_wake.reset();
    m_clientCount = 0;
}

void ThreadedUnixSocketServer::run()
{
    for (;;) {
        int timeout = -1;
        if (const auto due = m_server.nextDeadline()) {
            const auto wait =
                std::chrono::ceil<std::chrono::milliseconds>(*due - UnixSocketServer::Clock::now());
            timeout = static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 60'000));
        }
        pollfd fds[2] = {{m_server.descriptor(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN)
            return;
        m_server.serve();
        m_clientCount = m_server.clientCount();
    }
}

} // namespace corvel
