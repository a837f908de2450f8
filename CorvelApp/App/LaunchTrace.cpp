/*
 * Times the start-up and watches the main thread for stalls. processStart works out, once, when
 * the kernel started this process: it combines CLOCK_BOOTTIME with the start tick in
 * /proc/self/stat, and falls back to the time of its first call. mark writes the milliseconds
 * since that start to standard error, but only while the atomic flag is set. watchMainThread runs
 * a second thread that keeps posting a queued no-op to the application and marks any reply that
 * takes over 50 ms. That thread stops and is joined on aboutToQuit.
 */
#include "App/LaunchTrace.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace LaunchTrace {

namespace {

// A file that cannot be opened gives an empty string. startTimeFromProc finds no ")" in it, so
// processStart falls back to the current time.
std::string readFile(const char* path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

namespace {

// Atomic because mark reads it from the watchdog thread as well as the main thread.
std::atomic<bool> tracing{false};

} // namespace

void enable()
{
    tracing.store(true);
}

bool enabled()
{
    return tracing.load();
}

std::optional<std::chrono::system_clock::time_point> startTimeFromProc(std::string_view selfStat,
                                                                       std::chrono::nanoseconds sinceBoot,
                                                                       long ticksPerSecond,
                                                                       std::chrono::system_clock::time_point now)
{
    // The command name may hold spaces and parentheses; fields resume after the last ")".
    const std::size_t close = selfStat.rfind(')');
    if (close == std::string_view::npos || ticksPerSecond <= 0)
        return std::nullopt;
    // The first token after ")" is field 3, so the loop reads exactly 20 tokens and parses only
    // the last one.
    std::istringstream fields{std::string(selfStat.substr(close + 1))};
    std::string field;
    unsigned long long startTicks = 0;
    // After the name: state is field 3; starttime is field 22.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field))
            return std::nullopt;
        if (index == 22) {
            // The whole token must be digits: "12345" is taken, while "12a" or an empty token
            // gives nothing.
            const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), startTicks);
            if (ec != std::errc() || ptr != field.data() + field.size())
                return std::nullopt;
        }
    }
    // Both sides count from boot on the same clock, unlike /proc/stat's
    // "btime", which is whole seconds of wall-clock time.
    const auto ticks = static_cast<unsigned long long>(ticksPerSecond);
    // Whole seconds and the remainder are split, so only the remainder, which is below ticks, is
    // multiplied by 1e9. For example, 12345 ticks at 100 per second give 123 s + 45 * 1e9 / 100 ns
    // = 123.45 s.
    const std::chrono::nanoseconds startedAfterBoot =
        std::chrono::seconds(startTicks / ticks) +
        std::chrono::nanoseconds((startTicks % ticks) * 1'000'000'000ULL / ticks);
    // A start later than the present boot time would give a negative age.
    if (startedAfterBoot > sinceBoot)
        return std::nullopt;
    // With sinceBoot 200 s and a start at 123.45 s, the result is now less 76.55 s.
    return now - std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceBoot - startedAfterBoot);
}

std::chrono::system_clock::time_point processStart()
{
    // A function-local static, so it is computed on the first call and every later call returns
    // the same point.
    static const auto start = [] {
        timespec boot{};
        const auto now = std::chrono::system_clock::now();
        if (::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
            return now;
        const auto sinceBoot = std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec);
        // If sysconf fails it returns -1, which startTimeFromProc rejects, and the fallback is
        // now.
        return startTimeFromProc(readFile("/proc/self/stat"), sinceBoot, ::sysconf(_SC_CLK_TCK), now).value_or(now);
    }();
    return start;
}

std::string line(double elapsedMs, std::string_view label)
{
    char number[64];
    // Right-aligned in eight columns with one decimal: 42.345 becomes "    42.3".
    std::snprintf(number, sizeof number, "%8.1f", elapsedMs);
    return "TRACE " + std::string(number) + " ms  " + std::string(label) + "\n";
}

void mark(std::string_view label)
{
    if (!enabled())
        return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now() - processStart()).count();
    const std::string text = line(ms, label);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::optional<std::string> stallLabel(double ms)
{
    // Written as !(ms > 50) so that NaN is rejected too. For example, 50.0 gives nothing and 73.4
    // gives "main thread stalled 73 ms".
    if (!(ms > 50))
        return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "main thread stalled %.0f ms", ms);
    return std::string(text);
}

void watchMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    // The thread is joined when the event loop ends, so it never posts to a
    // destroyed application object.
    auto stopping = std::make_shared<std::atomic<bool>>(false);
    // Held in a shared_ptr so the quit handler can join it.
    auto watchdog = std::make_shared<std::thread>([app, stopping] {
        // Shared with each posted lambda, so a ping still queued after the thread ends writes to a
        // live flag.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        while (!stopping->load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto start = std::chrono::steady_clock::now();
            answered->store(false);
            // The lambda runs only when the main event loop gets to it, so the time from here
            // until answered is set is the loop's latency.
            QMetaObject::invokeMethod(app, [answered] { answered->store(true); }, Qt::QueuedConnection);
            // Polling every 5 ms limits the resolution of the measurement. The check on stopping
            // lets join return while the blocked main thread cannot answer.
            while (!answered->load() && !stopping->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (stopping->load())
                return;
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (auto label = stallLabel(ms))
                mark(*label);
        }
    });
    // Runs on the main thread because app is the context. Setting stopping first ends both loops,
    // so join waits at most about one sleep.
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [stopping, watchdog] {
        stopping->store(true);
        if (watchdog->joinable())
            watchdog->join();
    });
}

} // namespace LaunchTrace
