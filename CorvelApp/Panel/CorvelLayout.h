#pragma once

#include "Panel/CompactActivity.h"
#include "Panel/Presentation.h"

#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The panel shape for one presentation, in logical pixels hanging from the
// top edge of the screen.
struct CorvelLayout {
    Q_GADGET
    QML_VALUE_TYPE(corvelLayout)
    Q_PROPERTY(double width MEMBER width FINAL)
    Q_PROPERTY(double height MEMBER height FINAL)
    Q_PROPERTY(double radius MEMBER radius FINAL)
    Q_PROPERTY(double shoulder MEMBER shoulder FINAL)
    Q_PROPERTY(double shadow MEMBER shadow FINAL)
    Q_PROPERTY(double keyline MEMBER keyline FINAL)
public:
    double width = 0;
    double height = 0;
    double radius = 0;   // of the lower corners
    double shoulder = 0; // the concave flare at the upper corners; 0 for none
    double shadow = 0;
    double keyline = 0; // opacity of the thin outline

    bool operator==(const CorvelLayout&) const = default;
};

enum class CorvelTier { small, medium, large };

// What the layout of an alert banner depends on.
struct AlertShape {
    bool unlock = false;
    bool hasActions = false;
    bool subtitleWraps = false;
};

// Everything the layout rule reads besides the presentation.
struct LayoutInputs {
    QSizeF notch;
    bool peek = false;
    double compactWing = 54;
    std::optional<CorvelTier> tier;  // of the presentation
    std::optional<AlertShape> alert; // the shown alert; none when it is not queued
    int commandResults = 0;
    double voiceHeight = 0;
    bool signInError = false;
};

namespace PanelLayout {

// The width of every opened presentation: the notch plus 192, at least 408.
double expandedWidth(QSizeF notch);

CorvelLayout layout(const Presentation& presentation, const LayoutInputs& inputs);

// Media, and a break of the focus session, open large; other activities medium.
CorvelTier activityTier(const CompactActivity& activity, bool focusPhase);
// An alert with buttons is medium, without small.
CorvelTier alertTier(bool hasActions);

// The side bubble: a square of the notch height less 3, 7 to the right of the
// closed shape and centred on it, in panel-content coordinates (y down).
QRectF bubbleFrame(const CorvelLayout& shape, double notchHeight, double panelWidth);

// Where the panel draws, in panel-content coordinates: the body centred at the
// top with its shoulders and shadow, and the bubble when there is one, each
// with `margin` to spare for the bounce and shake effects. The window's shape
// follows it, so nothing outside is drawn or takes clicks, with or without a
// compositor.
QRect drawnBounds(const CorvelLayout& shape, double panelWidth, double margin);
QRegion drawnRegion(const CorvelLayout& shape, const std::optional<QRectF>& bubble, double panelWidth,
                    double margin);

// The launch badge (the icon of an app the assistant has just opened): 44
// points square, centred 10 below the body. While it plays, the room it
// takes from its start 30 above its place to its overshoot (1.15) with its
// shadow, with `margin` to spare.
inline constexpr double launchBadgeSide = 44;
inline constexpr double launchBadgeGap = 10;
QRect launchBadgeBounds(const CorvelLayout& shape, double panelWidth, double margin);

} // namespace PanelLayout
