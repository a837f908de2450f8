#pragma once

#include <CorvelCore/UniqueFD.h>
#include <CorvelCore/UnixSocket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvel::test {

// A listener in a process of `uid`'s (another user's when the test runs as
// root) at `path`, whose folder it makes when missing. What each connection
// brought comes back through a pipe, one connection at a time in the order
// they came, so a sender that connected and wrote nothing shows too.
class ListenerAs {
public:
    ListenerAs(uid_t uid, const std::filesystem::path& path) : m_uid(uid), m_path(path)
    {
        // Made before the fork: the child only makes system calls.
        const std::string folder = path.parent_path().string();
        const auto address = UnixSocket::address(path.string());
        int ready[2];
        int bytes[2];
        if (!address || ::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(bytes, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0)
            serve(uid, folder, *address, ready[1], bytes[1]);
        ::close(ready[1]);
        ::close(bytes[1]);
        char byte = 0;
        m_listening = m_pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        m_bytes.reset(bytes[0]);
    }
    ~ListenerAs()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ListenerAs(const ListenerAs&) = delete;
    ListenerAs& operator=(const ListenerAs&) = delete;

    bool listening() const { return m_listening; }

    // What every connection until now brought, one entry a connection: a
    // last connection of the test's own is served after all of them, and
    // marks the end.
    std::vector<std::string> connections()
    {
        const std::string mark = "--end of the test's connections--";
        EXPECT_TRUE(UnixSocketClient::send(mark, m_path.string(), 2.0, m_uid));
        std::vector<std::string> all;
        for (;;) {
            std::uint32_t size = 0;
            std::string bytes;
            if (!readAll(&size, sizeof size))
                break;
            bytes.resize(size);
            if (!readAll(bytes.data(), size))
                break;
            if (bytes == mark)
                return all;
            all.push_back(std::move(bytes));
        }
        ADD_FAILURE() << "the listener did not answer";
        return all;
    }

private:
    [[noreturn]] static void serve(uid_t uid, const std::string& folder, const UnixSocket::Address& address,
                                   int ready, int out)
    {
        if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(2);
        ::mkdir(folder.c_str(), 0700);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0 ||
            ::listen(fd, 16) != 0)
            ::_exit(3);
        [[maybe_unused]] ssize_t said = ::write(ready, "!", 1);
        static char bytes[1 << 20];
        for (;;) {
            const int client = ::accept(fd, nullptr, nullptr);
            if (client < 0)
                continue;
            std::uint32_t size = 0;
            for (ssize_t n;
                 size < sizeof bytes && (n = ::read(client, bytes + size, sizeof bytes - size)) > 0;)
                size += static_cast<std::uint32_t>(n);
            ::close(client);
            said = ::write(out, &size, sizeof size);
            said = ::write(out, bytes, size);
        }
    }

    bool readAll(void* into, std::size_t size)
    {
        auto* at = static_cast<char*>(into);
        while (size > 0) {
            pollfd ready{m_bytes.get(), POLLIN, 0};
            if (::poll(&ready, 1, 5000) <= 0)
                return false;
            const ssize_t n = ::read(m_bytes.get(), at, size);
            if (n <= 0)
                return false;
            at += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    uid_t m_uid;
    std::filesystem::path m_path;
    pid_t m_pid = -1;
    bool m_listening = false;
    UniqueFD m_bytes;
};

} // namespace corvel::test
