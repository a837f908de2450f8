#include "CorvelCore/UnixSocket.h"

#include "CorvelCore/CorvelPaths.h"
#include "CorvelCore/PrivateFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

// Whether `folder` is the app's own runtime folder, which nothing in its place
// is followed to. A folder the user named through CORVEL_SOCKET is theirs to
// set up (it may be /run, or reached through a link of theirs).
bool isRuntimeFolder(const std::string& folder)
{
    return std::filesystem::path(folder) == CorvelPaths::runtimeDirectory();
}

// The path that names `name` in the open folder `folder` whatever has been
// put in the folder's place since it was opened; short enough for sun_path.
std::string inFolder(int folder, const std::string& name)
{
    return "/proc/self/fd/" + std::to_string(folder) + "/" + name;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether /proc/self/fd names the open folder `folder`: not in a chroot or a
// container without /proc, where a path through it names nothing.
bool procNames(int folder, const struct stat& opened)
{
    struct stat seen {};
    return UnixSocket::systemCalls().stat(("/proc/self/fd/" + std::to_string(folder)).c_str(), &seen) == 0 &&
           sameFile(seen, opened);
}

// Whether the path `folder` names the folder opened. The app's own must be
// that folder itself (`follow` false): a link in its place, even to it, is not.
bool pathNames(const std::string& folder, const struct stat& opened, bool follow)
{
    const char* path = folder.empty() ? "." : folder.c_str();
    struct stat seen {};
    const int found = follow ? ::stat(path, &seen) : ::lstat(path, &seen);
    return found == 0 && S_ISDIR(seen.st_mode) && sameFile(seen, opened);
}

int systemStat(const char* path, struct stat* status)
{
    return ::stat(path, status);
}

const UnixSocket::SystemCalls systemOwn{systemStat, ::bind};
std::atomic<const UnixSocket::SystemCalls*> currentCalls{&systemOwn};

} // namespace

namespace UnixSocket {

const SystemCalls& systemCalls()
{
    return *currentCalls.load();
}

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& calls)
    : m_calls(calls), m_previous(currentCalls.exchange(&m_calls))
{}

ScopedSystemCalls::~ScopedSystemCalls()
{
    currentCalls.store(m_previous);
}

} // namespace UnixSocket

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
    auto made = listenAtPath();
    if (const auto* error = std::get_if<StartError>(&made))
        return *error;
    Made& socket = std::get<Made>(made);
    m_fd = std::move(socket.fd);
    m_folder = std::move(socket.folder);
    m_device = socket.device;
    m_inode = socket.inode;
    return std::nullopt;
}

std::optional<StartError> Listener::reopen(UniqueFD& previous)
{
    auto made = listenAtPath();
    if (const auto* error = std::get_if<StartError>(&made))
        return *error;
    Made& socket = std::get<Made>(made);
    // The file of the socket listened on until now is gone or is another's:
    // nothing of it is removed.
    previous = std::move(m_fd);
    m_fd = std::move(socket.fd);
    m_folder = std::move(socket.folder);
    m_device = socket.device;
    m_inode = socket.inode;
    return std::nullopt;
}

std::optional<uid_t> peerUser(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer)
        return std::nullopt;
    return peer.uid;
}

UniqueFD openFolderOf(const std::string& path)
{
    std::string folder = parentOf(path);
    if (folder.empty())
        folder = ".";
    if (!isRuntimeFolder(folder))
        return UniqueFD(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    UniqueFD opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!opened || ::fstat(opened.get(), &st) != 0 || st.st_uid != ::geteuid())
        return {};
    return opened;
}

