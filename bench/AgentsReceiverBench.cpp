// Hook events from the socket into the coding agents' state, as the app
// wires them: the receiver, decoding, the reducer and the coalesced publish.
// Prints events per second; for a burst of 1,000 queued events, and for
// bursts of 20 and 64 large events sent by as many hook tools started at once
// (about 700 KB each, of the shapes agents send: a long command, a long tool
// output, a long non-ASCII prompt, a tool result of many small objects), the
// longest time the event loop was held and how many times the sessions were
// published. Last, a flood of events that each name a session never seen
// before and ask for input (4 senders, 50 lines a connection, as a buggy
// script calling the hook tool in a loop would send them): events a second,
// the longest turn, and the process's memory after it; then the same flood of
// runs that finish, with the garden fed as the app feeds it: events a second,
// the longest turn, the garden's saves and the runs it credited, and the
// finished banners raised.
#include "Modules/Agents/AgentsState.h"
#include "Modules/Agents/HookReceiver.h"
#include "Modules/Garden/GardenHooks.h"
#include "Modules/Garden/GardenState.h"

#include <CorvelCore/AtomicFile.h>

#include <CorvelCore/HookEnvelope.h>
#include <CorvelCore/UnixSocket.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string line(int i)
{
    const nlohmann::json event = {{"hook_event_name", "PreToolUse"},
                                  {"session_id", std::string("s").append(std::to_string(i % 20))},
                                  {"cwd", "/home/me/project" + std::to_string(i % 20)},
                                  {"tool_name", "Bash"},
                                  {"tool_input", {{"command", "make test " + std::to_string(i)}}}};
    return *corvel::HookEnvelope::encode("claude", event, std::nullopt);
}

void send(const std::string& path, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        corvel::UnixSocketClient::send(line(i), path, 5.0);
}

// A notification that asks for input, from a session of its own.
std::string askingLine(int i)
{
    const nlohmann::json event = {{"hook_event_name", "Notification"},
                                  {"session_id", "flood-" + std::to_string(i)},
                                  {"cwd", "/home/me/p" + std::to_string(i)},
                                  {"notification_type", "permission_prompt"},
                                  {"message", "Claude needs your permission to use Bash"}};
    return *corvel::HookEnvelope::encode("claude", event, std::nullopt);
}

// A run that ends, from a session of its own in an app of its own.
std::string finishedLine(int i)
{
    const nlohmann::json event = {{"hook_event_name", "Stop"},
                                  {"session_id", "done-" + std::to_string(i)},
                                  {"cwd", "/home/me/p" + std::to_string(i)}};
    return *corvel::HookEnvelope::encode("claude", event, "app." + std::to_string(i));
}

