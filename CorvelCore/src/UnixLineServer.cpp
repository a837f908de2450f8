#include "CorvelCore/UnixLineServer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvel {

namespace {

// The listening socket's mark in the poll set; clients are marked by their ids, from 1.
constexpr std::uint64_t listeningMark = 0;
// Clients taken from the queue in one turn, so a flood of them cannot hold
// the loop while open clients wait to be read.
constexpr int acceptsPerTurn = 256;

// When the process whose <proc>/<pid>/stat this is started, in clock ticks
// after boot (its 22nd field); nothing when it has gone.
std::optional<std::uint64_t> startOf(const std::filesystem::path& stat)
{
    // One read of a file well under a page, as each connection is taken.
    const UniqueFD file(::open(stat.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return std::nullopt;
    char buffer[4096];
    ssize_t length;
    do {
        length = ::read(file.get(), buffer, sizeof buffer);
    } while (length < 0 && errno == EINTR);
    if (length <= 0)
        return std::nullopt;
    const std::string_view text(buffer, static_cast<std::size_t>(length));
    // The name in parentheses may hold spaces and parentheses: the fields
    // after it are counted from the last one, the third field first.
    const std::size_t at = text.rfind(')');
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = text.substr(at + 1);
    for (int field = 3;; ++field) {
        const std::size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(begin);
        const std::string_view value = rest.substr(0, rest.find(' '));
        if (field == 22) {
            std::uint64_t ticks = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ticks);
            if (error != std::errc() || end != value.data() + value.size())
                return std::nullopt;
            return ticks;
        }
        rest.remove_prefix(value.size());
    }
}

} // namespace

UnixLinePeer UnixLinePeer::of(int fd, const std::filesystem::path& host, const std::filesystem::path& proc)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
        return {};
    return ofProcess(credentials.pid, host, proc);
}

UnixLinePeer UnixLinePeer::ofProcess(std::int64_t pid, const std::filesystem::path& host,
                                     const std::filesystem::path& proc)
{
    UnixLinePeer peer;
    if (pid <= 0)
        return peer;
    peer.pid = pid;
    const std::filesystem::path folder = proc / std::to_string(pid);
    const std::optional<std::uint64_t> started = startOf(folder / "stat");
    if (!started)
        return peer; // it has gone already
    peer.started = *started;
    if (host.empty())
        return peer;
    std::error_code error;
    std::string executable = std::filesystem::read_symlink(folder / "exe", error).string();
    if (error)
        return peer; // another user's, or a process that hides it
    // A host started before its file was replaced (an upgrade) is still one.
    constexpr std::string_view replaced = " (deleted)";
    if (executable.ends_with(replaced))
        executable.resize(executable.size() - replaced.size());
    // The pid may have gone to another process between the reads: the
    // executable is this process's only while the same process holds the pid.
    peer.host = executable == host.string() && startOf(folder / "stat") == started;
    return peer;
}

UnixLineServer::Identify UnixLineServer::peersOf(const std::filesystem::path& host)
{
    std::filesystem::path canonical;
    if (!host.empty()) {
        // The kernel names a process's executable with every link resolved.
        std::error_code error;
        canonical = std::filesystem::weakly_canonical(host, error);
        if (error)
            canonical = host;
    }
    return [canonical](int fd) { return UnixLinePeer::of(fd, canonical); };
}

