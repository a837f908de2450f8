#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>

#include <optional>

// What plays now, as the panel shows it. Fields only for now: the now-playing
// bridge that fills them comes with the media feature.
class MediaState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged FINAL)
    Q_PROPERTY(QString artist READ artist WRITE setArtist NOTIFY artistChanged FINAL)
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setPlaying NOTIFY isPlayingChanged FINAL)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged FINAL)
public:
    explicit MediaState(QObject* parent = nullptr);

    // A demonstration track that plays: `title`, or a built-in one.
    void loadDemo(const std::optional<QString>& title = std::nullopt);

    // Empty when nothing is known.
    QString title() const { return m_title; }
    void setTitle(const QString& title);

    QString artist() const { return m_artist; }
    void setArtist(const QString& artist);

    bool isPlaying() const { return m_playing; }
    void setPlaying(bool playing);

    // Taken from the artwork; pink without one.
    QColor accent() const { return m_accent; }
    void setAccent(const QColor& accent);

Q_SIGNALS:
    void titleChanged();
    void artistChanged();
    void isPlayingChanged();
    void accentChanged();

private:
    QString m_title;
    QString m_artist;
    bool m_playing = false;
    QColor m_accent;
};
