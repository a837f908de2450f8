#pragma once

#include "Modules/Media/MediaState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The rules of the media views as they call them: the source's name and
// icon, the output glyph, the volume dial's geometry and steps.
class MediaParts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The application's name from its desktop entry, else `name`, else "your computer".
    Q_INVOKABLE static QString sourceName(const QString& desktopEntry, const QString& name);
    // The icon-cache identifier of the application's icon ("theme:<name>"); "" when none is known.
    Q_INVOKABLE static QString appIcon(const QString& desktopEntry);
    // The glyph of a sound output, by its name.
    Q_INVOKABLE static QString outputSymbol(const QString& outputName);
    // The media page's width for a notch width.
    Q_INVOKABLE static double pageWidth(double notchWidth);

    // The volume dial: the value at a point of a dial `side` wide (y down),
    // given the current value; a proposed value in steps of 0.01; its 5 % step.
    Q_INVOKABLE static double dialValue(double x, double y, double side, double current);
    // The value a first touch at a point means: where it lands, with no
    // guard against a jump (a touch is where the user wants the value).
    Q_INVOKABLE static double dialTouch(double x, double y, double side);
    Q_INVOKABLE static double dialNormalised(double proposed);
    Q_INVOKABLE static int dialStep(double value);
};

// A media state's artwork as an image of the views' icon cache: `source` is
// the identifier to draw (Kit.iconSource), "" without artwork.
class MediaArtwork : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaState* media READ media WRITE setMedia NOTIFY mediaChanged FINAL)
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged FINAL)
public:
    using QObject::QObject;
    MediaState* media() const { return m_media; }
    void setMedia(MediaState* media);
    QString source() const { return m_source; }

Q_SIGNALS:
    void mediaChanged();
    void sourceChanged();

private:
    void update();
    QPointer<MediaState> m_media;
    QMetaObject::Connection m_connection;
    QString m_source;
};
