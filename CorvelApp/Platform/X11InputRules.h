#pragma once

#include <QPointF>
#include <QRect>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// The arithmetic between what the X input extension reports and what
// GlobalInput publishes, kept free of the X connection so it can be checked
// with made-up numbers.
namespace X11InputRules {

// One step of scrolling in points. libinput's X driver reports 15 valuator
// units of finger travel (about one pointer pixel each) per step, so with 15
// a touchpad's deltas come out close to the distance the fingers moved; one
// notch of a wheel moves as far.
inline constexpr double pointsPerStep = 15;

// One scroll axis of a device: an XI 2.1 scroll class.
struct ScrollAxis {
    int valuator = 0;
    // Valuator units per step of scrolling. Negative when the driver inverts
    // the axis itself (synaptics' natural scrolling has a negative distance).
    double increment = 1;
    bool horizontal = false;
};

// A 32.32 fixed-point number of the input extension.
double fromFixed(std::int32_t integral, std::uint32_t fraction);

// The valuators an event carries: `mask` has a bit per valuator number (bit 0
// of the first word is valuator 0) and `values` one value per set bit, in
// order. Pairs of valuator number and value; values missing at the end of a
// short event are left out.
std::vector<std::pair<int, double>> valuators(std::span<const std::uint32_t> mask, std::span<const double> values);

// How far the fingers moved, in points, for the scroll valuators among
// `deltas` (valuator number and relative motion). X counts scroll steps the
// way the view moves: positive scrolls down or right. Without natural
// scrolling the fingers move with the view; with it they move with the
// content, the other way (an axis with a negative increment is inverted by
// its driver: natural unless the setting says otherwise). The result follows
// the fingers, whatever the setting: dx positive when they move right, dy
// positive when they move up.
QPointF fingerTravel(std::span<const ScrollAxis> axes, std::span<const std::pair<int, double>> deltas,
                     bool naturalScrolling);

// The step of a legacy scroll button, in points: 4 up, 5 down, 6 left,
// 7 right, read as the fingers of traditional scrolling would move (up is dy
// positive, right is dx positive). Nothing for other buttons.
std::optional<QPointF> wheelStep(int button);

// A screen as Qt lays it out: its geometry in logical pixels and its device
// pixel ratio. Qt keeps each screen's top-left corner where X has it and
// scales the rest of it.
struct Screen {
    QRect logical;
    double ratio = 1;
};

// A position on the X root window (device pixels) in Qt's global logical
// coordinates: scaled about the top-left corner of the screen holding it.
// Outside every screen the first screen's ratio applies; without screens the
// position is kept.
QPointF toLogical(QPoint device, std::span<const Screen> screens);

} // namespace X11InputRules
