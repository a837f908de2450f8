// The whole hook path, from process start to the line arriving at a real
// receiver, beside /bin/true started the same way: the ratio of their
// medians in each round, then the median ratio and its spread.
#include "Process.h"

#include <CorvelCore/UnixSocket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // bench_hook_path [runs per round] [rounds]
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const auto dir = std::filesystem::temp_directory_path() / ("corvel-bench-" + std::to_string(::getpid()));
    const std::string socket = (dir / "corvel.sock").string();

    std::atomic<int> received{0};
    corvel::ThreadedUnixSocketServer server(socket, [&](std::string) { received.fetch_add(1); });
    if (server.start()) {
        std::fprintf(stderr, "cannot listen on %s\n", socket.c_str());
        return 1;
    }

    const std::string event = R"({"hook_event_name":"PreToolUse","session_id":"bench","tool_name":"Bash",)"
                              R"("tool_input":{"command":"make test"},"cwd":"/home/me/project"})";
    // The two are started in turn, so a change in the machine's speed touches both alike.
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> hook, baseline;
        for (int i = 0; i < runs; ++i) {
            const int before = received.load();
            auto start = steady_clock::now();
            corvel::test::runProcess(CORVEL_HOOK_PATH, {"claude"}, {{"CORVEL_SOCKET", socket}}, event);
            while (received.load() == before)
                std::this_thread::yield();
            hook.push_back(duration<double, std::micro>(steady_clock::now() - start).count());

            start = steady_clock::now();
            corvel::test::runProcess("/bin/true", {}, {}, event);
            baseline.push_back(duration<double, std::micro>(steady_clock::now() - start).count());
        }
        ratios.push_back(median(hook) / median(baseline));
        std::printf("round %d: hook path (start to line received) median %.0f us, /bin/true started the same "
                    "way median %.0f us, ratio %.3f\n",
                    round + 1, median(hook), median(baseline), ratios.back());
    }
    server.stop();
    std::filesystem::remove_all(dir);

    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("hook path beside /bin/true over %d rounds of %d runs: median ratio %.3f (%.3f to %.3f)\n",
                rounds, runs, median(ratios), *least, *most);
    return 0;
}
