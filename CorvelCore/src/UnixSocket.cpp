#include "CorvelCore/UnixSocket.h"

#include "CorvelCore/CorvelPaths.h"
#include "CorvelCore/PrivateFiles.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel {

namespace {

void closeFD(int fd)
{
    if (fd >= 0)
        ::close(fd); // Linux always releases the descriptor, even on EINTR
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

namespace UnixSocketClient {

bool send(std::string_view bytes, std::string_view path, double timeoutSeconds)
{
    if (!std::isfinite(timeoutSeconds) || timeoutSeconds <= 0)
        return false;
    const auto address = UnixSocket::address(path);
    if (!address)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;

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
    if (rc != 0) {
        closeFD(fd);
        return false;
    }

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
    closeFD(fd);
    return sent == bytes.size();
}

} // namespace UnixSocketClient

UnixSocketServer::UnixSocketServer(std::string path, Handler handler)
    : m_path(std::move(path)), m_handler(std::move(handler))
{
}

UnixSocketServer::~UnixSocketServer() { stop(); }

void UnixSocketServer::unlinkSocketFile() const
{
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(m_path.c_str());
}

std::optional<UnixSocketServer::StartError> UnixSocketServer::start()
{
    if (isRunning())
        stop();

    const auto address = UnixSocket::address(m_path);
    if (!address)
        return StartError{ENAMETOOLONG};
    // The folder guards the socket: in a folder others may write to, anyone
    // could put their own socket in its place. A folder the user named through
    // CORVEL_SOCKET is theirs to set up (it may be /run) and is only created.
    const std::string folder = parentOf(m_path);
    const bool ownFolder = std::filesystem::path(folder) == CorvelPaths::runtimeDirectory();
    if (const std::error_code error =
            ownFolder ? PrivateFiles::makeFolder(folder) : PrivateFiles::createMissing(folder))
        return StartError{errnoOf(error)};
    // A socket left by an earlier run is removed; anything else stays and bind reports it.
    unlinkSocketFile();

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return StartError{errno};
    // On Linux the file that bind creates takes the socket's own mode, so the
    // socket is private from its first moment, with no process-wide umask change.
    ::fchmod(fd, 0600);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0 ||
        ::listen(fd, backlog) != 0) {
        const int err = errno;
        closeFD(fd);
        return StartError{err};
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        const int err = errno;
        closeFD(fd);
        unlinkSocketFile();
        return StartError{err};
    }

    m_listenFD = fd;
    m_wakeFD = wake;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    for (int i = 0; i < workerCount; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return std::nullopt;
}

void UnixSocketServer::stop()
{
    if (!isRunning()) {
        unlinkSocketFile();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFD, &one, sizeof one);
    m_ready.notify_all();

    m_acceptThread.join();
    for (auto& worker : m_workers)
        worker.join();
    m_workers.clear();

    for (int fd : m_pending)
        closeFD(fd);
    m_pending.clear();
    closeFD(m_listenFD);
    closeFD(m_wakeFD);
    m_listenFD = -1;
    m_wakeFD = -1;
    unlinkSocketFile();
}

void UnixSocketServer::acceptLoop()
{
    pollfd fds[2] = {{m_listenFD, POLLIN, 0}, {m_wakeFD, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[1].revents & POLLIN))
            return;
        // The listening socket is non-blocking, so one wake-up drains every pending client.
        for (;;) {
            const int client = ::accept4(m_listenFD, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                break;
            }
            std::lock_guard lock(m_mutex);
            m_pending.push_back(client);
            m_ready.notify_one();
        }
    }
}

void UnixSocketServer::workerLoop()
{
    for (;;) {
        int fd;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
            if (m_stopping)
                return;
            fd = m_pending.front();
            m_pending.pop_front();
        }
        serve(fd);
    }
}

void UnixSocketServer::serve(int fd)
{
    std::string data;
    char buffer[readChunk];
    bool capped = false;
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeFD, POLLIN, 0}};
    for (;;) {
        if (data.size() >= maxBytes) {
            capped = true;
            break;
        }
        // Each read waits at most a second for data; stop() interrupts the wait.
        const int ready = ::poll(fds, 2, readTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        if (fds[1].revents & POLLIN) {
            closeFD(fd);
            return;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    closeFD(fd);

    if (capped) {
        // A line cut by the cap is dropped whole, never handed on half-read.
        const std::size_t lastFeed = data.rfind('\n');
        data.resize(lastFeed == std::string::npos ? 0 : lastFeed + 1);
    }
    if (!data.empty())
        m_handler(std::move(data));
}

} // namespace corvel
