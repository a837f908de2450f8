/*
 * Pure helpers that turn the voice assistant's state into what the voice view shows: the waving
 * bars, the mascot's mode, the rotating hints, the wording of switches, notices and permission
 * prompts, the check mark's stroke, the glow's weights and colours, and motion curves. Phases
 * arrive as VoicePhaseKind ints and looks as GlowMode ints. Nothing keeps state beyond constant
 * tables, so any call can be made in any order.
 */
#include "UI/PanelParts/Voice/VoiceLook.h"

#include "UI/PanelParts/Voice/VoiceLayout.h"

#include "Panel/GlowController.h"
#include "UI/Kit/Mascot/MascotCanvas.h"
#include "UI/Kit/Tokens/Typo.h"
#include "UI/PanelParts/Voice/VoicePhaseKind.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <cmath>

double VoiceLook::referenceSeconds(double msSinceEpoch)
{
    // Seconds counted from referenceEpoch rather than from the Unix epoch.
    return msSinceEpoch / 1000 - referenceEpoch;
}

QPointF VoiceLook::barMotion(int phase, bool speaking, double level)
{
    // Speaking overrides the phase. Listening scales both values with the level, e.g. level 0.5
    // gives (0.625, 4).
    if (speaking)
        return {1, 7};
    switch (phase) {
    case VoicePhaseKind::Listening:
        return {0.25 + 0.75 * level, 2 + 4 * level};
    case VoicePhaseKind::Thinking:
        return {0.6, 3.5};
    case VoicePhaseKind::Working:
        return {0.8, 5};
    default:
        return {0, 1};
    }
}

double VoiceLook::barHeight(int bar, double t, double amp, double speed)
{
    // Zero amplitude draws a flat bar. Otherwise each bar is shifted 1.3 radians from its
    // neighbour so they wave out of step; at amplitude 1 heights run from 7.4 to 19.4.
    if (amp == 0)
        return 6.8;
    return 5 + 12 * (0.2 + amp * (std::sin(t * speed + 1.3 * bar) + 1) / 2);
}

int VoiceLook::mascotMode(int phase, bool speaking)
{
    // Speaking shows the speaking mascot whatever the phase.
    if (speaking)
        return QmlMascotMode::Speaking;
    switch (phase) {
    case VoicePhaseKind::Listening:
        return QmlMascotMode::Listening;
    case VoicePhaseKind::Thinking:
    case VoicePhaseKind::Working:
        return QmlMascotMode::Thinking;
    default:
        return QmlMascotMode::Idle;
    }
}

QString VoiceLook::contentTag(int phase)
{
    // Any other phase, including off and listening, uses the listening content.
    switch (phase) {
    case VoicePhaseKind::Thinking:
    case VoicePhaseKind::Working:
        return QStringLiteral("work");
    case VoicePhaseKind::Done:
    case VoicePhaseKind::Error:
        return QStringLiteral("done");
    default:
        return QStringLiteral("listen");
    }
}

QString VoiceLook::mascotTip(int phase)
{
    return phase == VoicePhaseKind::Listening ? QStringLiteral("Done talking") : QStringLiteral("Stop");
}

int VoiceLook::hintIndex(double t)
{
    // Each hint shows for 3.5 seconds. The double modulo keeps negative times in range, e.g. step
    // -1 gives hintCount - 1.
    const auto step = static_cast<long long>(std::floor(t / 3.5));
    return int(((step % hintCount) + hintCount) % hintCount);
}

QString VoiceLook::hint(int index)
{
    static const std::array<const char*, hintCount> hints{
        "“Open Notes”",
        "“Set a timer for 10 minutes”",
        "“Turn on dark mode”",
        "“Play lofi on YouTube”",
        "“What's the weather today?”",
        "“Volume 40”",
        "“Make a note saying call mom”",
        "“What's 18 percent of 2400?”",
    };
    // The index wraps the same way, so any int picks a hint.
    return QStringLiteral("Try ") +
           QString::fromUtf8(hints[std::size_t(((index % hintCount) + hintCount) % hintCount)]);
}

