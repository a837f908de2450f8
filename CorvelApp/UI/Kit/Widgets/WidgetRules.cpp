/*
 * Pure functions that compute sizes, timings, colours and glyph geometry for the widget kit from
 * plain numbers and agent status, without drawing. The marquee functions all go through
 * marqueeTiming, so the shift and the fade agree on speed, pause and cycle. The waveform functions
 * give a bar's height at a phase, and how many fixed steps a stretch of frame time holds. Plant
 * stages are clamped by drawnPlantStage before either plant scale is chosen.
 */
#include "UI/Kit/Widgets/WidgetRules.h"

#include "UI/Kit/Tokens/ElapsedText.h"
#include "UI/Kit/Tokens/Palette.h"
#include "UI/Kit/Tokens/Typo.h"

#include <QFontMetricsF>

#include <algorithm>
#include <array>
#include <cmath>

namespace WidgetRules {

namespace {

// Per-bar phase speed and peak fraction, indexed by bar 0 to 4.
constexpr std::array<double, 5> barSpeed{5.1, 6.7, 4.3, 7.9, 5.9};
constexpr std::array<double, 5> barAmplitude{0.55, 0.85, 1.0, 0.75, 0.5};

QFont::Weight marqueeWeight(int weight)
{
    // Only the exact values 700, 600 and 500 give a heavier weight; 800, for one, falls to Normal.
    switch (weight) {
    case 700:
        return QFont::Bold;
    case 600:
        return QFont::DemiBold;
    case 500:
        return QFont::Medium;
    default:
        return QFont::Normal;
    }
}

double positiveMod(double a, double b)
{
    // fmod keeps the sign of a, so negative times wrap into [0, b): positiveMod(-1, 5) gives 4.
    const double r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

} // namespace

double marqueeWidth(const QString& text, double size, int weight)
{
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(Typo::font(size, marqueeWeight(weight)));
    return std::ceil(metrics.horizontalAdvance(text));
}

double marqueeHeight(double size)
{
    return std::ceil(size * 1.3);
}

MarqueeTiming marqueeTiming(double textWidth, double factor)
{
    MarqueeTiming t;
    // A larger factor slows the row and lengthens the pause. With factor 2 the speed is 15 points
    // per second and the pause 3.6 s, so a 114-point text cycles in (114 + 36) / 15 + 3.6 = 13.6
    // s.
    t.speed = 30.0 / factor;
    t.pause = 1.8 * factor;
    t.cycle = (textWidth + marqueeGap) / t.speed + t.pause;
    return t;
}

bool marqueeScrolls(double textWidth, double available, bool reduced)
{
    return textWidth > available && !reduced;
}

double marqueeShift(double textWidth, double factor, double seconds)
{
    const MarqueeTiming timing = marqueeTiming(textWidth, factor);
    const double t = positiveMod(seconds, timing.cycle);
    // With those numbers, 5.6 s into the cycle gives -(5.6 - 3.6) * 15 = -30.
    return t < timing.pause ? 0.0 : -(t - timing.pause) * timing.speed;
}

bool marqueeLeadingFade(double textWidth, double factor, double seconds)
{
    const MarqueeTiming timing = marqueeTiming(textWidth, factor);
    return positiveMod(seconds, timing.cycle) >= timing.pause;
}

double waveformBarHeight(int bar, double height, bool playing, bool reduced, double t)
{
    // An out-of-range bar takes the first or last bar's constants, but the sine's phase offset
    // below still uses the unclamped bar.
    const auto i = static_cast<std::size_t>(std::clamp(bar, 0, waveformBars - 1));
    // Not playing, every bar is 20 % of height. Playing but reduced, each bar is a fixed fraction
    // of its amplitude. Playing, the sine is mapped to 0..1, scaled by 0.72 and the amplitude,
    // over a floor of 0.28.
    double h = 0.2;
    if (playing && reduced)
        h = 0.45 * 0.72 * barAmplitude[i] + 0.28;
    else if (playing)
        h = ((std::sin(bar * 1.7 + t * barSpeed[i]) + 1) / 2) * 0.72 * barAmplitude[i] + 0.28;
    // Never below 3 points, the bar width: height 14 when not playing gives 2.8, raised to 3.
    return std::max(height * h, 3.0);
}

int waveformSteps(double elapsed)
{
    // A step is 1/30 s, and `early` adds 1/240 s. Two frames of 0.0165 s give (0.033 + 0.0042) /
    // 0.0333, floored to 1 step, leaving -0.0003 s for the caller to carry.
    constexpr double early = 0.25 / 60;
    // A longer pause is counted over the next frames, so the count always fits.
    constexpr double longest = 3600;
    // Written this way so NaN, like zero and negatives, gives no steps.
    if (!(elapsed > 0))
        return 0;
    // The one-hour cap keeps the count at 108 000 or fewer, well inside int.
    return static_cast<int>(std::floor((std::min(elapsed, longest) + early) / waveformStepSeconds));
}

QColor statusColor(corvel::AgentStatus status)
{
    switch (status) {
    case corvel::AgentStatus::idle:
        return Palette::gray();
    case corvel::AgentStatus::working:
        return Palette::accent();
    case corvel::AgentStatus::needsInput:
        return Palette::orange();
    case corvel::AgentStatus::done:
        return Palette::green();
    }
    // Reached only by a value outside the enumerators, which falls back to gray.
    return Palette::gray();
}

std::string_view statusSymbol(corvel::AgentStatus status)
{
    switch (status) {
    case corvel::AgentStatus::working:
        return "ellipsis";
    case corvel::AgentStatus::needsInput:
        return "exclamationmark";
    case corvel::AgentStatus::done:
        return "checkmark";
    case corvel::AgentStatus::idle:
        break;
    }
    // Idle, like any unlisted value, gives an empty view; statusSymbolScale likewise gives 0.
    return {};
}

double statusSymbolScale(corvel::AgentStatus status)
{
    switch (status) {
    case corvel::AgentStatus::working:
        return 0.5;
    case corvel::AgentStatus::needsInput:
        return 0.58;
    case corvel::AgentStatus::done:
        return 0.52;
    case corvel::AgentStatus::idle:
        break;
    }
    return 0;
}

double badgeDiameter(double iconSize)
{
    return std::max(iconSize * 0.44, 11.0);
}

QRectF badgeRect(double iconSize)
{
    const double box = badgeDiameter(iconSize) + 3;
    // The box is the disc plus 3, for the 1.5-point ring on each side. Icon 40 gives disc 17.6 and
    // box 20.6, at x 40 - 20.6 + 4 = 23.4 and y 40 - 20.6 + 3.2 = 22.6.
    return QRectF(iconSize - box + iconSize * 0.1, iconSize - box + iconSize * 0.08, box, box);
}

bool showsBadge(std::optional<corvel::AgentStatus> status)
{
    return status && *status != corvel::AgentStatus::idle;
}

QString agentElapsedText(corvel::AgentStatus status, double elapsedSeconds)
{
    return status == corvel::AgentStatus::done ? QStringLiteral("Done") : elapsedText(elapsedSeconds);
}

double chipPadding(const QString& title)
{
    return title.isEmpty() ? 9 : 11;
}

double glyphBox(double size)
{
    return size * 1.2;
}

double bluetoothLineWidth(double size)
{
    return std::max(size * 0.13, 1.4);
}

QSizeF bluetoothFrame(double size)
{
    return QSizeF(size * 1.05, size * 1.15);
}

QVector<QPointF> bluetoothPoints(const QRectF& rect)
{
    // Offsets scale with the smaller side about the centre, so the rune keeps its proportions in a
    // non-square rect.
    const double s = std::min(rect.width(), rect.height());
    const double cx = rect.center().x(), cy = rect.center().y();
    return {
        {cx - 0.24 * s, cy - 0.22 * s},
        {cx + 0.24 * s, cy + 0.22 * s},
        {cx, cy + 0.46 * s},
        {cx, cy - 0.46 * s},
        {cx + 0.24 * s, cy - 0.22 * s},
        {cx - 0.24 * s, cy + 0.22 * s},
    };
}

double appIconPoints(double diameter)
{
    // A 103-point disc gives a 128-point icon.
    return diameter / appIconCanvasFraction;
}

bool showsRing(std::optional<corvel::AgentStatus> status)
{
    return showsBadge(status);
}

long long meetingMinutes(double secondsUntilStart)
{
    // 61 s gives 2 minutes, anything from 0 to -60 s gives 0, and longer past starts give
    // negatives.
    return static_cast<long long>(std::ceil(secondsUntilStart / 60.0));
}

QString meetingLabel(long long minutes)
{
    // Zero and negatives read "Now"; 5 reads "5m".
    return minutes < 1 ? QStringLiteral("Now") : QString::number(minutes) + QLatin1Char('m');
}

QColor meetingColor(long long minutes, bool onDisc)
{
    if (onDisc)
        return Palette::ink();
    // Two minutes or more is orange, and one or less is red; on the disc, ink is used at every
    // count.
    return minutes > 1 ? Palette::orange() : Palette::red();
}

int drawnPlantStage(int stage)
{
    // Stage 0 and below draw as 1, and anything above 6 draws as 6.
    return stage <= 0 ? 1 : std::min(stage, 6);
}

double focusTreeScale(int stage)
{
    // Smaller plants get larger scales; stages 4 to 6 share the last one.
    switch (drawnPlantStage(stage)) {
    case 1:
        return 1.55;
    case 2:
        return 1.35;
    case 3:
        return 1.18;
    default:
        return 1.05;
    }
}

double zoomedPlantScale(int stage)
{
    switch (drawnPlantStage(stage)) {
    case 1:
        return 1.7;
    case 2:
        return 1.62;
    case 3:
        return 1.416;
    default:
        return 1.26;
    }
}

} // namespace WidgetRules
