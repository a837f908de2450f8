/*
 * Works out the panel's shape from the notch size and a few facts about what is shown, with one
 * fixed recipe per presentation kind. The opened kinds share expandedWidth and differ only in
 * height and corners. The idle and compact kinds stay close to the notch. The other functions
 * place the side bubble and measure the area the panel paints, including the launch badge, so the
 * window's shape can follow it.
 */
#include "Panel/CorvelLayout.h"

#include <algorithm>

namespace PanelLayout {

double expandedWidth(QSizeF notch)
{
    // For a 200-wide notch, 392 is raised to 408; for a 250-wide notch the result is 442.
    return std::max(notch.width() + 192, 408.0);
}

CorvelLayout layout(const Presentation& presentation, const LayoutInputs& in)
{
    const double w = in.notch.width();
    const double h = in.notch.height();
    const double e = expandedWidth(in.notch);
    switch (presentation.kind()) {
    case Presentation::Kind::idle:
        if (!in.peek)
            return {w - 4, h - 1, 10, 0, 0, 0};
        // A radius of half the height rounds the peeking shape into a pill.
        return {w + 24, h + 5, (h + 5) / 2, 6, 0, 0};
    case Presentation::Kind::compact:
        if (!in.peek)
            return {w + 2 * in.compactWing, h, h / 2, 6, 0, 0};
        return {w + 2 * in.compactWing + 12, h + 4, (h + 4) / 2, 6, 0, 0};
    case Presentation::Kind::activity:
        // With no tier given, the medium height is used.
        switch (in.tier.value_or(CorvelTier::medium)) {
        case CorvelTier::small:
            return {e, h + 48, 32, 10, 0, 0};
        case CorvelTier::medium:
            return {e, h + 84, 40, 10, 0, 0};
        case CorvelTier::large:
            return {e, h + 124, 40, 10, 0, 0};
        }
        // This is reached only for a tier outside the three cases, and it falls to the shared
        // fallback below.
        break;
    case Presentation::Kind::alert: {
        if (!in.alert)
            return {e, h + 48, 40, 10, 0, 0};
        if (in.alert->unlock)
            return {w + 128, h + 84, 34, 10, 0, 0};
        const double wrap = in.alert->subtitleWraps ? 16 : 0;
        if (in.alert->hasActions)
            return {e, h + 84 + wrap, 40, 10, 0, 0};
        return {e, h + 48 + wrap, 32, 10, 0, 0};
    }
    case Presentation::Kind::hub:
        // The parts sum to the notch height plus 258.
        return {e, h + 8 + 204 + 6 + 30 + 10, 40, 10, 0, 0};
    case Presentation::Kind::command: {
        // With 0 results one row is kept, giving h + 102; 10 results stop at 6 rows, giving h +
        // 292.
        const int rows = std::clamp(in.commandResults, 1, 6);
        return {e, h + 6 + 38 + 8 + 38.0 * rows + 12, 40, 10, 0, 0};
    }
    case Presentation::Kind::voice:
        // The assistant's height arrives whole from the caller; only this shape has a keyline.
        return {e, in.voiceHeight, 34, 10, 0, 0.4};
    case Presentation::Kind::signIn:
        return {e, h + 112 + (in.signInError ? 20 : 0), 40, 10, 0, 0};
    }
    // Kinds not handled above get the small opened shape.
    return {e, h + 48, 40, 10, 0, 0};
}

CorvelTier activityTier(const CompactActivity& activity, bool focusPhase)
{
    if (activity.kind() == CompactActivityKind::media)
        return CorvelTier::large;
    if (activity.kind() == CompactActivityKind::focus && !focusPhase)
        return CorvelTier::large;
    return CorvelTier::medium;
}

CorvelTier alertTier(bool hasActions)
{
    return hasActions ? CorvelTier::medium : CorvelTier::small;
}

QRectF bubbleFrame(const CorvelLayout& shape, double notchHeight, double panelWidth)
{
    const double side = notchHeight - 3;
    // For a 32-high notch, side = 29; over an idle body 31 high, y = (31 - 29) / 2 = 1.
    return QRectF(panelWidth * 0.5 + shape.width * 0.5 + 7, (shape.height - side) * 0.5, side, side);
}

QRect drawnBounds(const CorvelLayout& shape, double panelWidth, double margin)
{
    // Each side grows by the shoulder flare, the shadow and the effect margin.
    const double side = shape.shoulder + shape.shadow + margin;
    const QRectF body(panelWidth * 0.5 - shape.width * 0.5 - side, 0, shape.width + 2 * side,
                      shape.height + shape.shadow + margin);
    return body.toAlignedRect();
}

QRegion drawnRegion(const CorvelLayout& shape, const std::optional<QRectF>& bubble, double panelWidth,
                    double margin)
{
    QRegion region(drawnBounds(shape, panelWidth, margin));
    if (bubble)
        region += bubble->adjusted(-margin, -margin, margin, margin).toAlignedRect();
    return region;
}

QRect launchBadgeBounds(const CorvelLayout& shape, double panelWidth, double margin)
{
    constexpr double overshoot = 1.15;
    constexpr double rise = 30;
    constexpr double shadow = 8 + 3; // the shadow's radius and its drop
    // The overshoot-scaled icon, with shadow and margin on both sides.
    const double side = launchBadgeSide * overshoot + 2 * (shadow + margin);
    // The top starts at the badge's first position, 30 above where it rests.
    const double top = shape.height + launchBadgeGap - rise - margin;
    const double bottom = shape.height + launchBadgeGap + launchBadgeSide * overshoot + shadow + margin;
    return QRectF(panelWidth * 0.5 - side * 0.5, top, side, bottom - top).toAlignedRect();
}

} // namespace PanelLayout
