#include "HostRelay.h"

#include <CorvelCore/Json.h>
#include <CorvelCore/UniqueFD.h>
#include <CorvelCore/UnixSocket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <variant>

namespace corvel::HostRelay {

namespace {

using NativeMessaging::Read;
using NativeMessaging::Reader;

// A connection to the app, or the errno of the failure. A full listen queue
// is waited on for at most `limit` (EAGAIN after it).
std::variant<UniqueFD, int> connectTo(const std::filesystem::path& path, std::chrono::milliseconds limit)
{
    const auto address = UnixSocket::address(path.string());
    if (!address)
        return ENAMETOOLONG;
    UniqueFD fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return errno;
    // A Unix socket's connect waits for room in the queue as long as a send
    // may block: without a limit, for ever.
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    if (tv.tv_sec == 0 && tv.tv_usec == 0)
        tv.tv_usec = 1; // zero would mean no limit
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int rc;
    do {
        rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return errno;
    // The tabs the browser reports go to this user's app only, never to
    // whoever listens at the path now.
    if (UnixSocket::peerUser(fd.get()) != ::geteuid())
        return EACCES;
    // Later writes to the app wait as long as they need: the app reads them.
    tv = {};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return fd;
}

// Writes every byte; false when the other end is gone.
bool writeAll(int fd, std::string_view bytes, bool socket)
{
    while (!bytes.empty()) {
        const ssize_t n = socket ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                 : ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// One read; the bytes, or nothing at the end or on an error.
std::optional<std::string> readSome(int fd)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

nlohmann::json hello(const std::filesystem::path& executable)
{
    const std::optional<std::string> browser = NativeMessaging::browserOf(executable);
    return {{"type", "hello"},
            {"browser", browser ? nlohmann::json(*browser) : nlohmann::json(nullptr)},
            {"exe", executable.string()}};
}

int run(const Setup& setup)
{
    using Clock = std::chrono::steady_clock;
    Reader fromBrowser(Reader::Format::frames);
    std::optional<Reader> fromApp;
    UniqueFD app;
    std::optional<std::string> lastTab; // the browser's last tab report, as a line
    Clock::time_point lastSent;         // when the app was last sent a line
    Clock::time_point connected;        // when the connection open now, or last, was made
    std::chrono::milliseconds nextPause = setup.closedPause;
    std::optional<Clock::time_point> pausedUntil; // no connecting before then
    const std::string keepAlive = *NativeMessaging::line(keepAliveLine);

    // The connection has ended, and the app ended it: connecting again at
    // once would keep an app that closes this host busy closing it.
    const auto disconnect = [&](const char* why) {
        app.reset();
        fromApp.reset();
        const Clock::time_point now = Clock::now();
        const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(now - connected);
        if (lasted >= setup.settled)
            nextPause = setup.closedPause;
        std::fprintf(stderr, "quelby-browser-host: %s after %lld ms; connecting again in %lld ms\n", why,
                     static_cast<long long>(lasted.count()), static_cast<long long>(nextPause.count()));
        pausedUntil = now + nextPause;
        nextPause = std::min(nextPause * 2, std::max(setup.closedPauseLimit, setup.closedPause));
    };
    const auto sendToApp = [&](const std::string& line) {
        if (app && !writeAll(app.get(), line, true))
            disconnect("the app closed the connection");
        lastSent = Clock::now();
    };
    // A message is passed over, with a word on standard error, when anything
    // in handling it fails: no message ends the relay.
    const auto guarded = [](const char* direction, auto&& handle) {
        try {
            handle();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "quelby-browser-host: a message %s was passed over: %s\n", direction,
                         error.what());
        }
    };

    for (;;) {
        if (pausedUntil && Clock::now() >= *pausedUntil)
            pausedUntil.reset();
        if (!app && !pausedUntil) {
            auto connection = connectTo(setup.socket, setup.connectLimit);
            if (const int* error = std::get_if<int>(&connection); error && (*error == EAGAIN || *error == ETIMEDOUT)) {
                std::fprintf(stderr,
                             "quelby-browser-host: the app's socket %s did not take the connection within %lld ms "
                             "(its queue is full); ending so that the browser starts the host again\n",
                             setup.socket.c_str(), static_cast<long long>(setup.connectLimit.count()));
                return 1;
            }
            if (auto* made = std::get_if<UniqueFD>(&connection))
                app = std::move(*made);
            if (app) {
                connected = Clock::now();
                fromApp.emplace(Reader::Format::lines);
                sendToApp(*NativeMessaging::line(setup.hello));
                if (lastTab)
                    sendToApp(*lastTab);
            }
        }
        int timeout = int(setup.retry.count());
        if (!app && pausedUntil)
            timeout = int(std::max<std::int64_t>(
                std::chrono::ceil<std::chrono::milliseconds>(*pausedUntil - Clock::now()).count(), 0));
        if (app) {
            const auto due = std::chrono::ceil<std::chrono::milliseconds>(lastSent + setup.keepAlive - Clock::now());
            if (due.count() <= 0) {
                sendToApp(keepAlive);
                continue;
            }
            timeout = int(std::min<std::int64_t>(due.count(), 3'600'000));
        }
        pollfd fds[2] = {{setup.in, POLLIN, 0}, {app ? app.get() : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            return 1;
        if (ready <= 0)
            continue;

        if (fds[0].revents) {
            const std::optional<std::string> bytes = readSome(setup.in);
            if (!bytes)
                return 0;
            fromBrowser.feed(*bytes);
            for (Read read = fromBrowser.next(); read.kind != Read::Kind::needMore;
                 read = fromBrowser.next()) {
                if (read.kind == Read::Kind::failed) {
                    std::fprintf(stderr, "quelby-browser-host: %s\n", read.error.c_str());
                    return 1;
                }
                guarded("from the browser", [&] {
                    const std::optional<std::string> line = NativeMessaging::line(read.message);
                    if (!line)
                        return;
                    // A "type" of another kind reads as none.
                    if (JsonText::string(read.message, "type") == "tab")
                        lastTab = line;
                    sendToApp(*line);
                });
            }
        }

        if (app && fds[1].revents) {
            const std::optional<std::string> bytes = readSome(app.get());
            if (!bytes) {
                disconnect("the app closed the connection");
                continue;
            }
            fromApp->feed(*bytes);
            for (Read read = fromApp->next(); read.kind != Read::Kind::needMore; read = fromApp->next()) {
                if (read.kind == Read::Kind::failed) {
                    // Not the app's words: drop this connection and connect again.
                    disconnect("the app's words could not be read");
                    break;
                }
                bool browserGone = false;
                guarded("from the app", [&] {
                    const std::optional<std::string> frame = NativeMessaging::frame(read.message);
                    browserGone = frame && !writeAll(setup.out, *frame, false);
                });
                if (browserGone)
                    return 0;
            }
        }
    }
}

} // namespace corvel::HostRelay