std::optional<UnixLineServer::ClientId> UnixLineServer::makeRoom(const std::vector<Holder>& holders,
                                                                 const UnixLinePeer& newcomer)
{
    const auto quieter = [](const Holder& a, const Holder& b) {
        return a.heard < b.heard || (a.heard == b.heard && a.id < b.id);
    };
    using Process = std::pair<std::int64_t, std::uint64_t>;
    const auto processOf = [](const UnixLinePeer& peer) { return Process{peer.pid, peer.started}; };
    // Places held by each process but the hosts', the newcomer's own counted.
    std::map<Process, std::size_t> places;
    for (const Holder& holder : holders)
        if (!holder.peer.host)
            ++places[processOf(holder.peer)];
    if (!newcomer.host)
        ++places[processOf(newcomer)];
    std::size_t most = 0;
    for (const auto& [process, count] : places)
        most = std::max(most, count);
    // Every process holds its only place: one more would come at another's cost.
    if (!newcomer.host && most <= 1)
        return std::nullopt;

    const Holder* chosen = nullptr;
    bool chosenOwn = false;
    for (const Holder& holder : holders) {
        if (holder.peer.host || places.at(processOf(holder.peer)) != most)
            continue;
        // A process that crowds the socket makes room from its own places first.
        const bool own = !newcomer.host && holder.peer.sameProcess(newcomer);
        if (!chosen || (own && !chosenOwn) || (own == chosenOwn && quieter(holder, *chosen))) {
            chosen = &holder;
            chosenOwn = own;
        }
    }
    if (!chosen && newcomer.host) {
        // Hosts hold every place.
        for (const Holder& holder : holders)
            if (!chosen || quieter(holder, *chosen))
                chosen = &holder;
    }
    if (!chosen)
        return std::nullopt;
    return chosen->id;
}

UnixLineServer::UnixLineServer(std::string path, Handler handler, Limits limits, Now now, Accept accept,
                               Identify identify)
    : m_listener(std::move(path)), m_handler(std::move(handler)), m_limits(limits),
      m_now(now ? std::move(now) : Now([] { return Clock::now(); })),
      m_accept(accept ? std::move(accept) : Accept([](int listening) {
          return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      })),
      m_identify(identify ? std::move(identify) : peersOf({}))
{}

UnixLineServer::~UnixLineServer()
{
    stop();
}

std::optional<UnixLineServer::StartError> UnixLineServer::start()
{
    if (isRunning())
        stop();
    if (auto error = m_listener.open())
        return error;
    epoll_data_t mark{};
    mark.u64 = listeningMark;
    if (const std::optional<int> code = m_poll.open(m_listener.descriptor(), mark)) {
        m_listener.close();
        return StartError{*code};
    }
    return std::nullopt;
}

void UnixLineServer::stop()
{
    if (!isRunning())
        return;
    while (!m_clients.empty())
        finish(m_clients.begin()->first);
    m_poll.close();
    m_listener.close();
}

std::optional<UnixLineServer::StartError> UnixLineServer::relisten()
{
    if (!isRunning())
        return start();
    UniqueFD previous;
    if (auto error = m_listener.reopen(previous))
        return error;
    epoll_data_t mark{};
    mark.u64 = listeningMark;
    if (const std::optional<int> code = m_poll.replaceListening(m_listener.descriptor(), mark)) {
        // Not watched, the new socket would leave its clients queued for ever.
        stop();
        return StartError{*code};
    }
    // Clients that connected before the file went are queued on the socket
    // listened on until now: they are taken in before it closes.
    for (int round = 0; round < 64 && someoneWaits(previous.get()); ++round) {
        if (acceptPending(m_now(), previous.get()))
            break; // that socket failed; the new one serves
    }
    return std::nullopt;
}

std::optional<int> UnixLineServer::serve()
{
    if (!isRunning())
        return std::nullopt;
    Clock::time_point now = m_now();
    if (m_poll.pauseEnded(now))
        m_poll.setAccepting(true);

    epoll_event events[64];
    const int count = m_poll.ready(events);
    if (count < 0) {
        const int code = errno;
        stop();
        return code;
    }
    // Each client gets a few chunks per turn, so a fast one cannot starve the rest.
    constexpr std::size_t turnBudget = 4 * readChunk;
    for (int i = 0; i < count; ++i) {
        if (events[i].data.u64 == listeningMark) {
            if (const std::optional<int> failure = acceptPending(now, m_listener.descriptor())) {
                stop();
                return failure;
            }
            continue;
        }
        // A client closed earlier in this turn is gone from the map, and its
        // descriptor may already serve a newer client: clients go by id.
        const auto descriptor = m_descriptors.find(events[i].data.u64);
        if (descriptor == m_descriptors.end())
            continue;
        const int fd = descriptor->second;
        Client& client = m_clients.at(fd);
        if ((events[i].events & EPOLLOUT) && writeClient(client)) {
            finishGone(fd);
            continue;
        }
        if ((events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) && readClient(client, turnBudget))
            finish(fd);
    }

    UnixSocket::finishDue(
        m_clients, m_now(), [this](const Client& client) { return dueOf(client); },
        [this](int fd) { finish(fd); });
    return std::nullopt;
}

