/*
 * Advances the mascot's animation state one step at a time and publishes it as a Pose. step works
 * out a capped time delta, samples the pointer through the injected source and picks a gaze
 * target. It then eases or integrates each channel in turn (gaze, mood, mouth, blinks, idle
 * actions, jump, squash, ears, sprout, sparkles and dots) and copies the results into m_pose. poke
 * only sets counters and deadlines that later steps consume. All randomness comes from the seeded
 * generator, so a fixed seed, clock and pointer repeat the same motion.
 */
#include "UI/Kit/Mascot/MascotRig.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// value + (target - value) * (1 - base^dt): the same approach at any frame rate.
double ease(double value, double target, double base, double dt)
{
    // base is the fraction of the gap left after one second. With base 0.0005 and dt 1/30, one
    // step closes about 22% of the gap.
    return value + (target - value) * (1 - std::pow(base, dt));
}

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

MascotRig::MascotRig(PointerSource pointer, std::uint32_t seed) : m_pointerSource(std::move(pointer)), m_random(seed)
{
    m_taps.reserve(8);
}

double MascotRig::uniform(double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(m_random);
}

MascotRig::Point MascotRig::gazeTarget(double now, MascotMode mode, double still, bool pointerKnown)
{
    std::optional<Point> target;
    const std::vector<Rect>& screens = m_pointer.screens;
    // The pointer drives the gaze only within 4 seconds of its last move, and only when a screen
    // list exists.
    if (still < 4 && pointerKnown && !screens.empty()) {
        const Point at = m_pointer.at;
        const auto hit = std::find_if(screens.begin(), screens.end(), [&](const Rect& r) { return r.contains(at); });
        // A pointer on no listed screen is measured against the first screen.
        const Rect& frame = hit != screens.end() ? *hit : screens.front();
        const double midX = frame.x + frame.width / 2;
        // Desktop y grows downwards: the gaze is level with a line 40 points
        // under the screen's top edge, and a pointer below it is looked down at.
        const double top = frame.y + 40;
        // On a 1920x1080 screen at the origin, a pointer at (1440, 580) gives x = 480 / 576 = 0.83
        // and y = 540 / 324 = 1.67, which is clamped to 1.
        target = Point{std::clamp((at.x - midX) / std::max(0.3 * frame.width, 240.0), -1.0, 1.0),
                       std::clamp((at.y - top) / std::max(0.3 * frame.height, 200.0), -1.0, 1.0)};
    }
    if (!target) {
        // The wander target changes every 1.4 to 3.6 seconds; setting m_nextWander to 0 forces a
        // new target on the next step.
        if (now > m_nextWander) {
            m_wander = {uniform(-0.7, 0.7), uniform(-0.4, 0.35)};
            m_nextWander = now + uniform(1.4, 3.6);
        }
        target = m_wander;
    }
    // Speaking replaces the gaze only once the pointer has been still for 4 seconds, whereas
    // thinking always looks up and to the right, even at a live pointer.
    if (mode == MascotMode::speaking && still >= 4)
        target = Point{0.15 * std::sin(0.6 * now), 0};
    if (mode == MascotMode::thinking)
        target = Point{0.55 + 0.15 * std::sin(0.7 * now), -0.8};
    return *target;
}