// Counts the garden's saves as the file layer makes them.
std::atomic<int> gardenSaves{0};
int countingRename(const char* from, const char* to)
{
    if (std::filesystem::path(to).filename() == "garden.json")
        ++gardenSaves;
    return ::rename(from, to);
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// About `bytes` of words, ASCII or not.
std::string words(std::size_t bytes, bool ascii)
{
    const char* const plain[] = {"make ", "test ", "--verbose ", "src/main.cpp ", "&& ", "echo ", "done\n"};
    const char* const wide[] = {"caf\u00e9 ",
                                "na\u00efve ",
                                "\u65e5\u672c\u8a9e ",
                                "\u00fcber ",
                                "r\u00e9sum\u00e9 ",
                                "\U0001F600 ",
                                "\u0645\u0631\u062d\u0628\u0627\n"};
    std::string text;
    text.reserve(bytes + 32);
    for (std::size_t i = 0; text.size() < bytes; ++i)
        text += ascii ? plain[i % 7] : wide[i % 7];
    return text;
}

// One large hook event of about 700 KB, as an agent hands it to the hook tool;
// `i` picks the shape and the session.
std::string largePayload(int i)
{
    constexpr std::size_t size = 700'000;
    const std::string session = "big" + std::to_string(i % 8);
    nlohmann::json event = {{"session_id", session}, {"cwd", "/home/me/" + session}};
    switch (i % 4) {
    case 0:
        event["hook_event_name"] = "PreToolUse";
        event["tool_name"] = "Bash";
        event["tool_input"] = {{"command", words(size, true)}};
        break;
    case 1:
        event["hook_event_name"] = "PostToolUse";
        event["tool_name"] = "Bash";
        event["tool_input"] = {{"command", "make test"}};
        event["tool_response"] = {{"stdout", words(size, true)}, {"stderr", ""}};
        break;
    case 2:
        event["hook_event_name"] = "UserPromptSubmit";
        event["prompt"] = words(size, false);
        break;
    default: {
        event["hook_event_name"] = "PostToolUse";
        event["tool_name"] = "Grep";
        event["tool_input"] = {{"pattern", "TODO"}};
        nlohmann::json matches = nlohmann::json::array();
        while (matches.size() * 35 < size)
            matches.push_back({{"file", "src/a.cpp"}, {"line", matches.size()}, {"hit", true}});
        event["tool_response"] = {{"matches", std::move(matches)}};
        break;
    }
    }
    return event.dump();
}

struct Run {
    double seconds = 0;
    qint64 longestTurnMs = 0;
    // The most processor time the event loop's thread spent between two ticks:
    // the work one turn did, without the time the system ran other threads.
    double longestTurnCpuMs = 0;
    int publishes = 0;
};

double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Serves until `expected` events arrived, timing the gaps between the ticks of a 1 ms timer.
Run serve(AgentsState& agents, const int& received, int expected)
{
    Run run;
    QMetaObject::Connection published =
        QObject::connect(&agents, &AgentsState::sessionsChanged, [&run] { ++run.publishes; });
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    double cpuAtTick = threadCpuMs();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        run.longestTurnMs = std::max(run.longestTurnMs, sinceTick.restart());
        const double cpu = threadCpuMs();
        run.longestTurnCpuMs = std::max(run.longestTurnCpuMs, cpu - cpuAtTick);
        cpuAtTick = cpu;
        // A lost event must not hang the bench: give up after a minute and say so.
        if (received >= expected || clock.elapsed() > 60'000)
            QCoreApplication::exit(0);
    });
    clock.start();
    sinceTick.start();
    cpuAtTick = threadCpuMs();
    tick.start();
    QCoreApplication::exec();
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    if (received < expected)
        std::printf("(only %d of %d events arrived)\n", received, expected);
    QObject::disconnect(published);
    return run;
}

