#pragma once

#include "Panel/CompactActivity.h"
#include "UI/PanelParts/Common/PartInputs.h"
#include "UI/PanelParts/Common/PartPiece.h"

#include <QColor>
#include <QSizeF>
#include <QString>

// The one-glyph summary of the second live activity in the side bubble.
namespace BubbleRules {

// The glyph for a bubble of height `h`; none for audio, app and charging.
PartPiece glyph(const CompactActivity& activity, const PartInputs& in, double h);
// The bubble's spoken label; empty for audio, app and charging.
QString label(const CompactActivity& activity, const PartInputs& in);

// The agent whose picture the bubble shows: the primary session's kind
// (claude for an unknown source), else the primary kind of the agents.
corvel::AgentKind agentKind(const PartInputs& in);

// How much a glyph drawn `drawn` large is shrunk to sit inside the bubble's
// circle of diameter `side`: the waveform's box is wider than a short notch's
// bubble, so it is fitted with a point of air; every other glyph is drawn for
// the bubble and keeps its size.
double glyphScale(const PartPiece& glyph, QSizeF drawn, double side);

// The countdown's fraction done at `now`, 0 to 1; 0 when its length is unknown.
double timerProgress(const PartInputs& in, PartInputs::TimePoint now);
// The ring's fraction left: 1 - progress.
double timerLeft(const PartInputs& in, PartInputs::TimePoint now);
// Orange while the countdown runs, secondary while paused.
QColor timerColor(const PartInputs& in);

} // namespace BubbleRules