QString VoiceLook::wakeSwitchText(const QString& name, bool on)
{
    return QStringLiteral("Hey ") + name + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
}

QString VoiceLook::wakeSwitchTip(const QString& name)
{
    // The microphone light of the desktop's privacy indicator, where it has one.
    return QStringLiteral("Listen for “Hey ") + name +
           QStringLiteral("” all the time (the microphone stays in use)");
}

QString VoiceLook::controlNotice(const QString& name)
{
    return name + QStringLiteral(" is controlling your computer. Press Esc to stop.");
}

// Keeps the end of the text, the most recent words, within `lines` lines. If only one word is left
// it is returned after the ellipsis even if it still overflows.
QString VoiceLook::headCut(const QString& text, double width, const QFont& font, int lines)
{
    const QFontMetricsF metrics(font);
    const auto lineCount = [&](const QString& candidate) {
        const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max(width, 1.0), 100000),
                                                Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, candidate);
        return int(std::lround(box.height() / metrics.lineSpacing()));
    };
    if (lineCount(text) <= lines)
        return text;
    // Drop words from the front until the rest, after an ellipsis, fits.
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    while (words.size() > 1) {
        words.removeFirst();
        const QString candidate = QStringLiteral("…") + words.join(QLatin1Char(' '));
        if (lineCount(candidate) <= lines)
            return candidate;
    }
    return QStringLiteral("…") + words.value(0);
}

QFont VoiceLook::monoFont(double size)
{
    QFont font = Typo::font(size, QFont::Normal);
    // Same size as Typo's font, in the system's fixed-width family.
    font.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setStyleHint(QFont::Monospace);
    return font;
}

