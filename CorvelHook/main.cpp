// corvel-hook <source>: reads a coding agent's hook event on standard input and
// hands it to the app over the local socket. Prints only what the agent
// expects back (and, on standard error, why damaged input was not sent) and
// always exits 0: a hook must never break the agent.
#include "HookTool.h"

#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/RunningCopy.h>
#include <CorvelCore/UnixSocket.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads standard input to its end, keeping at most `limit` bytes; the rest is
// drained so the agent's write never fails on a closed pipe.
std::string readInput(std::size_t limit)
{
    std::string input;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const std::size_t room = limit - input.size();
        input.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
    return input;
}

void writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

int main(int argc, char** argv)
{
    using namespace corvel;
    // An agent that closed its end of a pipe must not turn into a killed hook.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv, argv + argc);
    const std::string source = HookTool::source(arguments);
    const char* term = std::getenv("TERM_PROGRAM");
    const auto origin = HookTool::origin(term ? std::optional<std::string>(term) : std::nullopt);

    const std::string input = readInput(HookTool::inputLimit);
    const HookTool::Outcome outcome = HookTool::prepare(source, input, origin);
    if (outcome.line) {
        const std::string socket = CorvelPaths::socketPath();
        // Nobody at the session's socket: the running copy may have been
        // started from another environment (su, env -i, cron), and says in
        // the data folder where it listens. A socket named by CORVEL_SOCKET is the only one.
        // Either is sent the event only when this user's process listens there: the
        // event holds the agent's prompt and folder, and a notice outlives its copy.
        const char* named = std::getenv("CORVEL_SOCKET");
        if (!UnixSocketClient::send(*outcome.line, socket, HookTool::sendTimeoutSeconds) &&
            (named == nullptr || *named == '\0'))
            if (const auto elsewhere =
                    RunningCopy::hooksElsewhere(RunningCopy::read(RunningCopy::dataLockFile()), socket))
                UnixSocketClient::send(*outcome.line, *elsewhere, HookTool::sendTimeoutSeconds);
    }
    writeAll(STDOUT_FILENO, outcome.reply);
    writeAll(STDERR_FILENO, outcome.complaint);
    return 0;
}
