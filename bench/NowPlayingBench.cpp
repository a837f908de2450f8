// The now-playing library over a long stream: RSS and CPU time per cycle,
// 10,000 cycles without the 1-second pause, against the players of the
// session bus in DBUS_SESSION_BUS_ADDRESS (start mpv with its MPRIS plugin
// there first, or the cycles read an empty bus).
// Usage: bench_nowplaying [cycles]
extern "C" {
#include "np_bus.h"
}

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace {

long rssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    const long cycles = argc > 1 ? std::atol(argv[1]) : 10000;
    DBusConnection* c = np_bus_open();
    if (!c) {
        std::fprintf(stderr, "no session bus in DBUS_SESSION_BUS_ADDRESS\n");
        return 1;
    }
    FILE* sink = std::fopen("/dev/null", "w");
    np_stream(c, sink, 0, 100); // warm up
    const long before = rssKiB();
    const double cpu0 = cpuSeconds();
    const long step = cycles / 10 > 0 ? cycles / 10 : 1;
    for (long done = 0; done < cycles; done += step) {
        np_stream(c, sink, 0, step);
        std::printf("cycles %6ld  rss %ld KiB\n", done + step, rssKiB());
    }
    const double cpu = cpuSeconds() - cpu0;
    std::printf("rss before %ld KiB, after %ld KiB; CPU per cycle %.1f us\n", before, rssKiB(), cpu / cycles * 1e6);
    std::fclose(sink);
    np_bus_close(c);
    return 0;
}