QString VoiceLook::oneLine(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QVariantList VoiceLook::listedSteps(const QVariantList& steps, const QColor& color)
{
    QVariantList done;
    for (const QVariant& step : steps) {
        QVariantMap entry = step.toMap();
        if (!entry.value(QStringLiteral("done")).toBool())
            continue;
        entry.insert(QStringLiteral("color"), color);
        done.push_back(entry);
    }
    // Only the last three finished steps are listed, each tagged with the colour.
    if (done.size() > 3)
        done.erase(done.begin(), done.end() - 3);
    return done;
}

bool VoiceLook::tickPops(const QVariant& doneAtMs, double nowMs, bool reduced)
{
    // With reduced motion or no completion time there is no pop; otherwise the tick pops for 600
    // ms after its step finished.
    if (reduced || !doneAtMs.isValid() || doneAtMs.isNull())
        return false;
    bool ok = false;
    const double at = doneAtMs.toDouble(&ok);
    return ok && nowMs - at < 600;
}

QVariantList VoiceLook::checkPoints(double w, double h, double progress)
{
    // The check mark's three corners as fractions of the box. The stroke is drawn along its total
    // length up to `progress`, e.g. 0 returns only the first point.
    const std::array<QPointF, 3> points{QPointF(0.26 * w, 0.54 * h), QPointF(0.44 * w, 0.70 * h),
                                        QPointF(0.75 * w, 0.34 * h)};
    const double first = std::hypot(points[1].x() - points[0].x(), points[1].y() - points[0].y());
    const double second = std::hypot(points[2].x() - points[1].x(), points[2].y() - points[1].y());
    double along = std::clamp(progress, 0.0, 1.0) * (first + second);
    QVariantList out{points[0]};
    if (along <= 0)
        return out;
    if (along <= first) {
        out.push_back(points[0] + (points[1] - points[0]) * (along / first));
        return out;
    }
    out.push_back(points[1]);
    along -= first;
    // The min keeps rounding from overshooting the last corner.
    out.push_back(points[1] + (points[2] - points[1]) * std::min(1.0, along / second));
    return out;
}

double VoiceLook::glowWeight(int look, int mode, int previous, double modeAt, double t)
{
    return GlowRules::weight(GlowMode::Value(look), GlowMode::Value(mode), GlowMode::Value(previous), modeAt,
                             t);
}

double VoiceLook::glowBreath(double t, bool reduced)
{
    return GlowRules::breath(t, reduced);
}

// Greens for done, reds for error, lime to green otherwise.
QVariantList VoiceLook::glowColors(int look)
{
    switch (look) {
    case GlowMode::Done:
        return {QColor(52, 211, 153), QColor(110, 231, 183)};
    case GlowMode::Error:
        return {QColor(255, 85, 119), QColor(255, 138, 106)};
    default:
        return {QColor(183, 240, 98), QColor(52, 211, 153)};
    }
}

QSize VoiceLook::reducedSize(double width, double height, double divisor)
{
    const double by = divisor > 0 ? divisor : 1;
    // Divides rounding up, never below 1 pixel, with a non-positive divisor treated as 1; e.g. 101
    // by 50 at 2 gives 51 by 25.
    return {std::max(1, int(std::ceil(width / by))), std::max(1, int(std::ceil(height / by)))};
}

QVariantList VoiceLook::intelligenceColors()
{
    static const QVariantList colors{QColor(52, 211, 153), QColor(183, 240, 98), QColor(255, 179, 64),
                                     QColor(255, 95, 162), QColor(48, 209, 88),  QColor(52, 211, 153)};
    return colors;
}

MotionCurve VoiceLook::spring(double response, double dampingFraction)
{
    MotionRules::Curve curve;
    curve.ease = MotionRules::Ease::spring;
    curve.spring = {response, dampingFraction, 0};
    // The curve lasts as long as the spring takes to settle.
    curve.seconds = MotionRules::settleSeconds(curve.spring);
    return MotionCurve::from(curve);
}

MotionCurve VoiceLook::ease(double seconds, bool easeOut)
{
    MotionRules::Curve curve;
    curve.ease = easeOut ? MotionRules::Ease::easeOut : MotionRules::Ease::easeInOut;
    curve.seconds = seconds;
    return MotionCurve::from(curve);
}

MotionCurve VoiceLook::size(bool reduced, double factor)
{
    // Reduced motion swaps the spring for a short 0.2-second ease; `factor` stretches the spring's
    // response.
    return reduced ? ease(0.2) : spring(0.45 * factor, 0.78);
}

QString VoiceLook::permissionTitle(const QString& name, const QStringList& permissions)
{
    // Exactly two permissions get a count, none a generic title, and otherwise only the first is
    // named.
    if (permissions.size() == 2)
        return name + QStringLiteral(" needs two permissions");
    if (permissions.isEmpty())
        return name + QStringLiteral(" needs permission");
    return name + QStringLiteral(" needs ") + permissionName(permissions.front());
}

QString VoiceLook::permissionName(const QString& permission)
{
    // Anything other than "accessibility" is treated as screen recording, here and in the two
    // helpers below.
    return permission == QStringLiteral("accessibility") ? QStringLiteral("Accessibility")
                                                         : QStringLiteral("Screen Recording");
}

QString VoiceLook::permissionUse(const QString& permission)
{
    return permission == QStringLiteral("accessibility") ? QStringLiteral("Allowed to click and type for you")
                                                         : QStringLiteral("Allowed to see your screen");
}

QString VoiceLook::permissionGlyph(const QString& permission)
{
    return permission == QStringLiteral("accessibility") ? QStringLiteral("hand.point.up.left.fill")
                                                         : QStringLiteral("rectangle.dashed.badge.record");
}

double VoiceLook::cardHeight(const QVariantMap& card, double width)
{
    // The same fonts that VoiceLayout::height uses, so the card's height matches the panel's
    // prediction.
    return VoiceLayout::cardHeight(card, width, Typo::font(14, QFont::Medium), monoFont(12));
}
