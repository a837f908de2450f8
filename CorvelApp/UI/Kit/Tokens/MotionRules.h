#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pure rules behind the motion tokens: the speed setting, the slow-motion
// factor, the animation of each token, and how a spring becomes a Qt animation.
namespace MotionRules {

struct Spring {
    double response = 0;        // seconds of one undamped period
    double dampingFraction = 0; // 1 is critical damping
    double blend = 0;           // seconds over which a retargeted spring blends
    bool operator==(const Spring&) const = default;
};

// selection (a tab's selected state) and hover are fixed ease curves that
// ignore the factor: such small changes keep their pace at any speed.
enum class Token { snappy, open, morph, collapse, peek, split, press, selection, hover };
std::string_view name(Token token);

enum class Ease { spring, easeInOut, easeOut, none };

// One animation: a spring, or a curve of a fixed length.
struct Curve {
    Ease ease = Ease::none;
    Spring spring;      // when ease is spring
    double seconds = 0; // when ease is a curve; for a spring, its settling time
    double delay = 0;   // seconds before it starts
    bool operator==(const Curve&) const = default;
};

// The token's animation at motion factor `factor`: springs scaled by it,
// under reduced motion an ease-in-out fade scaled by it. `press` ignores both;
// `selection` (0.2 s, 0.12 s reduced) and `hover` (0.12 s) ignore the factor.
Curve curve(Token token, double factor, bool reduced);

// The content transitions. Insertion grows from `fromScale` and fades in;
// removal shrinks to `toScale` and fades out, scaled about the top centre.
struct Transition {
    Curve insert;
    double fromScale = 1, fromOpacity = 1;
    Curve remove;
    double toScale = 1, toOpacity = 1;
    bool operator==(const Transition&) const = default;
};
Transition content(double factor, bool reduced);
Transition exit(double factor, bool reduced);

// Spring physics for a unit mass: stiffness (2 pi / response)^2 and
// damping coefficient 4 pi * fraction / response.
double stiffness(const Spring& spring);
double dampingCoefficient(const Spring& spring);

// The spring's position and velocity from 0 at rest towards 1, t seconds in.
double springValue(const Spring& spring, double t);
double springVelocity(const Spring& spring, double t);

// When the spring stays within 0.1 % of its target from then on.
double settleSeconds(const Spring& spring);

// The same spring for Qt's SpringAnimation, which steps every 16 ms with
// v += spring * (to - x) - damping * v: spring = stiffness * 0.016 and
// damping = coefficient * 0.016, capped at 1 as SpringAnimation does.
double qtSpring(const Spring& spring);
double qtDamping(const Spring& spring);

} // namespace MotionRules
