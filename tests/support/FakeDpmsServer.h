#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A stand-in X server that speaks just enough of the protocol for a client to
// connect, find the DPMS extension and ask DPMSInfo: for tests of DPMS where
// the test machine's X servers (Xvfb) have none. It listens on an abstract
// Unix socket under a display number of its own, on a thread of its own, so
// clients may wait for its answers on the test's thread.
class FakeDpmsServer {
public:
    // DPMS power levels as the protocol numbers them.
    enum Level : std::uint16_t { on = 0, standby = 1, suspend = 2, off = 3 };

    FakeDpmsServer();
    ~FakeDpmsServer();
    FakeDpmsServer(const FakeDpmsServer&) = delete;
    FakeDpmsServer& operator=(const FakeDpmsServer&) = delete;

    bool listening() const { return m_listener >= 0; }
    // ":N" once listening.
    const std::string& display() const { return m_display; }

    // What DPMSInfo answers from now on.
    void set(Level level, bool enabled);
    // Closes every client's connection, as a server that went away.
    void dropClients();
    // Clients that connected so far.
    int connections() const { return m_connections; }
    // DPMSInfo questions answered so far.
    int infoRequests() const { return m_infoRequests; }

private:
    struct Client {
        int fd = -1;
        bool setUp = false;
        std::uint16_t sequence = 0;
        std::vector<std::uint8_t> input;
    };

    void run();
    // Handles what `client` sent; false when it must be closed.
    bool serve(Client& client);

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::string m_display;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_drop{false};
    std::atomic<std::uint16_t> m_level{on};
    std::atomic<bool> m_enabled{true};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_infoRequests{0};
};
