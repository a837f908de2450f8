/*
 * Builders for the pieces several parts share. Each starts from a default PartPiece and sets the
 * kind and only the fields that kind's view reads, so pieces built twice from the same inputs
 * compare equal. The file also maps focus phases and session sources to the kit's values and forms
 * the monogram cache identifiers.
 */
#include "UI/PanelParts/Common/PartPieces.h"

#include "UI/Kit/Tokens/Palette.h"

namespace PartPieces {

PartPiece none()
{
    return {};
}

PartPiece symbol(const QString& name, double size, int weight, const QColor& color)
{
    PartPiece p;
    p.kind = PieceKind::Symbol;
    p.symbol = name;
    p.size = size;
    p.weight = weight;
    p.color = color;
    return p;
}

PartPiece agentMark(std::optional<corvel::AgentStatus> status, double size, corvel::AgentKind kind)
{
    PartPiece p;
    p.kind = PieceKind::AgentMark;
    p.status = QmlAgentStatus::of(status);
    p.size = size;
    // The kind is stored as an integer for QML, and the display name becomes the accessibility
    // label.
    p.agent = int(kind);
    p.label = QString::fromUtf8(corvel::displayName(kind));
    return p;
}

PartPiece privacyDots(bool camera, bool mic)
{
    PartPiece p;
    p.kind = PieceKind::PrivacyDots;
    p.camera = camera;
    p.mic = mic;
    return p;
}

PartPiece focusTree(const PartInputs& in, double size)
{
    PartPiece p;
    p.kind = PieceKind::FocusTree;
    p.phase = focusPhase(in.focusPhase);
    p.stage = in.plantStage;
    p.species = in.treeSpecies;
    // Paused follows from a stored remaining time, not from the phase.
    p.paused = in.focusPaused.has_value();
    p.size = size;
    return p;
}

PartPiece waveform(const QColor& color, bool playing, double height)
{
    PartPiece p;
    p.kind = PieceKind::Waveform;
    p.color = color;
    p.playing = playing;
    // For a waveform, size carries the height.
    p.size = height;
    return p;
}

FocusPhase::Value focusPhase(FocusSession::Phase phase)
{
    // The assertion guards the plain integer cast below: if the two enumerations stop lining up,
    // the build fails rather than showing a wrong phase.
    static_assert(int(FocusPhase::Idle) == int(FocusSession::Phase::idle) &&
                  int(FocusPhase::Focus) == int(FocusSession::Phase::focus) &&
                  int(FocusPhase::ShortBreak) == int(FocusSession::Phase::shortBreak) &&
                  int(FocusPhase::LongBreak) == int(FocusSession::Phase::longBreak));
    return static_cast<FocusPhase::Value>(static_cast<int>(phase));
}

QString monogramImage(const QString& key)
{
    // For example, key "abc" gives "monogram:abc".
    return QStringLiteral("monogram:") + key;
}

corvel::AgentKind sessionKind(const corvel::AgentSession& session)
{
    // A source that names no known agent falls back to claude.
    return corvel::agentKindFromRaw(session.source).value_or(corvel::AgentKind::claude);
}

} // namespace PartPieces
