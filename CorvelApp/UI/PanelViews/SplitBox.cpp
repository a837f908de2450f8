/*
 * Animates t for one split through a chain of single-shot timers. start resets t to 0, kick
 * launches the spring after kickDelay, and settle clears active after a delay counted from kick.
 * Each timer carries the generation it was made for, and every spring frame reaches t through
 * setT.
 */
#include "UI/PanelViews/SplitBox.h"

#include "UI/Kit/Tokens/Motion.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

SplitBox::SplitBox(QObject* parent) : QObject(parent)
{
    m_spring.setStartValue(0.0);
    m_spring.setEndValue(1.0);
    connect(&m_spring, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setT(value.toDouble()); });
}

void SplitBox::setMotion(Motion* motion)
{
    if (m_motion == motion)
        return;
    m_motion = motion;
    Q_EMIT motionChanged();
}

void SplitBox::start()
{
    const int generation = ++m_generation;
    // The spring is stopped first so that a frame from an earlier split cannot overwrite this 0.
    m_spring.stop();
    setActive(true);
    setT(0);
    QTimer::singleShot(kickDelay, this, [this, generation] { kick(generation); });
}

void SplitBox::kick(int generation)
{
    if (generation != m_generation)
        return;
    if (!m_motion) {
        // Without motion the bubble jumps to its place and the split ends at once.
        setT(1);
        settle(generation);
        return;
    }
    const MotionCurve curve = m_motion->split();
    m_spring.stop();
    m_spring.setDuration(std::max(curve.duration, 1));
    m_spring.setEasingCurve(curve.easing);
    // Starting from the current t rather than 0 keeps the spring continuous with what is already
    // drawn.
    m_spring.setStartValue(m_t);
    m_spring.setEndValue(1.0);
    m_spring.start();
    const std::chrono::milliseconds settleDelay(m_motion->ms(settleSeconds));
    QTimer::singleShot(settleDelay, this, [this, generation] { settle(generation); });
}

void SplitBox::settle(int generation)
{
    if (generation != m_generation)
        return;
    setActive(false);
}

QPointF SplitBox::mid(const QRectF& bubble, double layoutWidth, QSizeF panel, double t, bool active,
                      bool reduced)
{
    const QPointF centre = bubble.center();
    if (!active || reduced)
        return centre;
    // Example: panel 400 wide, layout 300, bubble 40 wide centred at x 330 gives start 318, so t
    // 0.5 draws at 324.
    const double start = panel.width() * 0.5 + layoutWidth * 0.5 - 0.8 * bubble.width();
    return QPointF(start + (centre.x() - start) * t, centre.y());
}

double SplitBox::symbolScale(double t)
{
    return 0.55 + 0.45 * std::min(t, 1.15);
}

void SplitBox::setT(double t)
{
    if (m_t == t)
        return;
    m_t = t;
    Q_EMIT tChanged();
}

void SplitBox::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}