// A flood as a buggy script calling the hook tool in a loop sends it: 4
// senders, 50 lines a connection, `total` lines in all made by `line`, sent
// while `serve` runs; what serve returned.
constexpr int floodSenders = 4;
constexpr int floodLinesPerConnection = 50;
template <typename Serve> Run flood(const std::string& path, int total, std::string (*line)(int), Serve serve)
{
    std::vector<std::thread> senders;
    for (int s = 0; s < floodSenders; ++s) {
        senders.emplace_back([&, s] {
            for (int first = s * floodLinesPerConnection; first < total;
                 first += floodSenders * floodLinesPerConnection) {
                std::string bytes;
                for (int i = first; i < first + floodLinesPerConnection; ++i)
                    bytes += line(i);
                corvel::UnixSocketClient::send(bytes, path, 5.0);
            }
        });
    }
    const Run run = serve();
    for (std::thread& sender : senders)
        sender.join();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int events = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench-agents-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "corvel.sock").string();
    // The hook tools started below find the socket as an agent's hooks do.
    ::setenv("CORVEL_SOCKET", path.c_str(), 1);

    AgentsState::Setup setup;
    setup.home = dir;
    AgentsState agents(setup);
    int received = 0;
    HookReceiver receiver(path, [&](const std::vector<corvel::AgentEvent>& events) {
        received += int(events.size());
        agents.receiveEvents(events);
    });
    if (receiver.start()) {
        std::fprintf(stderr, "cannot listen on %s\n", path.c_str());
        return 1;
    }

    // Events sent while they are served, one connection each, as hook tools send them.
    std::thread sender([&] { send(path, 0, events); });
    const Run steady = serve(agents, received, events);
    sender.join();
    std::printf("hook events into the agents state: %d in %.3f s, %.0f events/s, %d publishes\n", events,
                steady.seconds, events / steady.seconds, steady.publishes);

    // A burst: 1,000 events queued before the event loop turns once.
    received = 0;
    send(path, events, 1000);
    const Run burst = serve(agents, received, 1000);
    std::printf("burst of 1000 queued events: served in %.3f s, longest event-loop turn %lld ms (%.1f ms of "
                "processor time), %d publishes\n",
                burst.seconds, static_cast<long long>(burst.longestTurnMs), burst.longestTurnCpuMs,
                burst.publishes);

    // Bursts of large events.
    for (const int count : {20, 64}) {
        std::vector<std::string> payloads;
        std::size_t bytes = 0;
        for (int i = 0; i < count; ++i) {
            const std::string event = largePayload(i);
            payloads.push_back((dir / ("event-" + std::to_string(i) + ".json")).string());
            std::ofstream(payloads.back(), std::ios::binary) << event;
            bytes += event.size();
        }
        received = 0;
        // Each event from a hook tool of its own, all started at once, as an agent's hooks run.
        std::vector<pid_t> senders;
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, payloads[i].c_str(), O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            char program[] = CORVEL_HOOK_PATH;
            char source[] = "claude";
            char* argv[] = {program, source, nullptr};
            pid_t child = -1;
            if (::posix_spawn(&child, program, &actions, nullptr, argv, environ) == 0)
                senders.push_back(child);
            posix_spawn_file_actions_destroy(&actions);
        }
        const Run big = serve(agents, received, count);
        for (const pid_t sender : senders)
            ::waitpid(sender, nullptr, 0);
        std::printf("burst of %d large events (%.1f MB): served in %.3f s, longest event-loop turn %lld ms "
                    "(%.1f ms of processor time), %d publishes\n",
                    count, double(bytes) / 1e6, big.seconds, static_cast<long long>(big.longestTurnMs),
                    big.longestTurnCpuMs, big.publishes);
    }

    // The floods' size: at least 40,000 events, whole connections of every sender.
    const int total = std::max(events, 40'000) / (floodSenders * floodLinesPerConnection) * floodSenders *
                      floodLinesPerConnection;

    // A flood of new sessions, each asking for input.
    {
        const long before = residentKiB();
        received = 0;
        const Run run = flood(path, total, askingLine, [&] { return serve(agents, received, total); });
        std::printf(
            "flood of %d events each naming a new session: %.0f events/s, longest event-loop turn %lld ms "
            "(%.1f ms of processor time), %d publishes, %zu sessions kept, memory %.0f MB before and "
            "%.0f MB after\n",
            total, received / run.seconds, static_cast<long long>(run.longestTurnMs), run.longestTurnCpuMs,
            run.publishes, agents.store().size(), double(before) / 1024, double(residentKiB()) / 1024);
    }

    // A flood of runs that finish, each of a new session, feeding the garden.
    {
        corvel::AtomicFile::SystemCalls calls = corvel::AtomicFile::systemCalls();
        calls.rename = countingRename;
        const corvel::AtomicFile::ScopedSystemCalls counted(calls);
        GardenState garden(std::make_unique<GardenStore>(dir / "garden.json"), corvel::Calendar::current());
        agents.onRunsFinished = GardenHooks::runsFinished(garden);
        int finishedBanners = 0;
        const QMetaObject::Connection banners = QObject::connect(&agents, &AgentsState::alertChanged, [&] {
            if (agents.alert() && agents.alert()->kind == AgentAlertKind::finished)
                ++finishedBanners;
        });
        received = 0;
        const Run run = flood(path, total, finishedLine, [&] { return serve(agents, received, total); });
        garden.store()->flush();
        std::printf(
            "flood of %d runs that finish, each of a new session: %.0f events/s, longest event-loop turn "
            "%lld ms (%.1f ms of processor time), %d garden saves, %lld runs credited, %d finished "
            "banners\n",
            total, received / run.seconds, static_cast<long long>(run.longestTurnMs), run.longestTurnCpuMs,
            gardenSaves.load(),
            static_cast<long long>(garden.ledger().rollup(garden.now(), garden.calendar()).runs()),
            finishedBanners);
        QObject::disconnect(banners);
        agents.onRunsFinished = nullptr;
    }

    receiver.stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
