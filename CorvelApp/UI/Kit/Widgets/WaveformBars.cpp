#include "UI/Kit/Widgets/WaveformBars.h"

#include "UI/Kit/Widgets/WidgetRules.h"

#include <QDateTime>
#include <QPainter>
#include <QQuickWindow>

namespace {

// 1 January 2001 in seconds since the epoch.
constexpr double referenceDate = 978307200;

} // namespace

WaveformBars::WaveformBars(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_clock(WidgetRules::waveformStepSeconds)
{
    setAntialiasing(true);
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

void WaveformBars::paint(QPainter* painter)
{
    // Five bars 3 points wide and 2 apart, centred.
    const double left = (width() - WidgetRules::waveformWidth) / 2;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    for (int bar = 0; bar < WidgetRules::waveformBars; ++bar) {
        const double h = barHeight(bar);
        const QRectF rect(left + bar * (WidgetRules::waveformBarWidth + 2), (height() - h) / 2,
                          WidgetRules::waveformBarWidth, h);
        painter->drawRoundedRect(rect, WidgetRules::waveformBarWidth / 2, WidgetRules::waveformBarWidth / 2);
    }
}
