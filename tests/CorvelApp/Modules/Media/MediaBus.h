#pragma once

#include "PrivateBus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace corvel::test {

class FakePlayer;

// org.mpris.MediaPlayer2
class FakeRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(bool CanRaise READ canRaise)
public:
    explicit FakeRoot(FakePlayer* player);
    QString identity() const;
    QString desktopEntry() const;
    bool canRaise() const { return true; }
public Q_SLOTS:
    void Raise();

private:
    FakePlayer* m_player;
};

// org.mpris.MediaPlayer2.Player
class FakePlayerInterface : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ status)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Rate READ rate)
public:
    explicit FakePlayerInterface(FakePlayer* player);
    QString status() const;
    QVariantMap metadata() const;
    qlonglong position() const;
    double rate() const { return 1; }
public Q_SLOTS:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void SetPosition(const QDBusObjectPath& track, qlonglong position);

private:
    FakePlayer* m_player;
};

// An MPRIS player made of plain fields, on a connection of its own to a
// private bus under "org.mpris.MediaPlayer2.<name>"; records every call.
class FakePlayer : public QObject {
    Q_OBJECT
public:
    FakePlayer(const PrivateBus& bus, const QString& name);
    ~FakePlayer() override;
    // Takes the player off the bus.
    void vanish();

    QString status = QStringLiteral("Playing");
    QString title;
    QStringList artists;
    QString album;
    QString artUrl;
    QString trackId = QStringLiteral("/track/1");
    qlonglong lengthUs = 200'000'000;
    qlonglong positionUs = 12'500'000;
    QString identity = QStringLiteral("Fake Player");
    QString desktopEntry = QStringLiteral("fake-player");
    QStringList calls;
    int metadataReads = 0; // each read of the track's metadata, alone or in GetAll

private:
    QDBusConnection m_connection;
    QString m_service;
};

} // namespace corvel::test
