#include "UI/Kit/Widgets/WaveformBars.h"

#include "UI/Kit/Widgets/WidgetRules.h"

#include <QDateTime>
#include <QPainter>

#include <QQuickWindow>
#include <cmath>

namespace {

// 1 January 2001 in seconds since the epoch.
constexpr double referenceDate = 978307200;

} // namespace

WaveformBars::WaveformBars(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_clock(WidgetRules::waveformStepSeconds)
{
    // The picture is put on whole pixels, not blended across them.
    setSmooth(false);
    connect(&m_clock, &StepClock::ticked, this, &WaveformBars::step);
}

template <typename T> void WaveformBars::assign(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
    update();
    reconsider();
}

void WaveformBars::setColor(const QColor& color)
{
    assign(m_color, color);
}

void WaveformBars::setPlaying(bool playing)
{
    assign(m_playing, playing);
}

void WaveformBars::setReduced(bool reduced)
{
    assign(m_reduced, reduced);
}

void WaveformBars::setWaveHeight(double height)
{
    assign(m_waveHeight, height);
}

void WaveformBars::setFactor(double factor)
{
    if (factor > 0)
        assign(m_factor, factor);
}

void WaveformBars::setTime(double time)
{
    if (m_time == time)
        return;
    m_time = time;
    Q_EMIT timeChanged();
    update();
}

double WaveformBars::barHeight(int bar) const
{
    return WidgetRules::waveformBarHeight(bar, m_waveHeight, m_playing, m_reduced, m_time);
}

void WaveformBars::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        disconnect(m_windowVisible);
        if (data.window)
            m_windowVisible = connect(data.window, &QWindow::visibleChanged, this, &WaveformBars::reconsider);
        reconsider();
    } else if (change == ItemVisibleHasChanged) {
        reconsider();
    }
}

void WaveformBars::reconsider()
{
    const bool wanted = m_playing && !m_reduced && isVisible() && window() && window()->isVisible();
    if (!m_clock.setRunning(wanted))
        return;
    if (wanted) {
        m_pending = 0;
        setTime((double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDate) / m_factor);
    }
    Q_EMIT movingChanged();
}

void WaveformBars::step(double elapsed)
{
    m_pending += elapsed;
    const int steps = WidgetRules::waveformSteps(m_pending);
    if (steps == 0)
        return;
    m_pending -= steps * WidgetRules::waveformStepSeconds;
    setTime(m_time + steps * WidgetRules::waveformStepSeconds / m_factor);
}

namespace {

// Where Qt Quick's centring anchors put a middle: on a whole pixel for a
// whole size (the bars were laid out with anchors; they are drawn where
// those put them).
double middle(double size)
{
    const int whole = int(size);
    return whole % 2 ? (size + 1) / 2 : size / 2;
}

// A bar of `height` whole pixels (3 wide) as Qt Quick's software renderer
// draws a rounded Rectangle of that size: fills, and in each corner one pixel
// of a two-pixel antialiased circle.
QImage barImage(const QColor& color, int height)
{
    QImage corner(2, 2, QImage::Format_ARGB32_Premultiplied);
    corner.fill(Qt::transparent);
    {
        QPainter painter(&corner);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(0, 0, 2, 2), 1, 1);
    }
    QImage bar(3, height, QImage::Format_ARGB32_Premultiplied);
    bar.fill(Qt::transparent);
    QPainter painter(&bar);
    painter.fillRect(QRect(1, 0, 1, height), color);
    painter.fillRect(QRect(0, 1, 1, height - 2), color);
    painter.fillRect(QRect(2, 1, 1, height - 2), color);
    painter.drawImage(QPoint(0, 0), corner, QRect(0, 0, 1, 1));
    painter.drawImage(QPoint(2, 0), corner, QRect(1, 0, 1, 1));
    painter.drawImage(QPoint(0, height - 1), corner, QRect(0, 1, 1, 1));
    painter.drawImage(QPoint(2, height - 1), corner, QRect(1, 1, 1, 1));
    return bar;
}

} // namespace

void WaveformBars::paint(QPainter* painter)
{
    // Five bars 3 points wide and 2 apart, centred, each drawn the way Qt
    // Quick's software renderer draws a rounded Rectangle of that size (as the
    // bars once were), on whole pixels of the window: one picture per bar
    // height, made once, where a path would be rasterised for each bar.
    const double left = middle(width()) - middle(WidgetRules::waveformWidth);
    const double centre = middle(height());
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    if (ratio != 1) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_color);
        for (int bar = 0; bar < WidgetRules::waveformBars; ++bar) {
            const double h = barHeight(bar);
            painter->drawRoundedRect(
                QRectF(left + bar * 5, centre - middle(h), WidgetRules::waveformBarWidth, h), 1.5, 1.5);
        }
        return;
    }
    if (m_barsColor != m_color) {
        m_bars.clear();
        m_barsColor = m_color;
    }
    // The picture lands on the window's pixels at the item's place, rounded;
    // each bar is put on the pixels it would take there itself.
    const QPointF at = mapToScene(QPointF(0, 0));
    const QPoint landed(qRound(at.x()), qRound(at.y()));
    for (int bar = 0; bar < WidgetRules::waveformBars; ++bar) {
        const double h = barHeight(bar);
        const QRect r = QRectF(at.x() + left + bar * 5, at.y() + centre - middle(h),
                               WidgetRules::waveformBarWidth, std::ceil(h))
                            .toRect()
                            .translated(-landed);
        auto image = m_bars.find(r.height());
        if (image == m_bars.end())
            image = m_bars.insert(r.height(), barImage(m_color, r.height()));
        painter->drawImage(r.topLeft(), *image);
    }
}