std::optional<int> UnixLineServer::acceptPending(Clock::time_point now, int listening)
{
    const std::size_t newcomerPlaces = std::max<std::size_t>(m_limits.maxNewcomers, 1);
    for (int taken = 0; taken < acceptsPerTurn; ++taken) {
        // Every newcomer's place taken: the oldest makes room for one that
        // waits, as that one may be a relay whose greeting is already in its
        // socket. With nobody waiting, nobody goes.
        if (m_clients.size() - m_greeted >= newcomerPlaces) {
            if (!someoneWaits(listening))
                return std::nullopt;
            evictOneNotGreeted();
        }
        const int fd = m_accept(listening);
        if (fd < 0) {
            switch (errno) {
            case EINTR:
            case ECONNABORTED:
            case EPROTO:
                continue;
            case EAGAIN:
#if EWOULDBLOCK != EAGAIN
            case EWOULDBLOCK:
#endif
                return std::nullopt;
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM: {
                // Out of descriptors (the kernel says so before it looks at
                // the queue): refuse for now, never close the server. When a
                // client waits, one of ours that has not greeted frees a
                // descriptor for it at once; without one, the pending client
                // stays queued and the loop pauses.
                if (!someoneWaits(listening))
                    return std::nullopt;
                if (evictOneNotGreeted())
                    continue;
                m_poll.pause(now + m_limits.backoff);
                return std::nullopt;
            }
            default:
                return errno;
            }
        }
        UniqueFD owned(fd);
        // Learnt at once, while the pid the kernel gives is still the peer's.
        UnixLinePeer peer = m_identify(fd);
        const ClientId id = ++m_lastId;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = id;
        if (::epoll_ctl(m_poll.descriptor(), EPOLL_CTL_ADD, fd, &event) != 0)
            continue; // closed unread: nothing else can be done with it
        Client& client = m_clients
                             .emplace(fd, Client{id, std::move(owned),
                                                 NativeMessaging::Reader(NativeMessaging::Reader::Format::lines,
                                                                         m_limits.maxLineBytes),
                                                 {}, false, false, now, now, peer})
                             .first->second;
        m_descriptors.emplace(id, fd);
        // A relay writes its greeting as it connects: read it now, so the
        // client has greeted before anyone could take it for an idle one.
        if (readClient(client, 4 * readChunk))
            finish(fd);
    }
    return std::nullopt;
}

bool UnixLineServer::someoneWaits(int listening)
{
    pollfd queue{listening, POLLIN, 0};
    return ::poll(&queue, 1, 0) == 1;
}

bool UnixLineServer::evictOneNotGreeted()
{
    const auto oldest = std::min_element(m_clients.begin(), m_clients.end(), [](const auto& a, const auto& b) {
        if (a.second.greeted != b.second.greeted)
            return !a.second.greeted;
        if (a.second.peer.host != b.second.peer.host)
            return !a.second.peer.host; // the one waiting may not be a host
        return a.second.id < b.second.id;
    });
    if (oldest == m_clients.end() || oldest->second.greeted)
        return false;
    finish(oldest->first);
    return true;
}

