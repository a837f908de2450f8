#pragma once

#include "UI/Kit/Tokens/MotionCurve.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The voice view's rules, as the view and its parts call them: the level
// bars' motion and heights, the mascot's mode, which content a phase shows,
// the listening hints, the texts around the assistant's name, the head-cut
// heard line, the finished steps listed, the tick's pop, the drawn check and
// the assistant's gradient colours. Phases are VoicePhaseKind values.
class VoiceLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int hintCount READ hintTotal CONSTANT FINAL)
public:
    using QObject::QObject;

    // Seconds between 1970 and the reference date 2001-01-01 00:00 UTC, the
    // clock of the bars' sine, the hints and the caret.
    static constexpr double referenceEpoch = 978307200;
    Q_INVOKABLE static double referenceSeconds(double msSinceEpoch);

    // The level bars' (amp, speed): speaking (1, 7) in any phase; listening
    // follows the level; thinking (0.6, 3.5); working (0.8, 5); still otherwise.
    Q_INVOKABLE static QPointF barMotion(int phase, bool speaking, double level);
    // Bar `bar` (0 ... 3) at time t: 6.8 still, else 5 + 12 (0.2 + amp (sin(t speed + 1.3 bar) + 1) / 2).
    Q_INVOKABLE static double barHeight(int bar, double t, double amp, double speed);
    // MascotMode value: speaking, else listening, thinking (thinking, working) or idle.
    Q_INVOKABLE static int mascotMode(int phase, bool speaking);
    // "listen" (off, listening), "work" (thinking, working) or "done" (done, error).
    Q_INVOKABLE static QString contentTag(int phase);
    Q_INVOKABLE static QString mascotTip(int phase);

    // The hint shown t seconds after the reference date: a new one every 3.5 s, eight in turn.
    Q_INVOKABLE static int hintIndex(double t);
    Q_INVOKABLE static QString hint(int index);
    static constexpr int hintCount = 8;
    static int hintTotal() { return hintCount; }

    Q_INVOKABLE static QString wakeSwitchText(const QString& name, bool on);
    Q_INVOKABLE static QString wakeSwitchTip(const QString& name);
    Q_INVOKABLE static QString controlNotice(const QString& name);
    // The computer agent's permission card: its title for the missing
    // permissions ("screenRecording", "accessibility"), and each row's texts.
    Q_INVOKABLE static QString permissionTitle(const QString& name, const QStringList& permissions);
    Q_INVOKABLE static QString permissionName(const QString& permission);
    Q_INVOKABLE static QString permissionUse(const QString& permission);
    Q_INVOKABLE static QString permissionGlyph(const QString& permission);
    // The card's height at the panel's width.
    Q_INVOKABLE static double cardHeight(const QVariantMap& card, double width);

    // The heard words as the listening line shows them: at most `lines` lines
    // of `width` in `font`, cut at the head ("…" and the latest words) when longer.
    Q_INVOKABLE static QString headCut(const QString& text, double width, const QFont& font, int lines);
    // The system's monospaced font at `size`, for the typed text.
    Q_INVOKABLE static QFont monoFont(double size);
    // Typed text on one line: line feeds become spaces.
    Q_INVOKABLE static QString oneLine(const QString& text);

    // The steps the working content lists: the last three of those done, in
    // order, each given the state's `color` for its row.
    Q_INVOKABLE static QVariantList listedSteps(const QVariantList& steps, const QColor& color = Qt::white);
    // Whether a step done at `doneAtMs` pops its tick in a row built at `nowMs`
    // (less than 0.6 s later, motion not reduced). A step without the time does not.
    Q_INVOKABLE static bool tickPops(const QVariant& doneAtMs, double nowMs, bool reduced);

    // The check mark in a w × h box, drawn from its start to `progress` (0 ... 1):
    // the points of the open polyline (0.26, 0.54) → (0.44, 0.70) → (0.75, 0.34).
    Q_INVOKABLE static QVariantList checkPoints(double w, double h, double progress);

    // The screen-edge glow: a look's strength, the ring's breathing, and the
    // two colours of a look's diagonal gradient (GlowMode values).
    Q_INVOKABLE static double glowWeight(int look, int mode, int previous, double modeAt, double t);
    Q_INVOKABLE static double glowBreath(double t, bool reduced);
    Q_INVOKABLE static QVariantList glowColors(int look);

    // A layer's texture for a soft look: the size divided by `divisor`, at least 1 × 1.
    Q_INVOKABLE static QSize reducedSize(double width, double height, double divisor);

    // The assistant's gradient: six colours, the first and last the same green.
    Q_INVOKABLE static QVariantList intelligenceColors();

    // Animations of the voice view: a spring by response and damping fraction,
    // an ease-in-out or ease-out curve, and the view's size animation (a spring of
    // response 0.45 × factor and damping 0.78, or 0.2 s ease-in-out under reduced motion).
    Q_INVOKABLE static MotionCurve spring(double response, double dampingFraction);
    Q_INVOKABLE static MotionCurve ease(double seconds, bool easeOut = false);
    Q_INVOKABLE static MotionCurve size(bool reduced, double factor);
};
