#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

} // namespace UnixSocket

// One-shot sender: connect, write everything, close. Never reads a reply.
namespace UnixSocketClient {

// True when every byte was written. A timeout that is not a positive finite
// number of seconds is refused (the socket layer would read 0 as "no limit").
bool send(std::string_view bytes, std::string_view path, double timeoutSeconds);

} // namespace UnixSocketClient

// Receives hook connections on a Unix-domain stream socket. Each client's bytes
// (up to about a megabyte) are handed to `handler` once the client closes, on
// one of a few worker threads: the handler may run concurrently and must hop to
// its owner's thread itself.
class UnixSocketServer {
public:
    using Handler = std::function<void(std::string bytes)>;

    struct StartError {
        // errno of the failed call; ENAMETOOLONG for a path that does not fit,
        // EPERM for a folder that is another user's or shared with other users.
        int code = 0;
        friend bool operator==(const StartError&, const StartError&) = default;
    };

    // A client's bytes are cut near this size, at the last complete line.
    static constexpr std::size_t maxBytes = 1'000'000;
    static constexpr std::size_t readChunk = 16'384;
    static constexpr int readTimeoutMs = 1000;
    static constexpr int backlog = 16;
    static constexpr int workerCount = 4;

    UnixSocketServer(std::string path, Handler handler);
    ~UnixSocketServer();

    UnixSocketServer(const UnixSocketServer&) = delete;
    UnixSocketServer& operator=(const UnixSocketServer&) = delete;

    // Starts serving; a running server is stopped first. Missing folders are
    // created 0700 and the socket is 0600. The app's own runtime folder
    // (CorvelPaths::runtimeDirectory()) is tightened to 0700 when found looser,
    // and refused (EPERM) when it is another user's or shared; any other folder
    // is left as found. Never deletes a file at the path that is not a socket.
    std::optional<StartError> start();

    // Ends serving, waits for the worker threads and removes the socket file.
    void stop();

    bool isRunning() const { return m_listenFD >= 0; }
    const std::string& path() const { return m_path; }

private:
    void acceptLoop();
    void workerLoop();
    void serve(int fd);
    void unlinkSocketFile() const;

    const std::string m_path;
    const Handler m_handler;
    int m_listenFD = -1;
    int m_wakeFD = -1;
    std::thread m_acceptThread;
    std::vector<std::thread> m_workers;

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<int> m_pending;
    bool m_stopping = false;
};

} // namespace corvel
