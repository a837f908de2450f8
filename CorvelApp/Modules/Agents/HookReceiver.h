#pragma once

#include "Platform/SocketKeeper.h"

#include <CorvelCore/AgentReducer.h>
#include <CorvelCore/HookEnvelope.h>
#include <CorvelCore/UnixSocket.h>

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The app's end of the hook socket, on two threads of its own: one serves the
// clients (reading bytes only, so no sender waits on decoding and a slow
// line never meets the connection limits), the other decodes each line and
// reads it into an event (a hook line may be a megabyte of JSON). The GUI
// thread only gets the short events, in the order their senders finished,
// at most eventsPerTurn per turn of its event loop. With nothing to do, both
// threads sleep without a timeout. Bytes waiting to be decoded are bounded:
// past maxBytesWaiting the serving thread waits, and senders wait in the
// listen queue. The socket is kept at its path while the receiver runs
// (SocketKeeper): removed or replaced, or not made at start, it is listened
// on again.
class HookReceiver : public QObject {
    Q_OBJECT
public:
    using Events = std::function<void(const std::vector<corvel::AgentEvent>&)>;

    // Events handed to the GUI thread in one turn; the rest follow in the next ones.
    static constexpr std::size_t eventsPerTurn = 256;
    // Bytes read and not decoded yet, at most (a few of the longest hook lines).
    static constexpr std::size_t maxBytesWaiting = 16 * corvel::HookEnvelope::maxLineBytes;

    // `events` is called on the thread the receiver lives on.
    HookReceiver(std::string path, Events events, corvel::UnixSocketLimits limits = {},
                 QObject* parent = nullptr);
    ~HookReceiver() override;

    // Listens; the reason it cannot (it tries again meanwhile, and takes the
    // hook tools' events once it can).
    std::optional<corvel::UnixSocketServer::StartError> start();
    // Serves what senders already handed over and hands on every event still
    // waiting, before it returns.
    void stop();

    bool isRunning() const { return m_server.isRunning(); }
    const std::string& path() const { return m_server.path(); }
    // Clients open on the receiving thread (a snapshot).
    std::size_t openClients() const { return m_server.clientCount(); }

    // The sentence that says why the receiver did not start.
    static QString describe(const corvel::UnixSocketServer::StartError& error, const std::string& path);

private:
    // On the serving thread (and on this one while stopping): queues a client's bytes.
    void take(std::string bytes);
    // The reading thread: decodes queued bytes into events until told to end.
    void readLoop();
    std::vector<corvel::AgentEvent> read(const std::string& bytes) const;
    void post(std::vector<corvel::AgentEvent> events);
    // On this thread: hands on at most `limit` waiting events; true when more wait.
    bool deliver(std::size_t limit);
    void deliverTurn();
    void stopReading();

    const Events m_events;

    std::mutex m_bytesMutex;
    std::condition_variable m_bytesReady;
    std::condition_variable m_bytesTaken;
    std::deque<std::string> m_bytes;  // guarded by m_bytesMutex
    std::size_t m_bytesWaiting = 0;   // guarded by m_bytesMutex
    bool m_endReading = false;        // guarded by m_bytesMutex
    std::thread m_reader;

    std::mutex m_eventsMutex;
    std::deque<corvel::AgentEvent> m_waiting; // guarded by m_eventsMutex
    bool m_turnQueued = false;                // guarded by m_eventsMutex

    SocketKeeper m_keeper;
    // Last, so its thread has ended before the queues it fills go away.
    corvel::ThreadedUnixSocketServer m_server;
};
