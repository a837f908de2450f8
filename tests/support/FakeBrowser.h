#pragma once

#include <CorvelCore/NativeMessaging.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvel::test {

// A process that stands in for a browser: a copy of the shell named as the
// browser's executable is ("chromium"), which starts the native messaging
// host as its child, as a browser does, so the host finds its browser in
// /proc/<ppid>/exe. The test writes and reads the host's frames through pipes.
class FakeBrowser {
public:
    // `folder` holds the copy; `environment` entries are added to the test's.
    FakeBrowser(const std::filesystem::path& folder, const std::string& name, const std::string& host,
                const std::map<std::string, std::string>& environment = {})
    {
        const std::filesystem::path shell = folder / name;
        std::filesystem::copy_file("/bin/dash", shell, std::filesystem::copy_options::overwrite_existing);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (!environment.count(entry.substr(0, entry.find('='))))
                env.push_back(entry);
        }
        for (const auto& [key, value] : environment)
            env.push_back(key + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        // "; exit" keeps the shell from replacing itself with the host.
        std::string program = shell.string(), dashC = "-c", script = "\"$0\"; exit $?", hostPath = host;
        char* argv[] = {program.data(), dashC.data(), script.data(), hostPath.data(), nullptr};
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~FakeBrowser()
    {
        closeInput();
        if (m_out >= 0)
            ::close(m_out);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    bool started() const { return m_pid > 0; }
    // The browser's process (the host is its child); -1 once it has ended.
    pid_t pid() const { return m_pid; }

    bool writeBytes(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_in, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }
    bool write(const nlohmann::json& message) { return writeBytes(*NativeMessaging::frame(message)); }

    // The next frame the host writes, waiting at most `limit`.
    std::optional<nlohmann::json> read(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const NativeMessaging::Read got = m_reader.next();
            if (got.kind == NativeMessaging::Read::Kind::message)
                return got.message;
            if (got.kind == NativeMessaging::Read::Kind::failed)
                return std::nullopt;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd fd{m_out, POLLIN, 0};
            if (::poll(&fd, 1, int(left.count())) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            m_reader.feed(std::string_view(buffer, std::size_t(n)));
        }
    }

    // The browser closes its end of the host's input, as when it quits.
    void closeInput()
    {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
    }

    // The exit status of the shell (the host's), waiting at most `limit`; -1 when still running.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (m_pid > 0) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            ::usleep(2000);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    NativeMessaging::Reader m_reader{NativeMessaging::Reader::Format::frames};
};

} // namespace corvel::test
