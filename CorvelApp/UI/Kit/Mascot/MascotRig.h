#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

// What the assistant is doing, as the mascot shows it.
enum class MascotMode { idle, listening, thinking, speaking };

// The mascot's little physics and behaviour simulation: springs for the ears,
// the leaf and the body's squash, a jump with gravity, random blinks, glances
// and idle actions, and the face's eased expression. The view calls step()
// once per drawn frame and draws pose(); a tap calls poke(). Lengths are art
// units (the art is 728 x 784), angles degrees, times seconds on the clock
// the caller passes. Deterministic for a given seed and pointer. Plain C++,
// one per view, GUI thread.
class MascotRig {
public:
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };
    // A screen's frame in desktop coordinates (y grows downwards).
    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    };
    // The pointer and the screens (the main one first), in desktop coordinates.
    struct Pointer {
        Point at;
        std::vector<Rect> screens;
    };
    // Fills in where the pointer is; false when that is unknown (it then
    // counts as not moving). Called once per step with the same record, so
    // its list of screens keeps its storage.
    using PointerSource = std::function<bool(Pointer& into)>;

    struct Spring {
        double x = 0;
        double v = 0;
    };

    // The drawn record of one frame.
    struct Pose {
        double hop = 0;  // height above the resting position, art units
        double tilt = 0; // rotation of the figure, clockwise positive
        double sx = 1;
        double sy = 1;
        double earL = 0;
        double earR = 0;
        double pemble = 0; // the leaf's rotation
        Point look;        // gaze, each axis -1...1; positive y looks down
        double wide = 1;   // eye width factor
        double lid = 1;    // 1 open, near 0 closed
        double happy = 0;  // 0...1, open eyes into happy arcs
        double mouthWidth = 46;
        double open = 0;
        double smile = 14;
        double blush = 0;
        double spark = 0;
        std::array<double, 3> dots{0, 0, 0}; // the thinking dots' intensities
    };

    // `pointer` may be empty (the mascot then only wanders); `seed` fixes the random draws.
    explicit MascotRig(PointerSource pointer = {}, std::uint32_t seed = std::random_device{}());

    // Advances to `now` and rewrites the pose. `level` (0...1) is the input
    // level, used while listening; `size` is accepted and not used. A
    // non-finite time is ignored; a long gap advances the springs by 0.05 s.
    void step(double now, MascotMode mode, double level, double size = 0);
    // A tap at `now`: a jump, a happy face and sparkles; five taps within
    // 1.6 s make a somersault.
    void poke(double now);

    const Pose& pose() const { return m_pose; }

    // For tests: the scheduled random times and the taps being counted.
    double nextBlink() const { return m_nextBlink; }
    double nextAction() const { return m_nextAct; }
    double nextWander() const { return m_nextWander; }
    Point wander() const { return m_wander; }
    std::size_t tapCount() const { return m_taps.size(); }
    // For tests: where the last step was told the pointer is.
    const Pointer& lastPointer() const { return m_pointer; }

    // The longest step the springs take, seconds.
    static constexpr double maxStep = 0.05;

private:
    double uniform(double low, double high);
    // The gaze target for this step.
    Point gazeTarget(double now, MascotMode mode, double still, bool pointerKnown);

    PointerSource m_pointerSource;
    Pointer m_pointer;
    std::mt19937 m_random;

    Pose m_pose;
    std::optional<double> m_last; // none: never stepped
    double m_hop = 0;
    double m_vy = 0;
    Spring m_squash;
    double m_tilt = 0;
    double m_flip = 0;
    Spring m_earL;
    Spring m_earR;
    Spring m_pemble;
    Point m_look;
    Point m_wander;
    double m_nextWander = 0;
    double m_blink = 0;
    double m_nextBlink = 0;
    bool m_double = false;
    double m_happy = 0;
    double m_open = 0;
    double m_smile = 14;
    double m_width = 46;
    double m_blush = 0;
    double m_spark = 0;
    double m_perk = 0;
    double m_nextAct = 0;
    double m_wiggle = 0;
    double m_flick = 0;
    double m_flickSide = 1;
    double m_pokeHop = 0;
    double m_happyUntil = 0;
    std::vector<double> m_taps;
    Point m_mouse{-1, -1};
    double m_mouseAt = -1e9;
    std::array<double, 3> m_dots{0, 0, 0};
};
