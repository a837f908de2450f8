#pragma once

#include "Panel/CompactActivity.h"
#include "UI/PanelParts/Common/PartInputs.h"
#include "UI/PanelParts/Common/PartPiece.h"

#include "Modules/Apps/RunningApp.h"

#include <QColor>
#include <QSizeF>
#include <QString>

#include <optional>

// What the closed panel shows on either side of the notch: a glyph in the
// left wing, a short readout in the right one, each for one live activity.
namespace CompactRules {

// The glyph left of the notch; none for no activity.
PartPiece leading(const std::optional<CompactActivity>& activity, const PartInputs& in);
// The readout right of the notch; none for no activity.
PartPiece trailing(const std::optional<CompactActivity>& activity, const PartInputs& in);

// Each wing's frame: wing - 6, so the pieces hug the notch.
double wingFrame(double wing);
// The notch with 6 points of air on each side.
double notchGap(QSizeF notch);
// 2 x wing + notch width.
double width(double wing, QSizeF notch);

// The focus clock: seconds left of the running focus or break (the paused
// value while paused), never below 0, as a clock text.
double focusSeconds(const PartInputs& in, PartInputs::TimePoint now);
QString focusClockText(const PartInputs& in, PartInputs::TimePoint now);
// Secondary while paused, the focus colour while focusing, rest in a break.
QColor focusClockColor(const PartInputs& in);

// The icon-cache identifier of a running application's icon; empty without one.
QString runningAppIcon(const RunningApp& app);

} // namespace CompactRules
