/*
 * Bytes from the socket server's serving thread go through two bounded queues to the thread this
 * object lives on. take() queues each client's bytes. The reader thread decodes them into agent
 * events and queues those in post(). deliverTurn() hands the events to the Events callback, at
 * most eventsPerTurn per event-loop turn. When either queue is full the thread feeding it blocks,
 * so a flood ends up waiting in the listen queue rather than in memory. start() and stop() share
 * m_ending, which wakes and ends every waiter.
 */
#include "Modules/Agents/HookReceiver.h"

#include <CorvelCore/HookEnvelope.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/stat.h>

// The keeper works through m_server by three callbacks: whether it still holds the path, a fresh
// listen giving its error code or nothing, and the message for a code, worded by describe.
// m_server calls take on its serving thread.
HookReceiver::HookReceiver(std::string path, Events events, corvel::UnixSocketLimits limits, QObject* parent)
    : QObject(parent), m_events(std::move(events)),
      m_keeper(path,
               SocketKeeper::Server{[this] { return m_server.holdsPath(); },
                                    [this]() -> std::optional<int> {
                                        if (const auto error = m_server.listenAgain())
                                            return error->code;
                                        return std::nullopt;
                                    },
                                    [this](int code) {
                                        return QStringLiteral("Coding-agent events are not received: %1")
                                            .arg(describe({code}, m_server.path()));
                                    }}),
      m_server(
          std::move(path), [this](std::string bytes) { take(std::move(bytes)); }, limits)
{}

HookReceiver::~HookReceiver()
{
    // stop() joins the reader thread, since destroying a joinable std::thread terminates the
    // program.
    stop();
}

corvel::UnixSocketLimits HookReceiver::standardLimits()
{
    corvel::UnixSocketLimits limits;
    // Senders that take() holds back queue as pending connections, so a deeper listen queue lets
    // more of them wait instead of being refused.
    limits.listenQueue = 256;
    return limits;
}

std::optional<corvel::UnixSocketServer::StartError> HookReceiver::start()
{
    // Joins any earlier reader first, because assigning to a joinable m_reader would terminate the
    // program.
    stop();
    {
        // Both locks are held so no waiter on either queue sees m_ending change halfway.
        std::scoped_lock lock(m_bytesMutex, m_eventsMutex);
        m_ending = false;
    }
    // The reader runs before the keeper starts listening, so the first bytes taken already have a
    // consumer.
    m_reader = std::thread([this] { readLoop(); });
    if (const std::optional<int> code = m_keeper.start())
        return corvel::UnixSocketServer::StartError{*code};
    return std::nullopt;
}

void HookReceiver::stop()
{
    // Whatever waits is dropped first, and the threads that wait for room are
    // let go, so the serving thread ends at once and its last sweep of the
    // socket is thrown away as it is read.
    {
        std::scoped_lock lock(m_bytesMutex, m_eventsMutex);
        // Set under both locks before notifying, so every wait predicate sees it and returns.
        m_ending = true;
        m_bytes.clear();
        m_bytesWaiting = 0;
        m_waiting.clear();
    }
    m_bytesReady.notify_all();
    m_bytesTaken.notify_all();
    m_eventsTaken.notify_all();
    m_keeper.stop();
    // The server is stopped before the join; its last bytes reach take(), which now drops them at
    // once.
    m_server.stop();
    if (m_reader.joinable())
        m_reader.join();
}

std::size_t HookReceiver::eventsWaiting() const
{
    std::lock_guard lock(m_eventsMutex);
    // Events decoded but not yet handed on by deliverTurn.
    return m_waiting.size();
}

void HookReceiver::take(std::string bytes)
{
    {
        std::unique_lock lock(m_bytesMutex);
        // Senders faster than the decoding wait in the listen queue rather
        // than in memory.
        m_bytesTaken.wait(lock, [this] {
            // Waits until both the byte total and the count of queued clients are under their
            // limits, or the receiver is ending.
            return (m_bytesWaiting < maxBytesWaiting && m_bytes.size() < maxSendersWaiting) || m_ending;
        });
        if (m_ending)
            return;
        m_bytesWaiting += bytes.size();
        m_bytes.push_back(std::move(bytes));
    }
    m_bytesReady.notify_one();
}

