// Hook events from the socket into the coding agents' state, as the app
// wires them: the receiver on the event loop, decoding, the reducer and the
// coalesced publish. Prints events per second, and for a burst of 1,000
// queued events the longest time the event loop was held and how many
// times the sessions were published.
#include "Modules/Agents/AgentsState.h"
#include "Modules/Agents/HookReceiver.h"

#include <CorvelCore/HookEnvelope.h>
#include <CorvelCore/UnixSocket.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

std::string line(int i)
{
    const nlohmann::json event = {{"hook_event_name", "PreToolUse"},
                                  {"session_id", "s" + std::to_string(i % 20)},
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

struct Run {
    double seconds = 0;
    qint64 longestTurnMs = 0;
    int publishes = 0;
};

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
    QObject::connect(&tick, &QTimer::timeout, [&] {
        run.longestTurnMs = std::max(run.longestTurnMs, sinceTick.restart());
        if (received >= expected)
            QCoreApplication::exit(0);
    });
    clock.start();
    sinceTick.start();
    tick.start();
    QCoreApplication::exec();
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    QObject::disconnect(published);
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

    AgentsState::Setup setup;
    setup.home = dir;
    AgentsState agents(setup);
    int received = 0;
    HookReceiver receiver(path, [&](std::vector<corvel::HookEnvelope::Message> messages) {
        received += int(messages.size());
        agents.receive(messages);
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
    std::printf(
        "burst of 1000 queued events: served in %.3f s, longest event-loop turn %lld ms, %d publishes\n",
        burst.seconds, static_cast<long long>(burst.longestTurnMs), burst.publishes);

    receiver.stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
