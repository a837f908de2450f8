// What the mascot costs the GUI thread per frame: one rig step (with the
// pointer read the app does), and one redraw of the figure at the sizes the
// panel uses (25 points in the hub header, 30 in the voice view) at 2x.
// The budget is well under 1 ms per frame at 60 frames a second.
#include "UI/Kit/Mascot/MascotCanvas.h"
#include "UI/Kit/Mascot/MascotRig.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void RigStep(benchmark::State& state)
{
    const auto mode = static_cast<MascotMode>(state.range(0));
    MascotRig rig(
        [](MascotRig::Pointer& into) {
            const QPointF at = QCursor::pos();
            into.at = {at.x(), at.y()};
            into.screens.assign(1, {0, 0, 1920, 1080});
            return true;
        },
        7);
    double now = 7.5e8;
    for (auto _ : state) {
        now += 1.0 / 60;
        rig.step(now, mode, 0.4);
        benchmark::DoNotOptimize(rig.pose());
    }
}
BENCHMARK(RigStep)->Arg(int(MascotMode::idle))->Arg(int(MascotMode::listening))->Arg(int(MascotMode::thinking))
    ->Arg(int(MascotMode::speaking));

// A frame of the view: the step and the paint of the layers and the face.
void ViewFrame(benchmark::State& state)
{
    const double size = double(state.range(0));
    MascotCanvas canvas;
    canvas.setMascotSize(size);
    canvas.setWidth(size + 3);
    canvas.setHeight(size + 3);
    QImage target(int((size + 3) * 2), int((size + 3) * 2), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    double now = 7.5e8;
    canvas.stepTo(now);
    for (auto _ : state) {
        now += 1.0 / 60;
        canvas.stepTo(now);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        canvas.paint(&painter);
    }
}
BENCHMARK(ViewFrame)->Arg(25)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
