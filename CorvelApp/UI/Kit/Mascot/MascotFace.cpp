/*
 * Paints the face in art units inside one saved painter state, scaled by the caller's factor. From
 * bottom to top it draws the cheek glows, then, inside a state shifted by the gaze, the eyes,
 * mouth and tongue. The thinking dots and the poke stars come last and do not follow the gaze.
 * Most elements take their strength from a pose value and are skipped when it is at or below about
 * 0.01.
 */
#include "UI/Kit/Mascot/MascotFace.h"

#include "Base/PanelColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>

namespace {

const QColor ink(12, 23, 16);
constexpr std::array<QPointF, 2> eyes{QPointF(279.6, 363.7), QPointF(458.0, 362.6)};
constexpr std::array<QPointF, 2> cheeks{QPointF(241.5, 400.4), QPointF(493.5, 400.4)};
constexpr double mouthX = 369.7;
constexpr double mouthY = 395;

struct Dot {
    double x, y, r;
};
// A trail rising to the upper right of the head.
constexpr std::array<Dot, 3> thinkingDots{{{548, 96, 9}, {585, 62, 12}, {632, 24, 16}}};

struct Star {
    double scale;
    QPointF at;
    QColor color;
};

QColor withAlpha(QColor color, double alpha)
{
    // Clamping keeps pose values that overshoot, such as a spring past 1, from producing invalid
    // alphas.
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QPainterPath starOutline()
{
    // A four-pointed star of radius 22 around the origin, with each edge pulled in toward the
    // centre; each star scales it.
    QPainterPath star;
    star.moveTo(0, -22);
    star.cubicTo(3, -5, 5, -3, 22, 0);
    star.cubicTo(5, 3, 3, 5, 0, 22);
    star.cubicTo(-3, 5, -5, 3, -22, 0);
    star.cubicTo(-5, -3, -3, -5, 0, -22);
    star.closeSubpath();
    return star;
}

QPainterPath mouthPath(const MascotRig::Pose& pose)
{
    // The upper control point moves down with smile and up slightly with open, while the lower one
    // drops with both. With smile 14 and open 0.5, the upper control sits at 398.4 and the lower
    // at 431.
    const double h = pose.mouthWidth / 2;
    QPainterPath mouth;
    mouth.moveTo(mouthX - h, mouthY);
    mouth.quadTo(mouthX, mouthY + 0.35 * pose.smile - 3 * pose.open, mouthX + h, mouthY);
    mouth.quadTo(mouthX, mouthY + pose.smile + 44 * pose.open, mouthX - h, mouthY);
    mouth.closeSubpath();
    return mouth;
}

void drawOpenEye(QPainter& p, QPointF eye, const MascotRig::Pose& pose)
{
    p.save();
    // The eyes shift up to 7 by 6 units with the gaze, on top of the face's 3 by 2.
    p.translate(eye.x() + 7 * pose.look.x, eye.y() + 6 * pose.look.y);
    // The vertical scale is the width times the lid, floored at 0.03, so a closed blink still
    // leaves a sliver and the scale never reaches zero.
    p.scale(pose.wide, std::max(pose.wide * pose.lid, 0.03));
    // The open eye fades as happy rises, cross-fading with the arcs below, so between 0.01 and
    // 0.99 both are drawn.
    p.setOpacity(p.opacity() * (1 - pose.happy));
    QRadialGradient iris(QPointF(-2.3, -5), 34);
    iris.setColorAt(0, QColor(29, 58, 39));
    iris.setColorAt(0.7, QColor(19, 36, 26));
    iris.setColorAt(1, ink);
    p.setBrush(iris);
    p.drawEllipse(QRectF(-23.4, -25.2, 46.8, 50.4));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1.64, -15.39, 12.64, 12.64));
    p.setBrush(withAlpha(Qt::white, 0.7));
    p.drawEllipse(QRectF(-10.16, 7.01, 5.14, 5.14));
    p.restore();
}

} // namespace

namespace MascotFace {

void draw(QPainter& p, const MascotRig::Pose& pose, double scale)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.scale(scale, scale);

    if (pose.blush > 0.01) {
        const QColor pink(255, 127, 179);
        for (const QPointF& c : cheeks) {
            QRadialGradient glow(c, 44);
            glow.setColorAt(0, withAlpha(pink, 0.55 * pose.blush));
            glow.setColorAt(1, withAlpha(pink, 0));
            p.setBrush(glow);
            p.drawEllipse(QRectF(c.x() - 44, c.y() - 30, 88, 60));
        }
    }

    // The face follows the gaze a little; the eyes follow it further.
    p.save();
    p.translate(3 * pose.look.x, 2 * pose.look.y);
    if (pose.happy < 0.99) {
        for (const QPointF& eye : eyes)
            drawOpenEye(p, eye, pose);
    }
    if (pose.happy > 0.01) {
        QPen arc(withAlpha(ink, pose.happy), 8, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        arc.setMiterLimit(10);
        p.setPen(arc);
        p.setBrush(Qt::NoBrush);
        for (const QPointF& eye : eyes) {
            QPainterPath happy;
            happy.moveTo(eye.x() - 20, eye.y() + 6);
            happy.quadTo(eye.x(), eye.y() - 22, eye.x() + 20, eye.y() + 6);
            p.drawPath(happy);
        }
        p.setPen(Qt::NoPen);
    }

    const QPainterPath mouth = mouthPath(pose);
    p.setBrush(ink);
    p.setPen(QPen(ink, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(mouth);
    p.setPen(Qt::NoPen);

    // The tongue fades in with the mouth opening: open 0.2 gives alpha 0.44, and from about 0.455
    // it is fully opaque.
    const double tongue = std::clamp(2.2 * pose.open, 0.0, 1.0);
    if (tongue > 0.01) {
        p.save();
        // Clipping to the mouth path keeps the tongue ellipse inside the mouth at any opening.
        p.setClipPath(mouth, Qt::IntersectClip);
        p.setBrush(withAlpha(QColor(255, 143, 179), tongue));
        p.drawEllipse(QRectF(354.7, mouthY + 0.6 * pose.smile + 38 * pose.open - 10, 30, 20));
        p.restore();
    }
    p.restore();

    // The dots stay put while the gaze moves.
    for (std::size_t i = 0; i < thinkingDots.size(); ++i) {
        const double d = pose.dots[i];
        if (d <= 0.01)
            continue;
        const Dot& dot = thinkingDots[i];
        p.setBrush(withAlpha(PanelColors::lime(), d));
        p.drawEllipse(QPointF(dot.x, dot.y), dot.r, dot.r);
    }

    if (pose.spark > 0.01) {
        static const QPainterPath outline = starOutline();
        static const std::array<Star, 4> stars{{
            {1, QPointF(110, 190), QColor(185, 240, 79)},
            {1.25, QPointF(640, 150), QColor(255, 181, 71)},
            {0.8, QPointF(600, 300), QColor(48, 209, 88)},
            {0.7, QPointF(150, 330), QColor(255, 181, 71)},
        }};
        p.save();
        // They drift up as they fade.
        p.translate(0, -30 * (1 - pose.spark));
        // The stars reach full opacity while spark is above 0.625. As spark falls to 0 they rise
        // by 30 units.
        p.setOpacity(p.opacity() * std::min(1.6 * pose.spark, 1.0));
        for (const Star& star : stars) {
            p.save();
            p.translate(star.at);
            p.scale(star.scale, star.scale);
            p.setBrush(star.color);
            p.drawPath(outline);
            p.restore();
        }
        p.restore();
    }
    p.restore();
}

} // namespace MascotFace
