// The yardstick for bench/render-cost.sh: the least a Qt Quick window can
// spend on a small moving picture. A frameless, transparent window the size
// of the panel's, on the software renderer the app picks without a GPU, with
// one painted item that redraws five bars 30 times a second, as the panel's
// waveform and mascot step. Nothing else lives in the scene, so what the app
// spends beyond this program is its own.
//
//   bench_render_floor [width] [height]     (the moving item, 23 x 14 by default)
#include <QGuiApplication>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QTimer>

#include <cmath>
#include <cstdlib>

namespace {

class Bars : public QQuickPaintedItem {
public:
    using QQuickPaintedItem::QQuickPaintedItem;

    void step()
    {
        m_time += 1.0 / 30;
        update();
    }

    void paint(QPainter* painter) override
    {
        const int bars = 5;
        const double pitch = width() / bars;
        for (int bar = 0; bar < bars; ++bar) {
            const double level = 0.5 + 0.5 * std::sin(m_time * 7 + bar * 1.3);
            const double h = std::max(2.0, height() * level);
            painter->fillRect(QRectF(bar * pitch, (height() - h) / 2, pitch * 0.6, h), Qt::white);
        }
    }

private:
    double m_time = 0;
};

int size(char** argv, int argc, int at, int fallback)
{
    return argc > at ? std::max(1, std::atoi(argv[at])) : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    // As the app does on the software renderer: a frame is drawn when asked for.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QQuickWindow window;
    window.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    window.setColor(Qt::transparent);
    window.resize(600, 520);
    Bars bars(window.contentItem());
    bars.setSize(QSizeF(size(argv, argc, 1, 23), size(argv, argc, 2, 14)));
    bars.setPosition(QPointF(400, 5));

    QTimer clock;
    clock.setTimerType(Qt::PreciseTimer);
    QObject::connect(&clock, &QTimer::timeout, &bars, &Bars::step);
    clock.start(1000 / 30);
    window.show();
    return QGuiApplication::exec();
}
