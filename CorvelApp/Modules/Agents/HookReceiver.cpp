#include "Modules/Agents/HookReceiver.h"

#include <CorvelCore/HookEnvelope.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/stat.h>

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
    stop();
}

std::optional<corvel::UnixSocketServer::StartError> HookReceiver::start()
{
    stop();
    {
        std::lock_guard lock(m_bytesMutex);
        m_endReading = false;
    }
    m_reader = std::thread([this] { readLoop(); });
    if (const std::optional<int> code = m_keeper.start())
        return corvel::UnixSocketServer::StartError{*code};
    return std::nullopt;
}

void HookReceiver::stop()
{
    // Ends the serving thread, which serves what is queued on this thread,
    // then lets the reading thread finish every line before it ends.
    m_keeper.stop();
    m_server.stop();
    stopReading();
    while (deliver(eventsPerTurn)) {
    }
}

void HookReceiver::stopReading()
{
    if (!m_reader.joinable())
        return;
    {
        std::lock_guard lock(m_bytesMutex);
        m_endReading = true;
    }
    m_bytesReady.notify_one();
    m_bytesTaken.notify_all();
    m_reader.join();
}

void HookReceiver::take(std::string bytes)
{
    {
        std::unique_lock lock(m_bytesMutex);
        // Senders faster than the decoding wait in the listen queue rather
        // than in memory.
        m_bytesTaken.wait(lock, [this] { return m_bytesWaiting < maxBytesWaiting || m_endReading; });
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
            m_bytesReady.wait(lock, [this] { return m_endReading || !m_bytes.empty(); });
            if (m_bytes.empty())
                return; // told to end, and nothing is left
            bytes = std::move(m_bytes.front());
            m_bytes.pop_front();
            m_bytesWaiting -= bytes.size();
        }
        m_bytesTaken.notify_one();
        post(read(bytes));
    }
}

std::vector<corvel::AgentEvent> HookReceiver::read(const std::string& bytes) const
{
    std::vector<corvel::AgentEvent> events;
    for (const corvel::HookEnvelope::Message& message : corvel::HookEnvelope::decode(bytes)) {
        if (auto event = corvel::AgentReducer::read(message.source, message.payload, message.origin))
            events.push_back(std::move(*event));
    }
    return events;
}

void HookReceiver::post(std::vector<corvel::AgentEvent> events)
{
    if (events.empty())
        return;
    std::lock_guard lock(m_eventsMutex);
    for (corvel::AgentEvent& event : events)
        m_waiting.push_back(std::move(event));
    if (!m_turnQueued) {
        m_turnQueued = true;
        QMetaObject::invokeMethod(this, &HookReceiver::deliverTurn, Qt::QueuedConnection);
    }
}

void HookReceiver::deliverTurn()
{
    if (!deliver(eventsPerTurn))
        return;
    // More wait: the next turn takes them, so a flood never holds the loop.
    QMetaObject::invokeMethod(this, &HookReceiver::deliverTurn, Qt::QueuedConnection);
}

bool HookReceiver::deliver(std::size_t limit)
{
    std::vector<corvel::AgentEvent> batch;
    bool more = false;
    {
        std::lock_guard lock(m_eventsMutex);
        const std::size_t count = std::min(limit, m_waiting.size());
        batch.assign(std::make_move_iterator(m_waiting.begin()),
                     std::make_move_iterator(m_waiting.begin() + static_cast<std::ptrdiff_t>(count)));
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(count));
        more = !m_waiting.empty();
        // While more wait, the turn that hands them on is already queued.
        m_turnQueued = more;
    }
    if (!batch.empty() && m_events)
        m_events(batch);
    return more;
}

QString HookReceiver::describe(const corvel::UnixSocketServer::StartError& error, const std::string& path)
{
    const QString where = QString::fromStdString(path);
    switch (error.code) {
    case EADDRINUSE: {
        struct stat found {};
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
    default:
        return QStringLiteral("%1: %2").arg(where, QString::fromLocal8Bit(std::strerror(error.code)));
    }
}
