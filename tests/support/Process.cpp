/*
 * Runs a program to its end through posix_spawn. Its environment is this process's own merged with
 * the caller's overrides, and its argv puts the program first. Three close-on-exec pipes carry
 * standard input, output and error, and a single poll loop writes the input and reads both outputs
 * until all three are closed. The loop then reaps the child and records its exit code and the
 * elapsed time.
 */
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvel::test {

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment, const std::string& input)
{
    // The map keeps one value per name, so later entries win; entries with no '=' are dropped.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // An override with no value removes the variable; one with a value adds it or replaces it.
    for (const auto& [name, value] : environment) {
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env)
        envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // Close-on-exec keeps the parent's ends out of the child; the dup2 copies onto 0, 1 and 2 do
    // not carry the flag.
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    // posix_spawn does not search PATH, so `program` must be a path to the file.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent closes the child's ends, so reads see end of file once the child closes its
    // outputs.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ProcessResult result;
    // A failed spawn gives exitStatus -1 with empty outputs.
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }

    // Feed standard input and drain both outputs together, so no pipe fills up.
    std::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    int inFD = in[1];
    // With no input, standard input is closed at once so a child that reads it sees end of file.
    if (input.empty()) {
        ::close(inFD);
        inFD = -1;
    }
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    while (inFD >= 0 || outOpen || errOpen) {
        // Closed streams are passed as fd -1, which poll skips.
        pollfd fds[3] = {{inFD, POLLOUT, 0}, {outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR)
            break;
        if (inFD >= 0 && fds[0].revents) {
            const ssize_t n = ::write(inFD, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // A short write keeps the rest for the next round; an error or the last byte closes
            // the pipe.
            if (n <= 0 || written == input.size()) {
                ::close(inFD);
                inFD = -1;
            }
        }
        for (int i = 1; i <= 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // A read of zero or an error marks that stream closed.
            if (n > 0) {
                (i == 1 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            } else {
                (i == 1 ? outOpen : errOpen) = false;
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Elapsed runs from just before the spawn until the child is reaped.
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // A child ended by a signal reports -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace corvel::test
