#pragma once

#include "UI/PanelParts/Common/PartInputs.h"
#include "UI/PanelParts/Common/PartPiece.h"

#include <CorvelCore/AgentRegistry.h>
#include <CorvelCore/AgentSession.h>

#include <QColor>
#include <QString>

#include <optional>

// Builders of the pieces several parts share, so each is described once.
namespace PartPieces {

PartPiece none();
PartPiece symbol(const QString& name, double size, int weight, const QColor& color);
// A coding agent's mark: its tile in the agent's tint with its monogram, the
// status ring and badge; `status` none shows the mark alone.
PartPiece agentMark(std::optional<corvel::AgentStatus> status, double size, corvel::AgentKind kind);
// The camera (green) and microphone (orange) dots; a dot whose flag is off is left out.
PartPiece privacyDots(bool camera, bool mic);
PartPiece focusTree(const PartInputs& in, double size);
PartPiece waveform(const QColor& color, bool playing, double height);

// The icon-cache identifier of a monogram tile (see MonogramTile).
QString monogramImage(const QString& key);

// The AgentKind of a session's source; claude when the source names no known agent.
corvel::AgentKind sessionKind(const corvel::AgentSession& session);
// The focus session's phase as the kit draws it.
FocusPhase::Value focusPhase(FocusSession::Phase phase);

} // namespace PartPieces