void MascotRig::step(double now, MascotMode mode, double level, double)
{
    // A non-finite time leaves every field, including the pose, exactly as it was.
    if (!std::isfinite(now))
        return;
    // The voice level is a fraction; anything else would blow the scale up.
    level = std::clamp(finiteOr(level, 0), 0.0, 1.0);
    const bool idle = mode == MascotMode::idle;
    const bool listening = mode == MascotMode::listening;
    const bool thinking = mode == MascotMode::thinking;
    const bool speaking = mode == MascotMode::speaking;

    // 1. Time.
    if (!m_last) {
        m_last = now;
        m_nextBlink = now + uniform(1.2, 3.5);
        m_nextAct = now + uniform(5, 9);
    }
    const double elapsed = std::max(now - *m_last, 0.0);
    m_last = now;
    // A clock running backwards gives dt 0, and long gaps are capped at maxStep so the springs
    // cannot leap after a pause.
    const double dt = std::min(elapsed, maxStep);

    // 2. Pointer: it counts as moved beyond half a point.
    const bool pointerKnown = m_pointerSource && m_pointerSource(m_pointer) && std::isfinite(m_pointer.at.x) &&
                              std::isfinite(m_pointer.at.y);
    if (pointerKnown &&
        (std::abs(m_pointer.at.x - m_mouse.x) > 0.5 || std::abs(m_pointer.at.y - m_mouse.y) > 0.5)) {
        m_mouse = m_pointer.at;
        m_mouseAt = now;
    }
    const double still = now - m_mouseAt;

    // 3-4. Gaze.
    const Point target = gazeTarget(now, mode, still, pointerKnown);
    m_look.x = ease(m_look.x, target.x, 0.0005, dt);
    m_look.y = ease(m_look.y, target.y, 0.0005, dt);

    // 5-6. Mood.
    m_happy = ease(m_happy, now < m_happyUntil ? 1.0 : 0.0, 0.002, dt);
    m_blush = ease(m_blush, std::max(0.8 * m_happy, speaking ? 0.35 : 0.0), 0.05, dt);

    // 7-8. Mouth.
    double g = 0;
    double baseSmile = 14;
    double baseWidth = 46;
    if (listening) {
        g = 0.2 * level + 0.08;
        baseSmile = 10;
        baseWidth = 34;
    } else if (thinking) {
        baseSmile = 5;
        baseWidth = 30;
    } else if (speaking) {
        const double flutter = std::abs(std::sin(7.9 * now)) * (0.45 * std::sin(2.3 * now + 1) + 0.55) *
                               (0.4 * std::abs(std::sin(1.1 * now)) + 0.6);
        g = 0.9 * std::clamp(flutter, 0.0, 1.0);
        baseSmile = 12;
        baseWidth = 40 + 16 * g;
    }
    double openTarget = g;
    double smileTarget = baseSmile;
    double widthTarget = baseWidth;
    if (m_happy > 0.05) {
        openTarget = std::max(g, 0.42 * m_happy);
        smileTarget = baseSmile + 8 * m_happy;
        widthTarget = baseWidth + 14 * m_happy;
    }
    // Speaking uses a far faster approach, about 37% of the gap per 1/30 s step against about 21%
    // otherwise, so the mouth keeps up with the flutter.
    m_open = ease(m_open, openTarget, speaking ? 0.000001 : 0.001, dt);
    m_smile = ease(m_smile, smileTarget, 0.01, dt);
    m_width = ease(m_width, widthTarget, 0.01, dt);

    // 9. Blinks, some of them doubled.
    if (now > m_nextBlink && m_happy < 0.5) {
        m_blink = 1;
        if (m_double) {
            m_nextBlink = now + 0.16;
            m_double = false;
        } else {
            m_nextBlink = now + uniform(2.2, 5.6);
            m_double = uniform(0, 1) < 0.22;
        }
    }
    // A blink runs from 1 to 0 in about 0.13 s; the lid formula closes the eye fully at the
    // midpoint.
    m_blink = std::max(m_blink - 7.5 * dt, 0.0);

    // 10-11. Idle actions.
    if (idle && now > m_nextAct) {
        const double r = uniform(0, 1);
        if (r < 0.35) {
            m_flick = 1;
            m_flickSide = uniform(0, 1) < 0.5 ? -1 : 1;
        } else if (r < 0.6) {
            m_wiggle = 1;
        } else if (r < 0.8) {
            m_pokeHop = std::max(m_pokeHop, 0.45);
        } else {
            m_nextWander = 0;
        }
        m_nextAct = now + uniform(6, 11);
    }
    m_wiggle = std::max(m_wiggle - 0.9 * dt, 0.0);
    m_flick = std::max(m_flick - 2.5 * dt, 0.0);

    // 12. The jump, only from the ground.
    const double oldHop = m_hop;
    // A pending hop launches only from the ground and otherwise waits for landing. A poke gives a
    // speed of 630 against a gravity of 2600, which peaks about 76 art units up.
    if (m_pokeHop > 0 && oldHop <= 0.01) {
        m_vy = 300 * m_pokeHop + 330;
        m_squash.v -= 1.5 * m_pokeHop;
        m_pokeHop = 0;
    }
    const double vy = m_vy - 2600 * dt;
    const double hop = std::max(oldHop + dt * vy, 0.0);
    m_vy = vy;
    m_hop = hop;
    double impulse = 0;
    if (hop > 0) {
        impulse = -60;
    } else if (oldHop > 0) {
        const double k = std::clamp(vy / -600, 0.0, 1.3);
        m_squash.v += 2.4 * k;
        m_vy = 0;
        impulse = 900 * k;
    } else {
        // On the ground the vertical speed is held at zero or above, so gravity cannot build up.
        m_vy = std::max(vy, 0.0);
    }

    // 13-14. Breathing and the squash spring (semi-implicit).
    const double breath = std::sin(2.1 * now) * (speaking ? 0.008 : 0.014);
    const double squashTarget = speaking ? 0.03 * m_open : 0;
    // The velocity is updated before the position, which uses the new velocity; this keeps the
    // stiff spring stable at the capped dt.
    m_squash.v += dt * ((squashTarget - m_squash.x) * 180 - 12 * m_squash.v);
    m_squash.x += dt * m_squash.v;

    // 15-17. Listening ears, tilt, somersault.
    m_perk = ease(m_perk, listening ? level + 0.5 : 0.0, 0.02, dt);
    const double sway = thinking ? std::sin(now * 1.4) * 3.2 : std::sin(now * 0.9) * 1.1;
    // The tilt combines a decaying wiggle with three swings, a sway that is stronger while
    // thinking, and a lean toward the gaze.
    m_tilt = ease(m_tilt, 5 * m_wiggle * std::sin(6 * pi * m_wiggle) + sway + 2.4 * m_look.x, 0.05, dt);
    m_flip = std::max(m_flip - 1.6 * dt, 0.0);

    // 18. Ears.
    const double base = 5 * m_perk - 2 - 1.5 * m_happy;
    const double flick = 6 * m_flick * std::sin(4 * pi * m_flick);
    // The ears swing against the tilt, which excludes the sway, with opposite signs for each ear.
    const double counter = 0.4 * (m_tilt - sway);
    const double jolt = -0.6 * impulse;
    const double leftTarget = base + (m_flickSide < 0 ? flick : 0) + 0.8 * std::sin(1.7 * now);
    m_earL.v += dt * (jolt + counter + 90 * (leftTarget - m_earL.x) - 7 * m_earL.v);
    m_earL.x += dt * m_earL.v;
    const double rightTarget = base + (m_flickSide > 0 ? flick : 0) + 0.8 * std::sin(1.7 * now + 1.3);
    m_earR.v += dt * (jolt - counter + 90 * (rightTarget - m_earR.x) - 7 * m_earR.v);
    m_earR.x += dt * m_earR.v;

    // 19. Leaf.
    const double leafTarget = (thinking ? 5 * std::sin(2.6 * now) : 2.5 * std::sin(1.3 * now)) - 0.6 * m_tilt;
    m_pemble.v += dt * (70 * (leafTarget - m_pemble.x) - 5 * m_pemble.v - 0.25 * impulse);
    m_pemble.x += dt * m_pemble.v;

    // 20-21. Sparkles and thinking dots (a fixed fraction per frame).
    m_spark = std::max(m_spark - 1.1 * dt, 0.0);
    for (std::size_t i = 0; i < m_dots.size(); ++i) {
        const double dotTarget =
            thinking ? 0.35 + 0.65 * std::max(std::sin(4 * now - 0.9 * double(i)), 0.0) : 0.0;
        m_dots[i] += 0.2 * (dotTarget - m_dots[i]);
    }

    // 22. The pose.
    Pose& p = m_pose;
    p.hop = hop;
    // The flip falls from 1 at 1.6 per second, adding one full 360-degree turn over about 0.63 s.
    p.tilt = m_flip > 0 ? m_tilt + 360 * (1 - m_flip) : m_tilt;
    const double s = listening ? 1.03 + 0.05 * level : 1;
    p.sx = s * (1 + 0.5 * m_squash.x - 0.5 * breath);
    p.sy = s * (1 - m_squash.x + breath);
    p.earL = std::clamp(m_earL.x, -7.0, 4.5);
    // The right ear's angle is negated and clamped to the mirrored range, so both ears swing
    // symmetrically.
    p.earR = std::clamp(-m_earR.x, -4.5, 7.0);
    p.pemble = std::clamp(m_pemble.x, -8.0, 8.0);
    p.look = m_look;
    p.wide = (listening ? 1.08 : 1.0) * (1 - 0.3 * m_happy);
    // With blink at 0.5 the lid is 1 - 0.92 = 0.08 and the eye is nearly shut; at 0 or 1 it is
    // fully open.
    p.lid = 1 + 0.92 * std::sin(-pi * std::min(m_blink, 1.0));
    p.happy = m_happy;
    p.open = m_open;
    p.smile = m_smile;
    p.blush = m_blush;
    p.spark = m_spark;
    p.dots = m_dots;
    p.mouthWidth = m_width;
}

void MascotRig::poke(double now)
{
    if (!std::isfinite(now))
        return;
    // Taps more than 1.6 s old are dropped, so only recent taps count toward a somersault.
    std::erase_if(m_taps, [now](double t) { return !(now - t < 1.6); });
    m_taps.push_back(now);
    m_pokeHop = 1;
    m_happyUntil = now + 1.6;
    m_spark = 1;
    // Five taps, each within 1.6 s of the newest, trigger a somersault and restart the count.
    if (m_taps.size() >= 5) {
        m_flip = 1;
        m_taps.clear();
    }
}
