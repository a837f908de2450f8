#pragma once

#include "UI/Kit/Tokens/KitEnums.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <limits>

// Which view draws a piece, and so which of its values count:
// None; Symbol (symbol, size, weight, color); AppIcon (image, size); Artwork
// (image, size, radius); AgentMark (status, size, agent = the agent's kind,
// label = agent name); FocusTree (phase, stage, species, paused,
// size); AudioGlyph (text = device name); PlugBattery and PlugPercent
// (percent); AudioRing (percent, -1 unknown); Text (text, size, weight,
// color); MeetingCountdown (startsAt, onDisc); AgentElapsed (hasSession,
// status, startedAt); FocusClock (color, paused); Countdown (endsAt,
// pausedRemaining); PrivacyDots (camera, mic); Waveform (color, playing, size
// = height); LogoDisc (disc, image, brand, size, status, color = ring tint);
// TimerRing (size, color, paused); MeetingDisc (color, startsAt, size); Logo
// (text = monogram, image, brand, templated, size); Plant (stage, species); Withered.
namespace PieceKind {
Q_NAMESPACE
QML_ELEMENT
enum Value {
    None,
    Symbol,
    AppIcon,
    Artwork,
    AgentMark,
    FocusTree,
    AudioGlyph,
    PlugBattery,
    PlugPercent,
    AudioRing,
    Text,
    MeetingCountdown,
    AgentElapsed,
    FocusClock,
    Countdown,
    PrivacyDots,
    Waveform,
    LogoDisc,
    TimerRing,
    MeetingDisc,
    Logo,
    Plant,
    Withered,
};
Q_ENUM_NS(Value)
} // namespace PieceKind

// One drawn piece of the closed panel, the side bubble or the banner glyph:
// which view draws it (`kind`) and the values that view takes. Fields a kind
// does not use keep their defaults.
struct PartPiece {
    Q_GADGET
    QML_VALUE_TYPE(partPiece)
    Q_PROPERTY(int kind READ kindNumber CONSTANT FINAL)
    Q_PROPERTY(QString symbol MEMBER symbol FINAL)
    Q_PROPERTY(double size MEMBER size FINAL)
    Q_PROPERTY(int weight MEMBER weight FINAL)
    Q_PROPERTY(QColor color MEMBER color FINAL)
    Q_PROPERTY(QString text MEMBER text FINAL)
    Q_PROPERTY(QString image MEMBER image FINAL)
    Q_PROPERTY(double radius MEMBER radius FINAL)
    Q_PROPERTY(int disc READ discNumber CONSTANT FINAL)
    Q_PROPERTY(int status READ statusNumber CONSTANT FINAL)
    Q_PROPERTY(bool hasSession MEMBER hasSession FINAL)
    Q_PROPERTY(double startedAt MEMBER startedAt FINAL)
    Q_PROPERTY(double endsAt MEMBER endsAt FINAL)
    Q_PROPERTY(double pausedRemaining MEMBER pausedRemaining FINAL)
    Q_PROPERTY(double startsAt MEMBER startsAt FINAL)
    Q_PROPERTY(bool onDisc MEMBER onDisc FINAL)
    Q_PROPERTY(bool camera MEMBER camera FINAL)
    Q_PROPERTY(bool mic MEMBER mic FINAL)
    Q_PROPERTY(bool playing MEMBER playing FINAL)
    Q_PROPERTY(int percent MEMBER percent FINAL)
    Q_PROPERTY(int phase READ phaseNumber CONSTANT FINAL)
    Q_PROPERTY(int stage MEMBER stage FINAL)
    Q_PROPERTY(int species MEMBER species FINAL)
    Q_PROPERTY(bool paused MEMBER paused FINAL)
    Q_PROPERTY(bool templated MEMBER templated FINAL)
    Q_PROPERTY(QString label MEMBER label FINAL)
    Q_PROPERTY(int agent MEMBER agent FINAL)
    Q_PROPERTY(QString brand MEMBER brand FINAL)
public:
    PieceKind::Value kind = PieceKind::None;
    QString symbol;
    double size = 0;
    int weight = 400;
    QColor color;
    QString text;
    QString image; // icon identifier or URL; empty for none
    double radius = 0;
    DiscKind::Value disc = DiscKind::Artwork;
    QmlAgentStatus::Value status = QmlAgentStatus::None;
    bool hasSession = false;
    double startedAt = 0; // seconds since the epoch
    double endsAt = 0;    // seconds since the epoch
    double pausedRemaining = -1;
    double startsAt = std::numeric_limits<double>::quiet_NaN(); // NaN: no event
    bool onDisc = false;
    bool camera = false;
    bool mic = false;
    bool playing = false;
    int percent = -1;
    FocusPhase::Value phase = FocusPhase::Idle;
    int stage = 0;
    int species = 0;
    bool paused = false;
    bool templated = false;
    QString label;  // accessibility label; empty leaves the view's own
    int agent = -1; // the coding agent's kind; -1 for the primary agent
    QString brand;  // the brand logo's key (Logo, LogoDisc); empty: the image

    bool isNone() const { return kind == PieceKind::None; }

    // QML reads the enumerations of a value type as their numbers.
    int kindNumber() const { return kind; }
    int discNumber() const { return disc; }
    int statusNumber() const { return status; }
    int phaseNumber() const { return phase; }

    friend bool operator==(const PartPiece& a, const PartPiece& b)
    {
        const bool sameStart = (std::isnan(a.startsAt) && std::isnan(b.startsAt)) || a.startsAt == b.startsAt;
        return sameStart && a.kind == b.kind && a.symbol == b.symbol && a.size == b.size &&
               a.weight == b.weight && a.color == b.color && a.text == b.text && a.image == b.image &&
               a.radius == b.radius && a.disc == b.disc && a.status == b.status &&
               a.hasSession == b.hasSession && a.startedAt == b.startedAt && a.endsAt == b.endsAt &&
               a.pausedRemaining == b.pausedRemaining && a.onDisc == b.onDisc && a.camera == b.camera &&
               a.mic == b.mic && a.playing == b.playing && a.percent == b.percent && a.phase == b.phase &&
               a.stage == b.stage && a.species == b.species && a.paused == b.paused &&
               a.templated == b.templated && a.label == b.label && a.agent == b.agent && a.brand == b.brand;
    }
    friend bool operator!=(const PartPiece& a, const PartPiece& b) { return !(a == b); }
};
