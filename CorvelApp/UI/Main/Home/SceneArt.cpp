/*
 * Paints the home page's progress ring and the night scene inside it with QPainter. The setters
 * repaint only when a value changes. The static trim and gradientSpan turn points (100 means full)
 * into the arc's length and the gradient's extent, so they can be checked without painting. paint
 * centres a square on the smaller side, draws the track and the arc, then clips to the inner disc
 * for the ground, the sun's glow and the sparkles.
 */
#include "UI/Main/Home/SceneArt.h"

#include "UI/Kit/Garden/GardenTone.h"
#include "UI/Kit/Garden/Hand.h"

#include <QConicalGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

SceneArt::SceneArt(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SceneArt::setPoints(double points)
{
    if (m_points == points)
        return;
    m_points = points;
    update();
    Q_EMIT pointsChanged();
}

void SceneArt::setInset(double inset)
{
    if (m_inset == inset)
        return;
    m_inset = inset;
    update();
    Q_EMIT insetChanged();
}

double SceneArt::trim(double points)
{
    // NaN or infinite points count as 0. For example, 40 points give 0.4, 0 gives 0.012 so a trace
    // always shows, and 250 gives 1.
    const double p = std::isfinite(points) ? points / 100 : 0;
    const double t = std::min(p, 1.0);
    return t <= 0.012 ? 0.012 : t;
}

double SceneArt::gradientSpan(double points)
{
    const double p = std::isfinite(points) ? points / 100 : 0;
    // For example, 3 points give 0.05, 60 give 0.6 and 150 give 1.
    return p > 1 ? 1 : std::max(p, 0.05);
}

void SceneArt::paint(QPainter* painter)
{
    const double size = std::min(width(), height());
    if (!(size > 0))
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF origin((width() - size) / 2, (height() - size) / 2);
    const double line = 9;
    // The ring is inset by half the pen width so the 9-wide stroke stays inside the square.
    const QRectF ring(origin.x() + line / 2, origin.y() + line / 2, size - line, size - line);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(GardenTone::faded(Qt::white, 0.07), line, Qt::SolidLine, Qt::FlatCap));
    painter->drawEllipse(ring);

    // Qt's angles run counter-clockwise from 3 o'clock: the arc starts at 90
    // degrees and runs clockwise, so its span is negative.
    QConicalGradient sweep(ring.center(), 90);
    const double span = gradientSpan(m_points);
    // A conical gradient also runs counter-clockwise: leaf at 12 o'clock
    // (position 1), pemble where the span ends and beyond.
    sweep.setColorAt(0, GardenTone::pemble());
    // A span of 0.6 puts pemble at 0.4, so going clockwise from leaf at 12 o'clock the colour
    // reaches pemble where the span ends. A span of 1 would repeat stop 0, so it is skipped.
    if (span < 1)
        sweep.setColorAt(1 - span, GardenTone::pemble());
    sweep.setColorAt(1, GardenTone::leaf());
    painter->setPen(QPen(QBrush(sweep), line, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree: a trim of 0.5 gives -2880, half the ring clockwise.
    painter->drawArc(ring, 90 * 16, -int(std::lround(trim(m_points) * 360 * 16)));

    const QRectF disc(origin.x() + m_inset, origin.y() + m_inset, size - 2 * m_inset, size - 2 * m_inset);
    const double d = disc.width();
    // An inset of half the size or more leaves no disc, so the scene is skipped and only the ring
    // stays.
    if (!(d > 0))
        return;
    painter->save();
    QPainterPath clip;
    clip.addEllipse(disc);
    painter->setClipPath(clip);
    // The centre sits above the disc's middle. The stop at 4/(0.6*size) keeps the light green flat
    // for the first 4 units, and min keeps that stop within 0-1 on small items.
    QRadialGradient ground(QPointF(disc.x() + 0.5 * d, disc.y() + 0.35 * d), 0.6 * size);
    ground.setColorAt(0, QColor(0x24, 0x49, 0x2F));
    ground.setColorAt(std::min(1.0, 4 / (0.6 * size)), QColor(0x24, 0x49, 0x2F));
    ground.setColorAt(1, QColor(0x10, 0x21, 0x1A));
    painter->setPen(Qt::NoPen);
    painter->setBrush(ground);
    painter->drawEllipse(disc);

    // The sun's glow: a soft disc, its edge faded the way a blur of 14 points would.
    const double glow = 0.3 * size;
    const QPointF sun(disc.center().x() + 0.18 * size, disc.center().y() - 0.22 * size);
    QRadialGradient halo(sun, glow / 2 + 14);
    // The glow doubles its opacity once the points reach 100.
    const QColor warm = GardenTone::faded(GardenTone::sun(), m_points >= 100 ? 0.32 : 0.16);
    halo.setColorAt(0, warm);
    // Solid out to 0.6 of the plain disc's share of the blurred radius. For example, at size 200
    // the glow is 60, the radius 44, and the stop about 0.41.
    halo.setColorAt(glow / 2 / (glow / 2 + 14) * 0.6, warm);
    halo.setColorAt(1, GardenTone::faded(warm, 0));
    painter->setBrush(halo);
    painter->drawEllipse(sun, glow / 2 + 14, glow / 2 + 14);

    struct Sparkle {
        double x, y, r;
    };
    static constexpr Sparkle sparkles[5] = {
        {0.2, 0.3, 2.2}, {0.78, 0.18, 1.8}, {0.3, 0.52, 1.5}, {0.85, 0.5, 2.0}, {0.14, 0.62, 1.4}};
    // Sparkle positions are fractions of the disc, and the colours alternate pemble and cream.
    for (int i = 0; i < 5; ++i) {
        const Sparkle& s = sparkles[i];
        painter->setBrush(GardenTone::faded(i % 2 == 0 ? GardenTone::pemble() : GardenTone::cream(), 0.55));
        painter->drawPath(Hand::sparkle(QPointF(disc.x() + s.x * d, disc.y() + s.y * d), 1.6 * s.r));
    }
    // Restoring the painter removes the disc clip.
    painter->restore();
}
