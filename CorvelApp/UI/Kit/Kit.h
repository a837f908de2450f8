#pragma once

#include "UI/Kit/Tokens/KitEnums.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>


class KitServices;
class QJSEngine;
class QQmlEngine;

// The design kit's rules as the views call them. Each forwards to the C++
// rule that the tests check.
class Kit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The app's keys as shortcuts read them ("Meta+Space", "Ctrl+,"): the
    // desktop-wide palette and talk keys, and the main window's menu keys.
    Q_PROPERTY(QString paletteKeys READ paletteKeys CONSTANT FINAL)
    Q_PROPERTY(QString talkKeys READ talkKeys CONSTANT FINAL)
    Q_PROPERTY(QString settingsKeys READ settingsKeys CONSTANT FINAL)
    Q_PROPERTY(QString mainWindowKeys READ mainWindowKeys CONSTANT FINAL)
    Q_PROPERTY(QString minimizeKeys READ minimizeKeys CONSTANT FINAL)
    Q_PROPERTY(QString quitKeys READ quitKeys CONSTANT FINAL)
public:
    explicit Kit(KitServices& services, QObject* parent = nullptr);
    static Kit* create(QQmlEngine*, QJSEngine* engine);

    Q_INVOKABLE static QString elapsedText(double seconds);
    Q_INVOKABLE static QString agentElapsedText(QmlAgentStatus::Value status, double elapsedSeconds);

    Q_INVOKABLE static double marqueeWidth(const QString& text, double size, int weight);
    Q_INVOKABLE static double marqueeHeight(double size);
    Q_INVOKABLE static bool marqueeScrolls(double textWidth, double available, bool reduced);
    Q_INVOKABLE static double marqueeShift(double textWidth, double factor, double seconds);
    Q_INVOKABLE static bool marqueeLeadingFade(double textWidth, double factor, double seconds);

    Q_INVOKABLE static QColor statusColor(QmlAgentStatus::Value status);
    Q_INVOKABLE static QString statusSymbol(QmlAgentStatus::Value status);
    Q_INVOKABLE static double statusSymbolScale(QmlAgentStatus::Value status);
    Q_INVOKABLE static bool showsBadge(QmlAgentStatus::Value status);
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
    // The soft shadow the icon casts, 8 points wider than it on every side.
    Q_INVOKABLE static QString iconShadowSource(const QString& identifier, double points);
    Q_INVOKABLE static double appIconPoints(double diameter);
    Q_INVOKABLE static double appIconScale();
    Q_INVOKABLE static double brandFraction();
    Q_INVOKABLE static bool showsRing(QmlAgentStatus::Value status);

    Q_INVOKABLE static double meetingMinutes(double secondsUntilStart);
    Q_INVOKABLE static QString meetingLabel(double minutes);
    Q_INVOKABLE static QColor meetingColor(double minutes, bool onDisc);
    Q_INVOKABLE static int drawnPlantStage(int stage);
    Q_INVOKABLE static double focusTreeScale(int stage);
    Q_INVOKABLE static double zoomedPlantScale(int stage);
    Q_INVOKABLE static QString countdownText(double seconds);

    static QString paletteKeys();
    static QString talkKeys();
    static QString settingsKeys();
    static QString mainWindowKeys();
    static QString minimizeKeys();
    static QString quitKeys();
    // Keys as a shortcut reads them, written as this desktop names them
    // ("Meta+Shift+Space" is "Super+Shift+Space"), and as key caps.
    Q_INVOKABLE static QString keyText(const QString& shortcut);
    Q_INVOKABLE static QStringList keyCaps(const QString& shortcut);

    // Plays a sound cue by its raw name ("tap", "open" ...) through the
    // kit's player; silent until the app sets one.
    Q_INVOKABLE void playCue(const QString& cue) const;

private:
    KitServices& m_services;
};
