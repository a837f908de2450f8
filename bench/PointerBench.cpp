// The panel's pointer handler, which runs for every pointer motion on the
// whole screen: motions per second from the input layer's signal through it with music playing (a compact
// panel with a side bubble), and the heap allocations it makes per motion.
#include "Base/Defaults.h"
#include "Base/LaunchOptions.h"
#include "FeatureFixture.h"
#include "ManualDelays.h"
#include "Panel/CorvelController.h"
#include "Panel/ScreenSpace.h"
#include "Platform/GlobalInput.h"

#include <QGuiApplication>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocations{0};

struct Panel : corvel::test::FeatureFixture {
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    ManualGlobalInput input;
    corvel::test::ManualDelays delays;
    std::unique_ptr<CorvelController> controller;

    explicit Panel(bool hover)
    {
        std::vector<std::string> arguments{"quelby"};
        if (!hover)
            arguments.emplace_back("--nohover");
        CorvelController::Services services{features, *defaults, input, delays};
        services.startsFeatures = false;
        controller = std::make_unique<CorvelController>(LaunchOptions::parse(arguments), std::move(services));
        media.loadDemo();
        agents.loadSingleDemo(QStringLiteral("claude"));
        QCoreApplication::processEvents();
    }
};

// Motions that sweep across the screen well away from the notch, the common case.
void PointerAwayFromThePanel(benchmark::State& state)
{
    Panel panel(true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    int step = 0;
    long before = 0;
    for (auto _ : state) {
        if (step == 1)
            before = allocations.load();
        panel.input.moveTo(QPointF(step % screen.width(), screen.height() / 2 + step % 200));
        ++step;
    }
    state.counters["motions/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs/motion"] = double(allocations.load() - before) / double(std::max<int>(1, step - 1));
}
BENCHMARK(PointerAwayFromThePanel);

// Motions over the resting panel (the dwell is already running, so nothing new starts).
void PointerOverThePanel(benchmark::State& state)
{
    Panel panel(state.range(0) != 0);
    const NotchGeometry g = panel.controller->model().geometry();
    const ScreenSpace space = ScreenSpace::of(QGuiApplication::primaryScreen());
    int step = 0;
    long before = 0;
    for (auto _ : state) {
        if (step == 2)
            before = allocations.load();
        panel.input.moveTo(space.toQt(QPointF(g.centerX - 40 + step % 80, g.topY - 5)));
        ++step;
    }
    state.counters["motions/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs/motion"] = double(allocations.load() - before) / double(std::max<int>(1, step - 2));
}
BENCHMARK(PointerOverThePanel)->Arg(1)->Arg(0)->ArgName("hover");

} // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
