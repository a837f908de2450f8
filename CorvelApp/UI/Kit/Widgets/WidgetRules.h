#pragma once

#include <CorvelCore/AgentSession.h>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <optional>
#include <string_view>

// The measured rules of the widget kit, the building blocks and the glyphs:
// everything a view lays out or times, computed without drawing.
namespace WidgetRules {

// --- Marquee ---
// Width of `text` on one line in the system font of `size` and `weight`
// (700 bold, 600 semibold, 500 medium, anything else regular), rounded up.
double marqueeWidth(const QString& text, double size, int weight);
// ceil(size * 1.3)
double marqueeHeight(double size);
inline constexpr double marqueeGap = 36;
struct MarqueeTiming {
    double speed = 0; // points per second
    double pause = 0; // seconds at the start of each cycle
    double cycle = 0; // seconds
};
MarqueeTiming marqueeTiming(double textWidth, double factor);
// Whether a text of `textWidth` scrolls in `available` points.
bool marqueeScrolls(double textWidth, double available, bool reduced);
// The row's horizontal shift at wall-clock `seconds`: 0 during the pause, then
// moving left until it reaches -(textWidth + gap) at the end of the cycle.
double marqueeShift(double textWidth, double factor, double seconds);
// Whether the leading edge fades at wall-clock `seconds` (only while moving).
bool marqueeLeadingFade(double textWidth, double factor, double seconds);

// --- Waveform ---
inline constexpr int waveformBars = 5;
inline constexpr double waveformWidth = 23;
inline constexpr double waveformBarWidth = 3;
// Height in points of bar `bar` (0...4) at time `t` (seconds already divided by the factor).
double waveformBarHeight(int bar, double height, bool playing, bool reduced, double t);
// The bars move in steps of a thirtieth of a second.
inline constexpr double waveformStepSeconds = 1.0 / 30;
// Whole steps in `elapsed` seconds of frame time not yet stepped. A step
// counts up to a quarter of a 60 Hz frame early, so that every second frame of
// a 60 Hz display makes one step although frame times jitter around 1/60 s;
// the caller keeps `elapsed - steps * waveformStepSeconds` (then a little
// below zero) for the next frame. At most an hour is counted at once.
int waveformSteps(double elapsed);

// --- Status badge and app icon ---
QColor statusColor(corvel::AgentStatus status);
// The glyph name in the badge, empty for idle.
std::string_view statusSymbol(corvel::AgentStatus status);
// The glyph's size as a fraction of the disc.
double statusSymbolScale(corvel::AgentStatus status);
// max(size * 0.44, 11)
double badgeDiameter(double iconSize);
// The badge's whole box (coloured disc plus its 1.5-point dark ring) in the
// icon's coordinates: bottom-right aligned, then moved 10 % right and 8 % down.
QRectF badgeRect(double iconSize);
bool showsBadge(std::optional<corvel::AgentStatus> status);

// --- Agent elapsed ---
// "Done" for a done session, else the elapsed clock text.
QString agentElapsedText(corvel::AgentStatus status, double elapsedSeconds);

// --- Chips ---
// Horizontal padding of a chip: 9 for a symbol-only chip, 11 with a title.
double chipPadding(const QString& title);

// --- Glyphs ---
// The side of the square an icon glyph is drawn in for a font size.
double glyphBox(double size);
double bluetoothLineWidth(double size);
QSizeF bluetoothFrame(double size);
// The rune's open path through six points inside `rect`.
QVector<QPointF> bluetoothPoints(const QRectF& rect);

// --- Logo disc ---
inline constexpr double appIconCanvasFraction = 0.8046875; // 103 / 128
inline constexpr double appIconScale = 128.0 / 103.0;
inline constexpr double brandFraction = 0.62;
double appIconPoints(double diameter);
bool showsRing(std::optional<corvel::AgentStatus> status);

// --- Compact glyphs ---
// Whole minutes until a start, rounded up (started events give 0 or less).
long long meetingMinutes(double secondsUntilStart);
QString meetingLabel(long long minutes);
QColor meetingColor(long long minutes, bool onDisc);
// Plant stages: seed, pemble, seedling, sapling, youngTree, fullTree, blossom.
int drawnPlantStage(int stage);
double focusTreeScale(int stage);
double zoomedPlantScale(int stage);

} // namespace WidgetRules
