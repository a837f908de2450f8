/*
 * Turns MotionRules curves and transitions into the value types views read. Times become rounded
 * milliseconds, and eases map to Qt's standard curves. A spring carries its SpringAnimation
 * parameters plus a custom easing, taken from a fixed table of damping fractions, that replays a
 * unit spring over its settling time.
 */
#include "UI/Kit/Tokens/MotionCurve.h"

#include <cmath>
#include <cstdlib>

namespace {

int millis(double seconds)
{
    return static_cast<int>(std::lround(seconds * 1000.0));
}

// Over its settling time, a spring's course depends only on its damping
// fraction, so one easing function per fraction the tokens use draws the
// exact physics. (QEasingCurve takes a plain function, no state.)
template <int Permille> qreal springEasing(qreal progress)
{
    // Each instantiation computes its unit spring and settling time once, on first call. Progress
    // from 0 to 1 is stretched to 0 to settle seconds.
    static const MotionRules::Spring unit{1.0, Permille / 1000.0, 0};
    static const double settle = MotionRules::settleSeconds(unit);
    // Returning exactly 1 at the end hides any residue still inside the settling tolerance.
    if (progress >= 1)
        return 1;
    return MotionRules::springValue(unit, progress * settle);
}

struct EasingRow {
    int permille;
    QEasingCurve::EasingFunction function;
};
constexpr EasingRow springEasings[] = {
    {720, springEasing<720>}, {750, springEasing<750>}, {860, springEasing<860>},   {880, springEasing<880>},
    {900, springEasing<900>}, {920, springEasing<920>}, {1000, springEasing<1000>},
};

// The function of the nearest fraction the table holds.
QEasingCurve::EasingFunction springEasingFor(double fraction)
{
    // On a tie the earlier row stays, since only a strictly smaller distance replaces best. For
    // example, 0.81 becomes 810, which is 50 from 860 and 60 from 750, so 860 is chosen.
    const long permille = std::lround(fraction * 1000);
    const EasingRow* best = &springEasings[0];
    for (const EasingRow& row : springEasings) {
        if (std::labs(row.permille - permille) < std::labs(best->permille - permille))
            best = &row;
    }
    return best->function;
}

} // namespace

MotionCurve MotionCurve::from(const MotionRules::Curve& c)
{
    MotionCurve m;
    m.duration = millis(c.seconds);
    m.delay = millis(c.delay);
    switch (c.ease) {
    case MotionRules::Ease::spring: {
        m.isSpring = true;
        m.response = c.spring.response;
        m.dampingFraction = c.spring.dampingFraction;
        m.spring = MotionRules::qtSpring(c.spring);
        m.damping = MotionRules::qtDamping(c.spring);
        m.easing = QEasingCurve();
        // Any damping fraction gets an easing this way, even one the table lacks, by snapping to
        // the nearest row.
        m.easing.setCustomType(springEasingFor(c.spring.dampingFraction));
        break;
    }
    case MotionRules::Ease::easeInOut:
        m.easing = QEasingCurve(QEasingCurve::InOutQuad);
        break;
    case MotionRules::Ease::easeOut:
        m.easing = QEasingCurve(QEasingCurve::OutQuad);
        break;
    case MotionRules::Ease::none:
        m.easing = QEasingCurve(QEasingCurve::Linear);
        break;
    }
    return m;
}

MotionTransition MotionTransition::from(const MotionRules::Transition& t)
{
    MotionTransition m;
    m.insert = MotionCurve::from(t.insert);
    m.fromScale = t.fromScale;
    m.fromOpacity = t.fromOpacity;
    m.remove = MotionCurve::from(t.remove);
    m.toScale = t.toScale;
    m.toOpacity = t.toOpacity;
    return m;
}
