/*
 * Maps each motion token to a Curve: a spring whose response scales with the motion factor, or
 * under reduced motion a fixed ease-in-out whose length scales with it, while press, selection and
 * hover follow their own rules. Each spring Curve gets its length from settleSeconds, so the
 * closed-form spring solution below also sets Curve::seconds. The same spring is also turned into
 * unit-mass stiffness and damping, and into the per-step constants of Qt's SpringAnimation.
 */
#include "UI/Kit/Tokens/MotionRules.h"


#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace MotionRules {

namespace {

// A spring counts as settled once its distance from the target stays under 0.001 of the travel.
constexpr double settleTolerance = 0.001;
// The update step of SpringAnimation, in seconds.
constexpr double qtStepSeconds = 0.016;

// Undamped angular frequency in rad/s: response 0.24 gives 2π/0.24 ≈ 26.18.
double omega(const Spring& s)
{
    return 2 * std::numbers::pi / s.response;
}
// Overdamped springs are not among the tokens; they are treated as critical.
double zeta(const Spring& s)
{
    // The lower bound keeps the decay rate z*w above zero, which settleSeconds divides by; because
    // of the upper bound, only a fraction of 1 or more reaches the critical branches.
    return std::clamp(s.dampingFraction, 0.01, 1.0);
}

Curve springCurve(double response, double fraction, double blend = 0)
{
    Curve c;
    c.ease = Ease::spring;
    c.spring = {response, fraction, blend};
    // A spring Curve stores its settling time here, so it carries a length just as the fixed
    // curves do.
    c.seconds = settleSeconds(c.spring);
    return c;
}

Curve fixed(Ease ease, double seconds)
{
    Curve c;
    c.ease = ease;
    c.seconds = seconds;
    return c;
}

} // namespace

std::string_view name(Token token)
{
    switch (token) {
    case Token::snappy:
        return "snappy";
    case Token::open:
        return "open";
    case Token::morph:
        return "morph";
    case Token::collapse:
        return "collapse";
    case Token::peek:
        return "peek";
    case Token::split:
        return "split";
    case Token::press:
        return "press";
    case Token::selection:
        return "selection";
    case Token::hover:
        return "hover";
    }
    // Reached only for a value outside the enumerators, which then gets an empty name.
    return {};
}

Curve curve(Token token, double f, bool reduced)
{
    switch (token) {
    case Token::snappy:
        // A factor of 2 doubles both the spring response (0.48 s) and the reduced fade (0.3 s).
        return reduced ? fixed(Ease::easeInOut, 0.15 * f) : springCurve(0.24 * f, 0.9);
    case Token::open:
        return reduced ? fixed(Ease::easeInOut, 0.2 * f) : springCurve(0.36 * f, 0.86);
    case Token::morph:
        return reduced ? fixed(Ease::easeInOut, 0.2 * f) : springCurve(0.34 * f, 0.88);
    case Token::collapse:
        return reduced ? fixed(Ease::easeInOut, 0.2 * f) : springCurve(0.28 * f, 1.0);
    case Token::peek:
        return reduced ? fixed(Ease::easeInOut, 0.12 * f) : springCurve(0.15 * f, 0.9, 0.25);
    case Token::split:
        return reduced ? fixed(Ease::easeInOut, 0.2 * f) : springCurve(0.42 * f, 0.72);
    case Token::press:
        // press ignores both the factor and reduced motion and always gets the same spring.
        return springCurve(0.25, 0.75);
    case Token::selection:
        return fixed(Ease::easeInOut, reduced ? 0.12 : 0.2);
    case Token::hover:
        return fixed(Ease::easeOut, 0.12);
    }
    // A value outside the enumerators gets a default Curve: ease none and zero seconds.
    return {};
}

Transition content(double f, bool reduced)
{
    Transition t;
    if (reduced) {
        // Under reduced motion both directions use the same plain fade, with no change of scale.
        t.insert = fixed(Ease::easeInOut, 0.2 * f);
        t.remove = t.insert;
        t.fromOpacity = 0;
        t.toOpacity = 0;
        return t;
    }
    // Insertion springs up from 94 % scale and zero opacity after 0.04 s at factor 1. Removal is a
    // short ease-out to 96 % scale and zero opacity.
    t.insert = springCurve(0.3 * f, 0.92);
    t.insert.delay = 0.04 * f;
    t.fromScale = 0.94;
    t.fromOpacity = 0;
    t.remove = fixed(Ease::easeOut, 0.12 * f);
    t.toScale = 0.96;
    t.toOpacity = 0;
    return t;
}

Transition exit(double f, bool reduced)
{
    Transition t = content(f, reduced);
    if (!reduced) {
        // For an exit the new content appears at once at full size and opacity, so only the
        // removal animates. Under reduced motion, exit equals content.
        t.insert = fixed(Ease::none, 0);
        t.fromScale = 1;
        t.fromOpacity = 1;
    }
    return t;
}

double stiffness(const Spring& s)
{
    // For a unit mass k = ω², so a response of 0.24 gives about 685.4.
    return omega(s) * omega(s);
}

double dampingCoefficient(const Spring& s)
{
    // c = 2ζω, so snappy (0.24 s, 0.9) gives about 47.1.
    return 2 * zeta(s) * omega(s);
}

double springValue(const Spring& s, double t)
{
    const double w = omega(s), z = zeta(s);
    // The critical solution 1 − (1 + ωt)e^(−ωt) starts at 0 with zero velocity.
    if (z >= 1)
        return 1 - (1 + w * t) * std::exp(-w * t);
    // a is the decay rate and b the damped angular frequency; the sine term makes both x(0) and
    // x'(0) zero.
    const double a = z * w, b = w * std::sqrt(1 - z * z);
    return 1 - std::exp(-a * t) * (std::cos(b * t) + a / b * std::sin(b * t));
}

double springVelocity(const Spring& s, double t)
{
    const double w = omega(s), z = zeta(s);
    if (z >= 1)
        return w * w * t * std::exp(-w * t);
    const double a = z * w, b = w * std::sqrt(1 - z * z);
    // The derivative of the underdamped springValue: the cosine terms cancel, leaving ω²/b ·
    // e^(−at) · sin(bt).
    return std::exp(-a * t) * std::sin(b * t) * w * w / b;
}

double settleSeconds(const Spring& s)
{
    const double w = omega(s), z = zeta(s);
    if (z < 1) {
        // The oscillation never exceeds this envelope.
        const double amplitude = 1 / std::sqrt(1 - z * z);
        // For snappy at factor 1: amplitude 1/√0.19 ≈ 2.294, ln(2294) ≈ 7.74, and dividing by 0.9
        // × 26.18 ≈ 23.56 gives about 0.33 s.
        return std::log(amplitude / settleTolerance) / (z * w);
    }
    // Critical damping: (1 + wt) e^-wt falls monotonically; find where it crosses.
    double x = 1;
    // Solved by stepping ωt by 0.01. The crossing lies near ωt ≈ 9.23, so collapse (ω ≈ 22.44)
    // settles in about 0.41 s.
    while ((1 + x) * std::exp(-x) > settleTolerance)
        x += 0.01;
    return x / w;
}

double qtSpring(const Spring& s)
{
    // Snappy: 685.4 × 0.016 ≈ 10.97.
    return stiffness(s) * qtStepSeconds;
}

double qtDamping(const Spring& s)
{
    // Snappy: 47.1 × 0.016 ≈ 0.75, which is below the cap. Any coefficient above 62.5 is capped at
    // 1.
    return std::min(dampingCoefficient(s) * qtStepSeconds, 1.0);
}

} // namespace MotionRules
