#include "MediaBus.h"

#include <QDBusMetaType>

namespace corvel::test {

FakeRoot::FakeRoot(FakePlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}
QString FakeRoot::identity() const
{
    return m_player->identity;
}
QString FakeRoot::desktopEntry() const
{
    return m_player->desktopEntry;
}
void FakeRoot::Raise()
{
    m_player->calls.append(QStringLiteral("Raise"));
}

FakePlayerInterface::FakePlayerInterface(FakePlayer* player) : QDBusAbstractAdaptor(player), m_player(player)
{}
QString FakePlayerInterface::status() const
{
    return m_player->status;
}

QVariantMap FakePlayerInterface::metadata() const
{
    ++m_player->metadataReads;
    QVariantMap m;
    if (!m_player->trackId.isEmpty())
        m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(m_player->trackId)));
    if (!m_player->title.isNull())
        m.insert(QStringLiteral("xesam:title"), m_player->title);
    if (!m_player->artists.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), m_player->artists);
    if (!m_player->album.isNull())
        m.insert(QStringLiteral("xesam:album"), m_player->album);
    if (!m_player->artUrl.isEmpty())
        m.insert(QStringLiteral("mpris:artUrl"), m_player->artUrl);
    m.insert(QStringLiteral("mpris:length"), m_player->lengthUs);
    return m;
}

qlonglong FakePlayerInterface::position() const
{
    return m_player->positionUs;
}
void FakePlayerInterface::Play()
{
    m_player->calls.append(QStringLiteral("Play"));
    m_player->status = QStringLiteral("Playing");
}
void FakePlayerInterface::Pause()
{
    m_player->calls.append(QStringLiteral("Pause"));
    m_player->status = QStringLiteral("Paused");
}
void FakePlayerInterface::PlayPause()
{
    m_player->calls.append(QStringLiteral("PlayPause"));
}
void FakePlayerInterface::Stop()
{
    m_player->calls.append(QStringLiteral("Stop"));
}
void FakePlayerInterface::Next()
{
    m_player->calls.append(QStringLiteral("Next"));
}
void FakePlayerInterface::Previous()
{
    m_player->calls.append(QStringLiteral("Previous"));
}

void FakePlayerInterface::SetPosition(const QDBusObjectPath& track, qlonglong position)
{
    m_player->calls.append(QStringLiteral("SetPosition ") + track.path() + QLatin1Char(' ') +
                           QString::number(position));
}

FakePlayer::FakePlayer(const PrivateBus& bus, const QString& name)
    : m_connection(bus.connect()), m_service(QStringLiteral("org.mpris.MediaPlayer2.") + name)
{
    new FakeRoot(this);
    new FakePlayerInterface(this);
    m_connection.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), this);
    m_connection.registerService(m_service);
}

FakePlayer::~FakePlayer()
{
    vanish();
}

void FakePlayer::vanish()
{
    if (!m_connection.isConnected())
        return;
    m_connection.unregisterService(m_service);
    m_connection.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
    const QString name = m_connection.name();
    QDBusConnection::disconnectFromBus(name);
    m_connection = QDBusConnection(QString());
}

} // namespace corvel::test
