#pragma once

#include <QPointF>
#include <QRectF>

class QScreen;

// The one conversion between Qt's global coordinates (origin top-left, y down)
// and the platform screen coordinates the panel's rules use (origin at the
// bottom-left of the primary screen, y up). Converting twice gives the input back.
class ScreenSpace {
public:
    // `primaryBottom` is the Qt y just below the primary screen (its y plus its height).
    explicit ScreenSpace(double primaryBottom) : m_primaryBottom(primaryBottom) {}
    // The space of the given primary screen; an empty space without one.
    static ScreenSpace of(const QScreen* primary);

    QPointF toPlatform(QPointF qt) const { return {qt.x(), m_primaryBottom - qt.y()}; }
    QPointF toQt(QPointF platform) const { return {platform.x(), m_primaryBottom - platform.y()}; }
    QRectF toPlatform(const QRectF& qt) const { return flipped(qt); }
    QRectF toQt(const QRectF& platform) const { return flipped(platform); }

    double primaryBottom() const { return m_primaryBottom; }

private:
    QRectF flipped(const QRectF& r) const
    {
        return {r.x(), m_primaryBottom - r.y() - r.height(), r.width(), r.height()};
    }

    double m_primaryBottom;
};
