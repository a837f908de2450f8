#include "UI/PanelParts/PartPieces.h"

#include "UI/Kit/Tokens/Palette.h"

namespace PartPieces {

PartPiece none()
{
    return {};
}

PartPiece symbol(const QString& name, double size, int weight, const QColor& color)
{
    PartPiece p;
    p.kind = QStringLiteral("symbol");
    p.symbol = name;
    p.size = size;
    p.weight = weight;
    p.color = color;
    return p;
}

PartPiece agentMark(std::optional<corvel::AgentStatus> status, double size, corvel::AgentKind kind)
{
    const corvel::AgentSpec& spec = corvel::AgentRegistry::spec(kind);
    PartPiece p;
    p.kind = QStringLiteral("agentMark");
    p.status = status ? statusName(*status) : QString();
    p.size = size;
    p.color = QColor::fromRgb(spec.tint);
    p.text = QString::fromStdString(spec.monogram);
    p.label = QString::fromUtf8(corvel::displayName(kind));
    return p;
}

PartPiece privacyDots(bool camera, bool mic)
{
    PartPiece p;
    p.kind = QStringLiteral("privacyDots");
    p.camera = camera;
    p.mic = mic;
    return p;
}

PartPiece focusTree(const PartInputs& in, double size)
{
    PartPiece p;
    p.kind = QStringLiteral("focusTree");
    p.phase = in.focusPhase == FocusSession::Phase::focus ? QStringLiteral("focus") : QStringLiteral("break");
    p.stage = in.plantStage;
    p.species = in.treeSpecies;
    p.paused = in.focusPaused.has_value();
    p.size = size;
    return p;
}

PartPiece waveform(const QColor& color, bool playing, double height)
{
    PartPiece p;
    p.kind = QStringLiteral("waveform");
    p.color = color;
    p.playing = playing;
    p.size = height;
    return p;
}

QString monogramImage(const QString& key)
{
    return QStringLiteral("monogram:") + key;
}

corvel::AgentKind sessionKind(const corvel::AgentSession& session)
{
    return corvel::agentKindFromRaw(session.source).value_or(corvel::AgentKind::claude);
}

QString statusName(corvel::AgentStatus status)
{
    return QString::fromUtf8(corvel::rawValue(status));
}

} // namespace PartPieces
