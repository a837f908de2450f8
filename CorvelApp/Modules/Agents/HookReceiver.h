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
// threads sleep without a timeout. Every stage is bounded, so a flood waits
// in its senders rather than in memory: past maxEventsWaiting read events
// the reading thread waits, past maxBytesWaiting undecoded bytes (or
// maxSendersWaiting senders' bytes) the serving thread waits, senders queue
// in the short listen queue of standardLimits(), and past it they wait in
// their connect (the hook tool's own send limit keeps an agent from waiting
// long). The socket is kept at its path while the receiver runs
// (SocketKeeper): removed or replaced, or not made at start, it is listened
// on again.
class HookReceiver : public QObject {
    Q_OBJECT
public:
    using Events = std::function<void(const std::vector<corvel::AgentEvent>&)>;

    // Events handed to the GUI thread in one turn; the rest follow in the next ones.
    static constexpr std::size_t eventsPerTurn = 256;
    // Events read and not handed on yet, at most (a few turns' worth).
    static constexpr std::size_t maxEventsWaiting = 16 * eventsPerTurn;
    // Bytes read and not decoded yet, at most (a few of the longest hook
    // lines), and from at most this many senders.
    static constexpr std::size_t maxBytesWaiting = 16 * corvel::HookEnvelope::maxLineBytes;
    static constexpr std::size_t maxSendersWaiting = 16;
    // The core's limits with a listen queue that holds several times the hook
    // tools that start together, and not the system's thousands of senders,
    // each of whom may bring a megabyte.
    static corvel::UnixSocketLimits standardLimits();

    // `events` is called on the thread the receiver lives on.
    HookReceiver(std::string path, Events events, corvel::UnixSocketLimits limits = standardLimits(),
                 QObject* parent = nullptr);
    ~HookReceiver() override;

    // Listens; the reason it cannot (it tries again meanwhile, and takes the
    // hook tools' events once it can).
    std::optional<corvel::UnixSocketServer::StartError> start();
    // Stops listening and drops whatever waits, read or not, without handing
    // it on: at quit the app ends at once, however much a flood left behind.
    void stop();

    bool isRunning() const { return m_server.isRunning(); }
    const std::string& path() const { return m_server.path(); }
    // Clients open on the receiving thread (a snapshot).
    std::size_t openClients() const { return m_server.clientCount(); }
    // Events read and waiting for the GUI thread (a snapshot).
    std::size_t eventsWaiting() const;

    // The sentence that says why the receiver did not start.
    static QString describe(const corvel::UnixSocketServer::StartError& error, const std::string& path);

private:
    // On the serving thread (and on this one while stopping): queues a client's bytes.
    void take(std::string bytes);
    // The reading thread: decodes queued bytes into events until told to end.
    void readLoop();
    std::vector<corvel::AgentEvent> read(const std::string& bytes) const;
    // On the reading thread: queues the events as room is made for them.
    void post(std::vector<corvel::AgentEvent> events);
    // On this thread: hands on a turn's share of the waiting events, and queues the next while more wait.
    void deliverTurn();

    const Events m_events;

    std::mutex m_bytesMutex;
    std::condition_variable m_bytesReady;
    std::condition_variable m_bytesTaken;
    std::deque<std::string> m_bytes;  // guarded by m_bytesMutex
    std::size_t m_bytesWaiting = 0;   // guarded by m_bytesMutex
    std::thread m_reader;

    mutable std::mutex m_eventsMutex;
    std::condition_variable m_eventsTaken;
    std::deque<corvel::AgentEvent> m_waiting; // guarded by m_eventsMutex
    bool m_turnQueued = false;                // guarded by m_eventsMutex

    // Set while stopped: nothing more is queued, and nobody waits for room.
    // Written holding both mutexes, so either one guards a read.
    bool m_ending = true;

    SocketKeeper m_keeper;
    // Last, so its thread has ended before the queues it fills go away.
    corvel::ThreadedUnixSocketServer m_server;
};