bool Listener::holdsPath() const
{
    // No inode is 0: a closed listener holds nothing.
    const ino_t inode = m_inode.load();
    if (inode == 0)
        return false;
    struct stat st {};
    return ::lstat(m_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == m_device.load() &&
           st.st_ino == inode;
}

std::variant<Listener::Made, StartError> Listener::listenAtPath() const
{
    const auto address = UnixSocket::address(m_path);
    if (!address)
        return StartError{ENAMETOOLONG};
    // The folder guards the socket: in a folder others may write to, anyone
    // could put their own socket in its place. A folder the user named through
    // CORVEL_SOCKET is theirs to set up (it may be /run) and is only created.
    const std::string folder = parentOf(m_path);
    const bool ownFolder = isRuntimeFolder(folder);
    // The session manager makes $XDG_RUNTIME_DIR; when it is missing the
    // session is not set up, and a folder made in its place would not be cleaned up.
    if (ownFolder && std::getenv("XDG_RUNTIME_DIR") != nullptr) {
        struct stat st {};
        if (::stat(parentOf(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return StartError{ENOENT};
    }
    Made made;
    if (ownFolder) {
        if (const std::error_code error = PrivateFiles::openRuntimeFolder(folder, made.folder))
            return StartError{errnoOf(error)};
    } else {
        if (const std::error_code error = PrivateFiles::createMissing(folder))
            return StartError{errnoOf(error)};
        made.folder.reset(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!made.folder)
            return StartError{errno};
    }
    // From here on the folder is the one opened: whatever is put in its place
    // by now (a link to a folder of the user's) is not where the socket goes.
    const int in = made.folder.get();
    const char* name = m_name.c_str();
    struct stat opened {};
    if (::fstat(in, &opened) != 0)
        return StartError{errno};
    std::optional<UnixSocket::Address> place;
    if (procNames(in, opened))
        place = UnixSocket::address(inFolder(in, m_name));
    const bool throughFolder = place.has_value();
    // Without /proc (or with a long name) the socket is made by its path,
    // only while the path names the folder opened: a link or another folder
    // put in its place is no place for it, and trying again may do.
    const bool byCheckedPath = !throughFolder;
    if (byCheckedPath) {
        if (!pathNames(folder, opened, !ownFolder))
            return StartError{EAGAIN};
        place = address;
    }

    // A socket nobody answers any more was left by an earlier run and is
    // replaced. One that answers belongs to a live server, and anything that
    // is not a socket is someone's file: both stay, and bind reports them.
    struct stat found {};
    if (::fstatat(in, name, &found, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISSOCK(found.st_mode))
            return StartError{EADDRINUSE};
        if (!answersNobody(*place))
            return StartError{EADDRINUSE};
        ::unlinkat(in, name, 0);
    }

    made.fd.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!made.fd)
        return StartError{errno};
    // On Linux the file that bind creates takes the socket's own mode, so the
    // socket is private from its first moment, with no process-wide umask
    // change. The sticky bit keeps it from the clean-up of files in
    // $XDG_RUNTIME_DIR that go untouched for hours.
    ::fchmod(made.fd.get(), 01600);
    if (UnixSocket::systemCalls().bind(made.fd.get(), reinterpret_cast<const sockaddr*>(&place->address),
                                       place->length) != 0) {
        // The folder opened (or found at the path) was removed meanwhile: no missing runtime folder either.
        const int code = errno;
        return StartError{code == ENOENT ? EAGAIN : code};
    }
    // Someone working in the folder may take the new file away (or put
    // another in its place) at once: that is no missing runtime folder, and
    // listening again may do. Made by its path, the file is the opened
    // folder's only while the path still names that folder.
    struct stat bound {};
    if (::fstatat(in, name, &bound, AT_SYMLINK_NOFOLLOW) != 0) {
        const int code = errno;
        return StartError{code == ENOENT || code == ENOTDIR ? EAGAIN : code};
    }
    if (!S_ISSOCK(bound.st_mode) || (byCheckedPath && !pathNames(folder, opened, !ownFolder)))
        return StartError{EAGAIN};
    made.device = bound.st_dev;
    made.inode = bound.st_ino;
    // Many clients may start at once; the queue holds them while the server
    // is busy instead of refusing them.
    if (::listen(made.fd.get(), m_queue) != 0) {
        const int code = errno;
        ::unlinkat(in, name, 0);
        return StartError{code};
    }
    return made;
}

void Listener::close()
{
    if (!m_fd)
        return;
    removeOwnFile();
    m_inode = 0;
    m_device = 0;
    m_fd.reset();
    m_folder.reset();
}

void Listener::removeOwnFile()
{
    const ino_t inode = m_inode.load();
    if (!m_folder || inode == 0)
        return;
    struct stat st {};
    if (::fstatat(m_folder.get(), m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_dev == m_device.load() && st.st_ino == inode)
        ::unlinkat(m_folder.get(), m_name.c_str(), 0);
}

std::optional<int> ServerPoll::open(int listening, epoll_data_t mark)
{
    close();
    UniqueFD poll(::epoll_create1(EPOLL_CLOEXEC));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data = mark;
    if (!poll || ::epoll_ctl(poll.get(), EPOLL_CTL_ADD, listening, &event) != 0)
        return errno;
    m_poll = std::move(poll);
    m_listening = listening;
    m_mark = mark;
    m_accepting = true;
    m_pausedUntil.reset();
    return std::nullopt;
}

void ServerPoll::close()
{
    m_poll.reset();
    m_listening = -1;
    m_accepting = false;
    m_pausedUntil.reset();
}

void ServerPoll::setAccepting(bool on)
{
    if (on == m_accepting || !m_poll)
        return;
    epoll_event event{};
    event.events = on ? std::uint32_t(EPOLLIN) : 0u;
    event.data = m_mark;
    if (::epoll_ctl(m_poll.get(), EPOLL_CTL_MOD, m_listening, &event) == 0)
        m_accepting = on;
}

std::optional<int> ServerPoll::replaceListening(int listening, epoll_data_t mark)
{
    if (!m_poll)
        return EBADF;
    epoll_event event{};
    event.events = m_accepting ? std::uint32_t(EPOLLIN) : 0u;
    event.data = mark;
    if (::epoll_ctl(m_poll.get(), EPOLL_CTL_ADD, listening, &event) != 0)
        return errno;
    ::epoll_ctl(m_poll.get(), EPOLL_CTL_DEL, m_listening, nullptr);
    m_listening = listening;
    m_mark = mark;
    return std::nullopt;
}

void ServerPoll::pause(Clock::time_point until)
{
    // A client left in the queue keeps the listening socket readable: while
    // it is still watched, the loop would spin.
    setAccepting(false);
    m_pausedUntil = until;
}

bool ServerPoll::pauseEnded(Clock::time_point now)
{
    if (!m_pausedUntil || now < *m_pausedUntil)
        return false;
    m_pausedUntil.reset();
    return true;
}

void ServerPoll::resume()
{
    m_pausedUntil.reset();
    setAccepting(true);
}

int ServerPoll::ready(std::span<epoll_event> events)
{
    int count;
    do {
        count = ::epoll_wait(m_poll.get(), events.data(), static_cast<int>(events.size()), 0);
    } while (count < 0 && errno == EINTR);
    return count;
}

std::optional<StartError> ServingThread::start(const std::function<std::optional<StartError>()>& startServer,
                                               Turns turns)
{
    stop();
    // The wake-up descriptor is made first: once the server runs, nothing is
    // left that could fail.
    m_wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_wake)
        return StartError{errno};
    if (auto error = startServer()) {
        m_wake.reset();
        return error;
    }
    m_turns = std::move(turns);
    m_ending = false;
    m_thread = std::thread([this] { run(); });
    return std::nullopt;
}

void ServingThread::stop()
{
    if (m_thread.joinable()) {
        m_ending = true;
        wake();
        m_thread.join();
    }
    m_wake.reset();
}

void ServingThread::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake.get(), &one, sizeof one);
}

void ServingThread::run()
{
    for (;;) {
        int timeout = -1;
        if (const auto due = m_turns.nextDeadline()) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
            timeout = static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 60'000));
        }
        pollfd fds[2] = {{m_turns.descriptor(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) {
            const int code = errno;
            if (m_turns.failed)
                m_turns.failed(code);
            return;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wake.get(), &count, sizeof count);
            if (m_ending)
                return;
            if (m_turns.woken)
                m_turns.woken();
        }
        if (!m_turns.serve())
            return;
    }
}

} // namespace UnixSocket

