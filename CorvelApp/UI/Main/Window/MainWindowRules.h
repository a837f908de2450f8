#pragma once

#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

// The main window's size, place and open-at-quit bookkeeping, without a window.
namespace MainWindowRules {

inline constexpr QSizeF largestFirstSize{1320, 820};
inline constexpr QSizeF minimumSize{980, 640};
// The first window's size when no screen is known.
inline constexpr QSizeF noScreenSize{1188, 738};
// How much of a saved rectangle's top edge must lie on a screen for the user
// to reach its title bar.
inline constexpr int reachableTop = 100;

// The first window's content size: nine tenths of the screen's usable area,
// at most 1320 x 820; 1188 x 738 without a screen.
QSizeF firstContentSize(const std::optional<QRectF>& usableArea);

// Whether a saved rectangle still lies on a connected screen: its top edge is
// within one screen's usable area over at least reachableTop pixels (all of
// it when narrower).
bool liesOnScreen(const QRect& frame, const std::vector<QRect>& usableAreas);

// `frame` made at least the minimum size, keeping its origin.
QRect atLeastMinimum(const QRect& frame);

// A rectangle of `size` centred in `area`.
QRect centred(const QSizeF& size, const QRect& area);

// The window's rectangle when it is first made. A remembered window takes
// its saved rectangle when that still lies on a connected screen (widened to
// the minimum); otherwise the window is `size`, centred on the primary
// screen's usable area (at the origin without one).
QRect placement(const std::optional<QRect>& saved, bool remembers, const QSizeF& size,
                const std::vector<QRect>& usableAreas, const std::optional<QRect>& primary);

// The open-at-quit flag to store, or nothing to leave it: only a remembered
// window writes it; true after every show, false when the user closes the
// window (not while the app quits), and at quit whether the window exists,
// is visible and is not minimised.
std::optional<bool> openAfterShow(bool remembers);
std::optional<bool> openAfterClose(bool remembers, bool terminating);
std::optional<bool> openAtQuit(bool remembers, bool exists, bool visible, bool minimised);

} // namespace MainWindowRules