void HookReceiver::readLoop()
{
    for (;;) {
        std::string bytes;
        {
            std::unique_lock lock(m_bytesMutex);
            m_bytesReady.wait(lock, [this] { return m_ending || !m_bytes.empty(); });
            if (m_ending)
                return;
            bytes = std::move(m_bytes.front());
            m_bytes.pop_front();
            m_bytesWaiting -= bytes.size();
        }
        // Frees room for a take() that may be blocked on the limits.
        m_bytesTaken.notify_one();
        // Decoding and posting happen outside m_bytesMutex, so take() can keep queueing meanwhile.
        post(read(bytes));
    }
}

std::vector<corvel::AgentEvent> HookReceiver::read(const std::string& bytes) const
{
    std::vector<corvel::AgentEvent> events;
    for (const corvel::HookEnvelope::Message& message : corvel::HookEnvelope::decode(bytes)) {
        // Messages the reducer cannot read into an event are dropped.
        if (auto event = corvel::AgentReducer::read(message.source, message.payload, message.origin))
            events.push_back(std::move(*event));
    }
    return events;
}

void HookReceiver::post(std::vector<corvel::AgentEvent> events)
{
    auto next = events.begin();
    while (next != events.end()) {
        std::unique_lock lock(m_eventsMutex);
        // One client's bytes may hold thousands of short lines: they go in as
        // room is made, and meanwhile the bytes behind them wait, and so in
        // turn do the senders.
        m_eventsTaken.wait(lock, [this] { return m_waiting.size() < maxEventsWaiting || m_ending; });
        if (m_ending)
            return;
        // Only the free room is moved in. For instance, with a limit of 1000 and 990 waiting, 10
        // of a 50-event batch go in and the loop waits for the other 40.
        const auto room = static_cast<std::ptrdiff_t>(maxEventsWaiting - m_waiting.size());
        const auto end = next + std::min(room, events.end() - next);
        m_waiting.insert(m_waiting.end(), std::make_move_iterator(next), std::make_move_iterator(end));
        next = end;
        // m_turnQueued keeps at most one deliverTurn queued at a time.
        if (!m_turnQueued) {
            m_turnQueued = true;
            QMetaObject::invokeMethod(this, &HookReceiver::deliverTurn, Qt::QueuedConnection);
        }
    }
}

void HookReceiver::deliverTurn()
{
    std::vector<corvel::AgentEvent> batch;
    bool more = false;
    {
        std::lock_guard lock(m_eventsMutex);
        const std::size_t count = std::min(eventsPerTurn, m_waiting.size());
        batch.assign(std::make_move_iterator(m_waiting.begin()),
                     std::make_move_iterator(m_waiting.begin() + static_cast<std::ptrdiff_t>(count)));
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(count));
        // This is cleared under the lock, so a post() racing with this turn queues a new turn
        // itself.
        more = !m_waiting.empty();
        // While more wait, the turn that hands them on is queued below.
        m_turnQueued = more;
    }
    m_eventsTaken.notify_one();
    // The callback runs outside m_eventsMutex, so it may call eventsWaiting() without deadlocking.
    if (!batch.empty() && m_events)
        m_events(batch);
    // More wait: the next turn takes them, so a flood never holds the loop.
    if (more)
        QMetaObject::invokeMethod(this, &HookReceiver::deliverTurn, Qt::QueuedConnection);
}

QString HookReceiver::describe(const corvel::UnixSocketServer::StartError& error, const std::string& path)
{
    const QString where = QString::fromStdString(path);
    switch (error.code) {
    case EADDRINUSE: {
        struct stat found {};
        // lstat does not follow links, so a symlink or regular file at the path is reported as a
        // file, and only a real socket means another copy.
        if (::lstat(path.c_str(), &found) == 0 && !S_ISSOCK(found.st_mode))
            return QStringLiteral("%1 is a file, not a socket; it was left alone").arg(where);
        return QStringLiteral("another copy of the app already receives them at %1").arg(where);
    }
    case ENOENT:
        return QStringLiteral("the runtime folder ($XDG_RUNTIME_DIR) of %1 does not exist").arg(where);
    case EAGAIN:
        return QStringLiteral("the socket file %1 was taken away as soon as it was made").arg(where);
    case ENAMETOOLONG:
        return QStringLiteral("the socket path %1 is too long").arg(where);
    case EPERM:
        return QStringLiteral("the folder of %1 is another user's or shared").arg(where);
    case EEXIST:
        return QStringLiteral("the folder of %1 cannot be made: what stands in its place cannot be moved aside, "
                              "every name beside it for that being taken")
            .arg(where);
    default:
        // Other codes fall back to the system's message for errno.
        return QStringLiteral("%1: %2").arg(where, QString::fromLocal8Bit(std::strerror(error.code)));
    }
}
