#include "HostRelay.h"

#include <CorvelCore/UniqueFD.h>
#include <CorvelCore/UnixSocket.h>

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvel::HostRelay {

namespace {

using NativeMessaging::Read;
using NativeMessaging::Reader;

UniqueFD connectTo(const std::filesystem::path& path)
{
    const auto address = UnixSocket::address(path.string());
    if (!address)
        return {};
    UniqueFD fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return {};
    int rc;
    do {
        rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? std::move(fd) : UniqueFD();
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
    Reader fromBrowser(Reader::Format::frames);
    std::optional<Reader> fromApp;
    UniqueFD app;
    std::optional<std::string> lastTab; // the browser's last tab report, as a line

    const auto disconnect = [&] {
        app.reset();
        fromApp.reset();
    };
    const auto sendToApp = [&](const std::string& line) {
        if (app && !writeAll(app.get(), line, true))
            disconnect();
    };

    for (;;) {
        if (!app) {
            app = connectTo(setup.socket);
            if (app) {
                fromApp.emplace(Reader::Format::lines);
                sendToApp(*NativeMessaging::line(setup.hello));
                if (lastTab)
                    sendToApp(*lastTab);
            }
        }
        pollfd fds[2] = {{setup.in, POLLIN, 0}, {app ? app.get() : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, app ? -1 : int(setup.retry.count()));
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
                const std::optional<std::string> line = NativeMessaging::line(read.message);
                if (!line)
                    continue;
                if (read.message.value("type", "") == "tab")
                    lastTab = line;
                sendToApp(*line);
            }
        }

        if (app && fds[1].revents) {
            const std::optional<std::string> bytes = readSome(app.get());
            if (!bytes) {
                disconnect();
                continue;
            }
            fromApp->feed(*bytes);
            for (Read read = fromApp->next(); read.kind != Read::Kind::needMore; read = fromApp->next()) {
                if (read.kind == Read::Kind::failed) {
                    // Not the app's words: drop this connection and connect again.
                    disconnect();
                    break;
                }
                const std::optional<std::string> frame = NativeMessaging::frame(read.message);
                if (frame && !writeAll(setup.out, *frame, false))
                    return 0;
            }
        }
    }
}

} // namespace corvel::HostRelay
