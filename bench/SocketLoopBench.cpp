// What peers that connect to the app's browser socket in a loop cost the
// running app: each peer connects, greets as a browser's host, reports a tab
// and closes, over and over, for the given seconds; then the app is watched
// as long again. The app (started by this program on the current display,
// with CORVEL_DEBUG set so it prints the pointer motions it reads) is probed
// every 100 ms: the pointer is moved by XTest away from the panel and the
// time until the app prints that motion is its GUI thread's delay.
//
//   bench_socket_loop [--peers=N] [--seconds=S] -- PROGRAM [ARG...]
//
// The socket is $XDG_RUNTIME_DIR/Corvel/browser.sock. Prints one line:
// "peers=N visits/s=V rest=R MB peak=P MB late-max=L ms late-p99=Q ms
// after-max=A ms unanswered=U", where the delays are those during the loop
// and (after-max) in the seconds after it.
#include <CorvelCore/UnixSocket.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The app as a child whose standard output is read here.
class App {
public:
    explicit App(std::vector<std::string> command)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setpgid(0, 0);
            ::dup2(out[1], 1);
            ::setenv("CORVEL_DEBUG", "1", 1);
            std::vector<char*> argv;
            for (std::string& word : command)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
    }
    ~App()
    {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGTERM);
            for (int i = 0; i < 50; ++i) {
                if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                    return;
                std::this_thread::sleep_for(100ms);
            }
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }

    // Waits for a line starting with `prefix`; false after `limit`.
    bool waitFor(const std::string& prefix, std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        for (;;) {
            for (std::size_t at; (at = m_buffer.find('\n')) != std::string::npos;) {
                const std::string line = m_buffer.substr(0, at);
                m_buffer.erase(0, at + 1);
                if (line.rfind(prefix, 0) == 0)
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            pollfd fd{m_out, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, int(left.count())) != 1)
                return false;
            char chunk[65536];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            m_buffer.append(chunk, std::size_t(n));
        }
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

std::size_t residentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::size_t(std::stoull(line.substr(6))) / 1024;
    return 0;
}

// One visit of a looping peer.
void visit(const std::string& socket)
{
    static const std::string lines = std::string(R"({"type":"hello","browser":"chromium"})") + "\n" +
                                     R"({"type":"tab","tabId":1,"windowId":1,"url":"https://loop.localhost/"})" +
                                     "\n";
    const auto address = corvel::UnixSocket::address(socket);
    corvel::UniqueFD fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || !address ||
        ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        std::this_thread::sleep_for(1ms);
        return;
    }
    [[maybe_unused]] const ssize_t sent = ::send(fd.get(), lines.data(), lines.size(), MSG_NOSIGNAL);
}

} // namespace

int main(int argc, char** argv)
{
    int peers = 1;
    int seconds = 15;
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--peers=", 0) == 0)
            peers = std::max(1, std::atoi(arg.c_str() + 8));
        else if (arg.rfind("--seconds=", 0) == 0)
            seconds = std::max(1, std::atoi(arg.c_str() + 10));
        else if (arg == "--") {
            command.assign(argv + i + 1, argv + argc);
            break;
        }
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (command.empty() || !runtime) {
        std::fprintf(stderr, "usage: bench_socket_loop [--peers=N] [--seconds=S] -- PROGRAM [ARG...] "
                             "(with DISPLAY and XDG_RUNTIME_DIR set)\n");
        return 2;
    }
    const std::string socket = std::string(runtime) + "/Corvel/browser.sock";
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const int height = xcb_setup_roots_iterator(xcb_get_setup(x)).data->height_in_pixels;

    App app(command);
    if (!app.waitFor("CORVEL ", 30s)) {
        std::fprintf(stderr, "the app did not start\n");
        return 1;
    }
    std::this_thread::sleep_for(5s); // the launch's later steps
    int step = 0;
    const auto probe = [&]() -> std::optional<double> {
        step = (step + 1) % 200;
        const int px = 200 + step;
        const int py = height - 300;
        const auto sent = Clock::now();
        xcb_test_fake_input(x, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(px), int16_t(py), 0);
        xcb_flush(x);
        const std::string line = "MOUSE (" + std::to_string(px) + ".0, " + std::to_string(height - py) + ".0)";
        if (!app.waitFor(line, 10s))
            return std::nullopt;
        return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    };
    probe();
    const std::size_t rest = residentMegabytes(app.pid());

    std::atomic<bool> looping = true;
    std::atomic<long> visits = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < peers; ++i)
        threads.emplace_back([&] {
            while (looping) {
                visit(socket);
                ++visits;
            }
        });
    std::vector<double> during, after;
    std::size_t peak = rest;
    int unanswered = 0;
    const auto watch = [&](std::vector<double>& delays) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            if (const auto delay = probe())
                delays.push_back(*delay);
            else
                ++unanswered;
            peak = std::max(peak, residentMegabytes(app.pid()));
            std::this_thread::sleep_for(100ms);
        }
    };
    watch(during);
    looping = false;
    for (std::thread& thread : threads)
        thread.join();
    const long visited = visits;
    watch(after);

    const auto maxOf = [](const std::vector<double>& values) {
        return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    };
    std::vector<double> sorted = during;
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    std::printf("peers=%d visits/s=%.0f rest=%zu MB peak=%zu MB late-max=%.0f ms late-p99=%.0f ms "
                "after-max=%.0f ms unanswered=%d\n",
                peers, double(visited) / seconds, rest, peak, maxOf(during), p99, maxOf(after), unanswered);
    xcb_disconnect(x);
    return 0;
}
