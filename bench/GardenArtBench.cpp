// What a plant costs to draw: building the shapes of the fullest tree (a
// golden tree in blossom on its mound) and painting them into an ARGB image
// with QPainter, the raster engine the software renderer uses, at the sizes
// the app shows (40 points on the focus page, 160 for a full-size tree) at
// 2x. The budget for a full-size tree is 2 ms.
#include "UI/Kit/Garden/PlantDrawing.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void BuildTree(benchmark::State& state)
{
    const double side = double(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(PlantDrawing::draw(PlantStage::blossom, TreeSpecies::golden, true, side, 3));
}
BENCHMARK(BuildTree)->Arg(40)->Arg(160);

void DrawTree(benchmark::State& state)
{
    const double side = double(state.range(0));
    const auto stage = static_cast<PlantStage>(state.range(1));
    QImage image(QSize(int(side * 2), int(side * 2)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        GardenDraw::paint(painter, PlantDrawing::draw(stage, TreeSpecies::golden, true, side, 3));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(DrawTree)
    ->Args({40, int(PlantStage::blossom)})
    ->Args({160, int(PlantStage::sapling)})
    ->Args({160, int(PlantStage::fullTree)})
    ->Args({160, int(PlantStage::blossom)})
    ->Unit(benchmark::kMicrosecond);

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
