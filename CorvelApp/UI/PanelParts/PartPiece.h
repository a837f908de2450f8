#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <limits>

// One drawn piece of the closed panel, the side bubble or the banner glyph:
// which view draws it (`kind`) and the values that view takes. Fields a kind
// does not use keep their defaults.
//
// Kinds: "none"; "symbol" (symbol, size, weight, color); "appIcon" (image,
// size); "artwork" (image, size, radius); "agentMark" (status, size, color =
// agent tint, text = monogram, label = agent name); "focusTree" (phase, stage,
// species, paused, size); "audioGlyph" (text = device name); "plugBattery" and
// "plugPercent" (percent); "audioRing" (percent, -1 unknown); "text" (text,
// size, weight, color); "meetingCountdown" (startsAt, onDisc); "agentElapsed"
// (hasSession, status, startedAt); "focusClock" (color, paused); "countdown"
// (endsAt, pausedRemaining); "privacyDots" (camera, mic); "waveform" (color,
// playing, size = height); "logoDisc" (disc = "artwork" | "appIcon" | "brand",
// image, size, status, color = ring tint); "timerRing" (size, color, paused);
// "meetingDisc" (color, startsAt, size); "logo" (text = monogram, image,
// templated, size); "plant" (stage, species); "withered".
struct PartPiece {
    Q_GADGET
    QML_VALUE_TYPE(partPiece)
    Q_PROPERTY(QString kind MEMBER kind FINAL)
    Q_PROPERTY(QString symbol MEMBER symbol FINAL)
    Q_PROPERTY(double size MEMBER size FINAL)
    Q_PROPERTY(int weight MEMBER weight FINAL)
    Q_PROPERTY(QColor color MEMBER color FINAL)
    Q_PROPERTY(QString text MEMBER text FINAL)
    Q_PROPERTY(QString image MEMBER image FINAL)
    Q_PROPERTY(double radius MEMBER radius FINAL)
    Q_PROPERTY(QString disc MEMBER disc FINAL)
    Q_PROPERTY(QString status MEMBER status FINAL)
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
    Q_PROPERTY(QString phase MEMBER phase FINAL)
    Q_PROPERTY(int stage MEMBER stage FINAL)
    Q_PROPERTY(int species MEMBER species FINAL)
    Q_PROPERTY(bool paused MEMBER paused FINAL)
    Q_PROPERTY(bool templated MEMBER templated FINAL)
    Q_PROPERTY(QString label MEMBER label FINAL)
public:
    QString kind = QStringLiteral("none");
    QString symbol;
    double size = 0;
    int weight = 400;
    QColor color;
    QString text;
    QString image; // icon identifier or URL; empty for none
    double radius = 0;
    QString disc;
    QString status; // agent status raw name; empty for none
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
    QString phase;
    int stage = 0;
    int species = 0;
    bool paused = false;
    bool templated = false;
    QString label; // accessibility label; empty leaves the view's own

    bool isNone() const { return kind == QLatin1String("none"); }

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
               a.templated == b.templated && a.label == b.label;
    }
    friend bool operator!=(const PartPiece& a, const PartPiece& b) { return !(a == b); }
};