std::optional<UnixLineServer::ClientId> UnixLineServer::roomFor(const Client& newcomer) const
{
    std::vector<Holder> holders;
    holders.reserve(m_greeted);
    for (const auto& [fd, client] : m_clients)
        if (client.greeted)
            holders.push_back(Holder{client.id, client.peer, client.lastActive});
    return makeRoom(holders, newcomer.peer);
}

bool UnixLineServer::readClient(Client& client, std::size_t budget)
{
    char buffer[readChunk];
    std::size_t taken = 0;
    while (taken < budget) {
        const ssize_t n = ::read(client.fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        if (n <= 0)
            return true; // end of stream, or an error that ends the client
        taken += static_cast<std::size_t>(n);
        client.lastActive = m_now();
        client.reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        for (NativeMessaging::Read read = client.reader.next(); read.kind != NativeMessaging::Read::Kind::needMore;
             read = client.reader.next()) {
            if (read.kind == NativeMessaging::Read::Kind::failed)
                return true;
            // A greeting while every place is taken: who gives way is settled
            // before the handler hears of it, so that a greeting no place is
            // made for is never spoken of.
            std::optional<ClientId> givesWay;
            if (!client.greeted && m_greeted >= m_limits.maxClients) {
                givesWay = roomFor(client);
                if (!givesWay)
                    return true;
            }
            bool keep = true;
            try {
                if (m_handler.message)
                    keep = m_handler.message(client.id, read.message, !client.greeted);
            } catch (...) {
                // The handler could not read this client's words: only this client ends.
                keep = false;
            }
            if (!keep)
                return true;
            if (!client.greeted) {
                if (givesWay)
                    if (const auto holder = m_descriptors.find(*givesWay); holder != m_descriptors.end())
                        finish(holder->second);
                client.greeted = true;
                ++m_greeted;
            }
        }
    }
    return false;
}

bool UnixLineServer::writeClient(Client& client)
{
    std::size_t sent = 0;
    bool broken = false;
    while (sent < client.unsent.size()) {
        const ssize_t n = ::send(client.fd.get(), client.unsent.data() + sent, client.unsent.size() - sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        broken = true; // the client has gone
        break;
    }
    client.unsent.erase(0, sent);
    if (broken)
        return true;
    const bool waiting = !client.unsent.empty();
    if (waiting != client.writing) {
        client.writing = waiting;
        watch(client);
    }
    return false;
}

void UnixLineServer::watch(Client& client)
{
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | (client.writing ? std::uint32_t(EPOLLOUT) : 0u);
    event.data.u64 = client.id;
    ::epoll_ctl(m_poll.descriptor(), EPOLL_CTL_MOD, client.fd.get(), &event);
}

bool UnixLineServer::send(ClientId id, std::string_view line)
{
    const auto descriptor = m_descriptors.find(id);
    if (descriptor == m_descriptors.end())
        return false;
    const int fd = descriptor->second;
    Client& client = m_clients.at(fd);
    if (client.unsent.size() + line.size() > m_limits.maxUnsentBytes) {
        finish(fd);
        return false;
    }
    client.unsent.append(line);
    if (writeClient(client)) {
        finishGone(fd);
        return false;
    }
    return true;
}

void UnixLineServer::finishGone(int fd)
{
    // A client that wrote its last lines and left: the write to it fails
    // before its lines are read, and they are read now, not dropped.
    const auto it = m_clients.find(fd);
    if (it == m_clients.end())
        return;
    const ClientId id = it->second.id;
    readClient(it->second, std::numeric_limits<std::size_t>::max());
    // The handler may have closed it meanwhile.
    if (m_descriptors.contains(id))
        finish(fd);
}

void UnixLineServer::finish(int fd)
{
    const auto it = m_clients.find(fd);
    if (it == m_clients.end())
        return;
    const ClientId id = it->second.id;
    const bool greeted = it->second.greeted;
    if (greeted)
        --m_greeted;
    m_descriptors.erase(id);
    m_clients.erase(it); // closes the descriptor, which also leaves the poll set
    // A descriptor is free again: accept at once instead of waiting out a pause.
    m_poll.resume();
    if (greeted && m_handler.closed) {
        try {
            m_handler.closed(id);
        } catch (...) {
            // Nothing more can be done for a client that has gone.
        }
    }
}

std::optional<UnixLineServer::Clock::time_point> UnixLineServer::nextDeadline() const
{
    return m_poll.nextDeadline(m_clients, [this](const Client& client) { return dueOf(client); });
}

UnixLineServer::Clock::time_point UnixLineServer::dueOf(const Client& client) const
{
    const Clock::time_point end = client.opened + m_limits.lifetimeLimit;
    if (!client.greeted)
        return std::min(client.opened + m_limits.greetingLimit, end);
    return std::min(client.lastActive + m_limits.idleLimit, end);
}

ThreadedUnixLineServer::ThreadedUnixLineServer(std::string path, UnixLineServer::Handler handler, Limits limits,
                                               Failed failed, UnixLineServer::Accept accept,
                                               UnixLineServer::Identify identify)
    : m_server(std::move(path), std::move(handler), limits, {}, std::move(accept), std::move(identify)),
      m_failed(std::move(failed))
{}

ThreadedUnixLineServer::~ThreadedUnixLineServer()
{
    stop();
}

UnixSocket::ServingThread::Turns ThreadedUnixLineServer::turns()
{
    UnixSocket::ServingThread::Turns turns;
    turns.descriptor = [this] { return m_server.descriptor(); };
    turns.nextDeadline = [this] { return m_server.nextDeadline(); };
    turns.woken = [this] {
        std::vector<std::pair<ClientId, std::string>> outbox;
        {
            std::lock_guard lock(m_outboxMutex);
            outbox.swap(m_outbox);
        }
        for (const auto& [client, line] : outbox)
            m_server.send(client, line);
    };
    turns.serve = [this] {
        if (const std::optional<int> failure = m_server.serve()) {
            ended(*failure);
            return false;
        }
        m_clientCount = m_server.clientCount();
        return true;
    };
    turns.failed = [this](int code) {
        m_server.stop();
        ended(code);
    };
    return turns;
}

std::optional<UnixLineServer::StartError> ThreadedUnixLineServer::start()
{
    stop();
    return m_thread.start(
        [this] {
            auto error = m_server.start();
            if (!error)
                m_running = true; // before the thread runs, which may set it false
            return error;
        },
        turns());
}

std::optional<UnixLineServer::StartError> ThreadedUnixLineServer::listenAgain()
{
    // The thread ends after its turn; the server is then this thread's alone.
    m_thread.stop();
    if (!m_server.isRunning())
        return start();
    std::optional<UnixLineServer::StartError> error = m_server.relisten();
    // A failure leaves the server on the socket it had, still serving its
    // clients; one that stopped it is told of as any failure is.
    const bool running = m_server.isRunning();
    m_running = running;
    if (!running) {
        m_clientCount = 0;
        return error;
    }
    if (auto failed = m_thread.start([] { return std::optional<UnixLineServer::StartError>(); }, turns())) {
        m_server.stop();
        m_running = false;
        m_clientCount = 0;
        return failed;
    }
    // Lines queued while the thread was away go out now.
    m_thread.wake();
    return error;
}

void ThreadedUnixLineServer::stop()
{
    m_thread.stop();
    m_server.stop();
    m_running = false;
    m_clientCount = 0;
    std::lock_guard lock(m_outboxMutex);
    m_outbox.clear();
}

void ThreadedUnixLineServer::ended(int code)
{
    m_running = false;
    m_clientCount = 0;
    if (m_failed)
        m_failed(code);
}

void ThreadedUnixLineServer::send(ClientId client, std::string line)
{
    if (!m_running)
        return;
    {
        std::lock_guard lock(m_outboxMutex);
        m_outbox.emplace_back(client, std::move(line));
    }
    m_thread.wake();
}

} // namespace corvel
