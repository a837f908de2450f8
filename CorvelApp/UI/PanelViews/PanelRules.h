#pragma once

#include "Base/CorvelPage.h"

#include "UI/Kit/Tokens/MotionRules.h"

#include <QColor>
#include <QSizeF>
#include <QString>

#include <optional>

// The rules of the open panel's frame, header, switcher and root view, as
// plain functions the views bind to.
namespace PanelRules {

// The panel window's drawing area.
inline constexpr double panelWidth = 600;
inline constexpr double panelHeight = 520;

// The page frame and the band the pages slide in.
inline constexpr double pageHeight = 204;
inline constexpr double pageBandHeight = 212;
inline constexpr double pageTopPadding = 8;
inline constexpr double pageSlide = 44;

// Switcher row and its cells.
inline constexpr double switcherHeight = 30;
inline constexpr double switcherTopPadding = 6;
inline constexpr double tabWidth = 32;
inline constexpr double customizeWidth = 28;

// The name the header shows for a page ("Today", "Tasks" ...).
QString pageName(CorvelPage page);
// The page's symbol (a system glyph name).
QString pageSymbol(CorvelPage page);
// The help text and accessible name of a page's tab.
QString tabHelp(CorvelPage page);

// W: the width of the open panel's rows, max(notch width + 192, 408).
double rowWidth(QSizeF notch);
// S: each side group of the header, (W - notch width) / 2 - 16.
double headerSideWidth(QSizeF notch);
// The page frame's width, W - 32.
double pageWidth(QSizeF notch);

// The switcher: a row of W - 32 with the tabs centred in it and the
// customize button at its trailing end.
struct SwitcherLayout {
    double width = 0;
    double tabsWidth = 0; // 32 per tab
    double tabsX = 0;     // where the first tab starts
    double customizeX = 0;
    bool operator==(const SwitcherLayout&) const = default;
};
SwitcherLayout switcherLayout(QSizeF notch, int tabCount);

// The add button's help text: tasks and notes pages only.
std::optional<QString> addHelp(CorvelPage page);
// The waiting badge: the count, and its accessible name ("3 waiting, show").
QString waitingText(qint64 count);
QString waitingAccessibleName(qint64 count);
// The talk button's help text and accessible name for the assistant's name.
QString talkHelp(const QString& name);
QString talkAccessibleName(const QString& name);

// The page icon takes the page's accent, or the secondary colour when the
// accent is plain white.
QColor pageIconColor(const QColor& accent);

// The page an open live activity opens when tapped.
CorvelPage activityPage(CompactActivityKind kind);

// The side bubble's scale while the pointer rests on it.
double bubbleHotScale(bool hot, bool reduced);
// The bubble content fades in over the second half of a split.
double bubbleContentOpacity(double t, bool splitting, bool reduced);

// A page change: the new page slides in from `direction` x 44 with a spring
// (0.34 x factor, damping 0.92) while the old one slides out the other way
// (ease-out, 0.16 x factor); under reduced motion both fade in 0.12 s,
// whatever the factor.
struct PageTransition {
    MotionRules::Curve insert;
    MotionRules::Curve remove;
    double insertFromDx = 0;
    double removeToDx = 0;
    bool operator==(const PageTransition&) const = default;
};
PageTransition pageTransition(double direction, double factor, bool reduced);

// A keyframe spring of a fixed duration and bounce (damping fraction 1 - bounce).
MotionRules::Curve keyframeSpring(double seconds, double bounce);

} // namespace PanelRules
