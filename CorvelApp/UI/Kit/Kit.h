#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <string>
#include <vector>

class AccessibilitySettings;
class Defaults;
class QQmlEngine;

// The design kit's rules as the views call them (agent statuses as their raw
// names: "idle", "working", "needsInput", "done"). Each forwards to the C++
// rule that the tests check.
class Kit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static QString elapsedText(double seconds);
    Q_INVOKABLE static QString agentElapsedText(const QString& status, double elapsedSeconds);

    Q_INVOKABLE static double marqueeWidth(const QString& text, double size, int weight);
    Q_INVOKABLE static double marqueeHeight(double size);
    Q_INVOKABLE static bool marqueeScrolls(double textWidth, double available, bool reduced);
    Q_INVOKABLE static double marqueeShift(double textWidth, double factor, double seconds);
    Q_INVOKABLE static bool marqueeLeadingFade(double textWidth, double factor, double seconds);

    Q_INVOKABLE static double waveformBarHeight(int bar, double height, bool playing, bool reduced, double t);

    Q_INVOKABLE static QColor statusColor(const QString& status);
    Q_INVOKABLE static QString statusSymbol(const QString& status);
    Q_INVOKABLE static double statusSymbolScale(const QString& status);
    Q_INVOKABLE static bool showsBadge(const QString& status);
    Q_INVOKABLE static double badgeDiameter(double iconSize);
    Q_INVOKABLE static QRectF badgeRect(double iconSize);

    Q_INVOKABLE static double chipPadding(const QString& title);

    Q_INVOKABLE static bool hasGlyph(const QString& name);
    Q_INVOKABLE static QString glyphSource(const QString& name, const QColor& color, int weight);
    Q_INVOKABLE static double glyphBox(double size);
    Q_INVOKABLE static double bluetoothLineWidth(double size);
    Q_INVOKABLE static QSizeF bluetoothFrame(double size);
    Q_INVOKABLE static QVariantList bluetoothPoints(const QRectF& rect);

    Q_INVOKABLE static int iconPixelSize(double points);
    Q_INVOKABLE static QString iconSource(const QString& identifier, double points);
    Q_INVOKABLE static double appIconPoints(double diameter);
    Q_INVOKABLE static double appIconScale();
    Q_INVOKABLE static double brandFraction();
    Q_INVOKABLE static bool showsRing(const QString& status);

    Q_INVOKABLE static double meetingMinutes(double secondsUntilStart);
    Q_INVOKABLE static QString meetingLabel(double minutes);
    Q_INVOKABLE static QColor meetingColor(double minutes, bool onDisc);
    Q_INVOKABLE static int drawnPlantStage(int stage);
    Q_INVOKABLE static double focusTreeScale(int stage);
    Q_INVOKABLE static double zoomedPlantScale(int stage);
    Q_INVOKABLE static QString countdownText(double seconds);

    // Plays a sound cue by its raw name ("tap", "open" ...) through the player
    // the app installs; silent until one is installed.
    Q_INVOKABLE static void playCue(const QString& cue);
    static void setCuePlayer(std::function<void(const QString&)> player);
};

// What the app hands the kit at start-up, before any view is made.
struct KitSetup {
    std::vector<std::string> launchArguments;       // DevArgs::list()
    Defaults* defaults = nullptr;                   // for "corvel.speed"
    AccessibilitySettings* accessibility = nullptr; // none: the desktop portal's
};

// Configures the kit for the process, once, before any view is made: the
// motion kit's launch arguments and defaults, and the accessibility source
// the shared state follows. Later calls only replace the defaults.
void configureKit(const KitSetup& setup);

// Prepares `engine` for the kit's views: its import path and the "glyph" and
// "iconbitmap" image providers.
void installKit(QQmlEngine& engine);
