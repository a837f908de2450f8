#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

class Defaults;

// How much slower (above 1) or faster every panel duration runs: the
// slow-motion factor times the user's speed setting.
namespace MotionFactor {

// The user default holding the speed setting.
inline const QString speedKey = QStringLiteral("corvel.speed");

inline constexpr double minSpeed = 0.6;
inline constexpr double maxSpeed = 1.6;

// The stored "corvel.speed": 0 or absent counts as 1, anything else is
// clamped to 0.6 ... 1.6.
double speed(std::optional<double> stored);
// The same read from the defaults; 1 without defaults.
double speed(const Defaults* defaults);

// The number after the first "--slowmo=" when it is above 0; otherwise
// `environment` (CORVEL_SLOWMO) when it is a number above 0; otherwise 1.
// A factor of 0 or below would make every dwell end at once.
double slowMotion(const std::vector<std::string>& arguments, const std::optional<std::string>& environment);

// `slowMotion` times the speed read now.
double factor(double slowMotion, const Defaults* defaults);

} // namespace MotionFactor