namespace UnixSocketClient {

bool send(std::string_view bytes, std::string_view path, double timeoutSeconds, uid_t owner)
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
    if (rc != 0 || UnixSocket::peerUser(fd) != owner)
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
    : m_listener(std::move(path), limits.listenQueue), m_handler(std::move(handler)), m_limits(limits),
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
    // Clients are marked by their descriptors, and so is the listening socket.
    epoll_data_t mark{};
    mark.fd = m_listener.descriptor();
    if (const std::optional<int> code = m_poll.open(m_listener.descriptor(), mark)) {
        m_listener.close(); // takes the new socket file away again
        return StartError{*code};
    }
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
        pollfd ready{m_poll.descriptor(), POLLIN, 0};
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
    m_poll.close();
    m_listener.close();
}

std::optional<UnixSocketServer::StartError> UnixSocketServer::relisten()
{
    if (!isRunning())
        return start();
    UniqueFD previous;
    if (auto error = m_listener.reopen(previous))
        return error;
    // Clients are marked by their descriptors, and so is the listening socket.
    epoll_data_t mark{};
    mark.fd = m_listener.descriptor();
    if (const std::optional<int> code = m_poll.replaceListening(m_listener.descriptor(), mark)) {
        stop();
        return StartError{*code};
    }
    // Senders that connected before the file went are queued on the socket
    // listened on until now, and were told their bytes went through: each is
    // taken in before that socket closes, past the limit on clients if need be.
    const Clock::time_point now = m_now();
    for (;;) {
        const int fd = ::accept4(previous.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        UniqueFD owned(fd);
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        if (::epoll_ctl(m_poll.descriptor(), EPOLL_CTL_ADD, fd, &event) != 0) {
            Client client{std::move(owned), {}, now, now};
            readLast(client);
            if (!client.bytes.empty())
                m_handler(std::move(client.bytes));
            continue;
        }
        m_clients.emplace(fd, Client{std::move(owned), {}, now, now});
    }
    return std::nullopt;
}

void UnixSocketServer::serve()
{
    if (!isRunning())
        return;
    Clock::time_point now = m_now();
    if (m_poll.pauseEnded(now))
        m_poll.setAccepting(m_clients.size() < m_limits.maxClients);

    epoll_event events[64];
    const int count = m_poll.ready(events);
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

    // A client at its limit has its say first: what it sent before it ends,
    // its sender was told went through.
    UnixSocket::finishDue(
        m_clients, m_now(), [this](const Client& client) { return dueOf(client); },
        [this](int fd) {
            readLast(m_clients.at(fd));
            finish(fd);
        });
}

void UnixSocketServer::acceptPending(Clock::time_point now)
{
    while (m_clients.size() < m_limits.maxClients) {
        const int fd = ::accept4(m_listener.descriptor(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors: the pending client stays queued.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                m_poll.pause(now + m_limits.backoff);
            return;
        }
        UniqueFD owned(fd);
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        if (::epoll_ctl(m_poll.descriptor(), EPOLL_CTL_ADD, fd, &event) != 0)
            continue; // closed unread: nothing else can be done with it
        m_clients.emplace(fd, Client{std::move(owned), {}, now, now});
    }
    m_poll.setAccepting(false); // full: the next finished client opens the door again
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
    m_poll.resume();
    if (bytes.empty())
        return;
    const Clock::time_point before = m_now();
    m_handler(std::move(bytes));
    // A handler may wait for room; meanwhile no client was read, so the wait
    // is not counted against their limits.
    const Clock::duration waited = m_now() - before;
    if (waited > Clock::duration::zero()) {
        for (auto& [descriptor, client] : m_clients) {
            client.opened += waited;
            client.lastActive += waited;
        }
    }
}

std::optional<UnixSocketServer::Clock::time_point> UnixSocketServer::nextDeadline() const
{
    return m_poll.nextDeadline(m_clients, [this](const Client& client) { return dueOf(client); });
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

UnixSocket::ServingThread::Turns ThreadedUnixSocketServer::turns()
{
    UnixSocket::ServingThread::Turns turns;
    turns.descriptor = [this] { return m_server.descriptor(); };
    turns.nextDeadline = [this] { return m_server.nextDeadline(); };
    turns.serve = [this] {
        m_server.serve();
        m_clientCount = m_server.clientCount();
        return true;
    };
    return turns;
}

std::optional<UnixSocketServer::StartError> ThreadedUnixSocketServer::start()
{
    stop();
    auto error = m_thread.start([this] { return m_server.start(); }, turns());
    m_running = !error;
    return error;
}

std::optional<UnixSocketServer::StartError> ThreadedUnixSocketServer::listenAgain()
{
    // The thread ends after its turn; the server is then this thread's alone.
    m_thread.stop();
    if (!m_server.isRunning())
        return start();
    std::optional<UnixSocketServer::StartError> error = m_server.relisten();
    // A failure leaves the server on the socket it had, still serving its
    // clients, unless it stopped it.
    if (!m_server.isRunning()) {
        m_running = false;
        m_clientCount = 0;
        return error;
    }
    if (auto failed = m_thread.start([] { return std::optional<UnixSocketServer::StartError>(); }, turns())) {
        m_server.stop();
        m_running = false;
        m_clientCount = 0;
        return failed;
    }
    return error;
}

void ThreadedUnixSocketServer::stop()
{
    m_thread.stop();
    m_server.stop();
    m_running = false;
    m_clientCount = 0;
}

} // namespace corvel
