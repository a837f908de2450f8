#include "Modules/Media/MediaState.h"

#include "Base/Logging.h"
#include "Base/PanelColors.h"
#include "Base/Published.h"
#include "Base/TimerTrace.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 artworkLimit = 8 * 1024 * 1024;

std::optional<NowPlayingBridge::Command> bridgeCommand(const QString& script)
{
    if (script == QLatin1String("playpause"))
        return NowPlayingBridge::Command::toggle;
    if (script == QLatin1String("next track"))
        return NowPlayingBridge::Command::next;
    if (script == QLatin1String("previous track"))
        return NowPlayingBridge::Command::previous;
    return std::nullopt;
}

MediaPlayers::Command playerCommand(NowPlayingBridge::Command command)
{
    switch (command) {
    case NowPlayingBridge::Command::next: return MediaPlayers::Command::next;
    case NowPlayingBridge::Command::previous: return MediaPlayers::Command::previous;
    default: return MediaPlayers::Command::playPause;
    }
}

// The bytes of a local artwork address: a file or a data: URI (web
// addresses are WebArtwork's).
QImage localArtwork(const QString& address)
{
    const QUrl url(address);
    if (url.isLocalFile()) {
        // A player may name any file: only a regular one (a pipe would block
        // the open) whose first bytes are an image format's is read.
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile() || info.size() > artworkLimit)
            return {};
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QImageReader reader(&file);
        reader.setDecideFormatFromContent(true);
        if (reader.format().isEmpty())
            return {};
        return reader.read();
    }
    if (address.startsWith(QLatin1String("data:"))) {
        const qsizetype comma = address.indexOf(QLatin1Char(','));
        if (comma < 0 || address.size() > artworkLimit * 2)
            return {};
        const QString header = address.first(comma);
        const QByteArray body = address.sliced(comma + 1).toLatin1();
        const QByteArray bytes = header.endsWith(QLatin1String(";base64"))
                                     ? QByteArray::fromBase64(body)
                                     : QByteArray::fromPercentEncoding(body);
        return QImage::fromData(bytes);
    }
    return {};
}

QString contentID(const QImage& image)
{
    if (image.isNull())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QImage flat = image.convertToFormat(QImage::Format_ARGB32);
    hash.addData(QByteArray(QByteArray::number(flat.width()) + 'x' + QByteArray::number(flat.height())));
    for (int y = 0; y < flat.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(flat.constScanLine(y)), flat.width() * 4));
    return QStringLiteral("media:") + QString::fromLatin1(hash.result().toHex());
}

} // namespace

MediaState::MediaState(QObject* parent) : MediaState(Setup{}, parent) {}

MediaState::MediaState(Setup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_accent(PanelColors::pink())
{
    m_clock = m_setup.clock ? m_setup.clock : [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000; };
    if (!m_setup.delays)
        m_ownDelays = std::make_unique<TimerDelays>();
    m_delays = m_setup.delays ? m_setup.delays : m_ownDelays.get();
    m_bridge = std::make_unique<NowPlayingBridge>(m_setup.bridgePaths, *m_delays, m_setup.bridgeClock);
    m_syncedAt = now();
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        TimerTrace::tick(QStringLiteral("media"));
        if (!m_setup.awake || m_setup.awake())
            refresh();
    });
}

MediaState::~MediaState() = default;

MediaPlayers& MediaState::players()
{
    if (m_setup.players)
        return *m_setup.players;
    if (!m_ownPlayers)
        m_ownPlayers = std::make_unique<DBusMediaPlayers>(QDBusConnection::sessionBus());
    return *m_ownPlayers;
}

void MediaState::start()
{
    // Without a session bus neither the polls nor the now-playing host can
    // reach a player: nothing is started that would only fail again and again.
    if (!players().reachable()) {
        qCInfo(lcApp, "No session bus: what plays is not shown.");
        return;
    }
    m_bridge->onUpdate = [this](const std::optional<NowPlayingBridge::State>& report) { apply(report); };
    m_bridge->start();
    refresh();
    m_timer.start();
}

void MediaState::apply(const std::optional<NowPlayingBridge::State>& report)
{
    if (!report) {
        if (m_bridgeOwns) {
            m_bridgeOwns = false;
            clear();
        }
        return;
    }
    m_bridgeOwns = true;
    if (report->pid != m_reportPid || !m_identity) {
        const bool changed = report->pid != m_reportPid;
        m_reportPid = report->pid;
        if (changed) {
            m_identity.reset();
            setSourceBundleID(std::nullopt);
            setSourceName({});
        }
        if (changed && m_reportPid > 0) {
            const qint32 pid = m_reportPid;
            players().identify(pid, this, [this, pid](std::optional<MediaPlayers::Identity> identity) {
                if (pid != m_reportPid || !m_bridgeOwns)
                    return;
                m_identity = identity;
                setSourceBundleID(identity && !identity->desktopEntry.isEmpty()
                                      ? std::optional(identity->desktopEntry)
                                      : std::nullopt);
                setSourceName(identity ? identity->name : QString());
            });
        }
    }
    setTitle(report->title);
    setArtist(report->artist);
    setPlaying(report->playing);
    setDuration(report->duration);
    m_elapsedAtSync = report->elapsed;
    m_syncedAt = now();

    // The bridge hands the same image object for the same artwork.
    if (!report->artwork.isNull()) {
        m_artworkURL.reset();
        if (report->artwork.cacheKey() != m_artwork.cacheKey()) {
            setArtwork(report->artwork);
            setAccent(accentColor(report->artwork).value_or(PanelColors::pink()));
        }
    } else if (!report->artworkURL.isEmpty()) {
        // Artwork only on the web: fetched here, once per address.
        loadArtwork(report->artworkURL);
    } else {
        m_artworkURL.reset();
        if (!m_artwork.isNull()) {
            setArtwork({});
            setAccent(PanelColors::pink());
        }
    }
}

void MediaState::refresh()
{
    if (m_bridgeOwns || m_polling)
        return;
    m_polling = true;
    players().poll(this, [this](QList<MediaPlayers::Reading> readings) {
        m_polling = false;
        if (!m_bridgeOwns)
            applyPoll(readings);
    });
}

void MediaState::applyPoll(const QList<MediaPlayers::Reading>& readings)
{
    const MediaPlayers::Reading* chosen = nullptr;
    for (const MediaPlayers::Reading& r : readings) {
        // A stopped player, or one with no track, plays nothing.
        if (r.title.isEmpty() || (r.status != QLatin1String("Playing") && r.status != QLatin1String("Paused")))
            continue;
        if (!chosen || (r.status == QLatin1String("Playing") && chosen->status != QLatin1String("Playing")))
            chosen = &r;
    }
    if (!chosen) {
        clear();
        return;
    }
    m_active = *chosen;
    // The title first: views key the cover on it and still see the old source.
    setTitle(chosen->title);
    setArtist(chosen->artist);
    setSourceName(chosen->name);
    setSourceBundleID(chosen->desktopEntry.isEmpty() ? std::nullopt : std::optional(chosen->desktopEntry));
    setPlaying(chosen->status == QLatin1String("Playing"));
    setDuration(chosen->duration);
    m_elapsedAtSync = chosen->position;
    m_syncedAt = now();
    const QString url = chosen->artUrl.trimmed();
    loadArtwork(url.isEmpty() ? std::nullopt : std::optional(url));
}

void MediaState::loadArtwork(const std::optional<QString>& url)
{
    if (url == m_artworkURL)
        return;
    m_artworkURL = url;
    if (url && url->startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        if (!m_web)
            m_web = std::make_unique<WebArtwork>(m_setup.webArtwork);
        if (!m_web->accepts(*url)) {
            setArtwork({}); // plain http is not fetched
            return;
        }
        // The current artwork stays until the image comes; an image for an
        // address no longer current, or none at all, changes nothing.
        const QString address = *url;
        m_web->fetch(address, this, [this, address](const QImage& image) {
            if (image.isNull() || m_artworkURL != address)
                return;
            setArtwork(image);
            setAccent(accentColor(image).value_or(PanelColors::pink()));
        });
        return;
    }
    const QImage image = url ? localArtwork(*url) : QImage();
    if (image.isNull()) {
        setArtwork({});
        return;
    }
    setArtwork(image);
    setAccent(accentColor(image).value_or(PanelColors::pink()));
}

void MediaState::clear()
{
    if (m_title.isEmpty() && !m_playing)
        return;
    setTitle({});
    setArtist({});
    setSourceName({});
    setPlaying(false);
    setDuration(0);
    m_elapsedAtSync = 0;
    setArtwork({});
    m_artworkURL.reset();
    m_active.reset();
    m_identity.reset();
    m_reportPid = 0;
    setSourceBundleID(std::nullopt);
    setAccent(PanelColors::pink());
}

double MediaState::position(double epochSeconds) const
{
    double x = m_elapsedAtSync;
    if (m_playing)
        x += epochSeconds - m_syncedAt;
    if (m_duration > 0)
        x = std::min(x, m_duration);
    return x;
}

double MediaState::progress(double epochSeconds) const
{
    if (m_duration <= 0)
        return 0;
    const double p = position(epochSeconds) / m_duration;
    return p <= 0 ? 0 : p > 1 ? 1 : p;
}

void MediaState::playPause()
{
    setPlaying(!m_playing);
    transport(QStringLiteral("playpause"), int(MediaPlayers::Key::playPause));
}

void MediaState::nextTrack()
{
    transport(QStringLiteral("next track"), int(MediaPlayers::Key::next));
}

void MediaState::previousTrack()
{
    transport(QStringLiteral("previous track"), int(MediaPlayers::Key::previous));
}

void MediaState::transport(const QString& script, int key)
{
    const std::optional<NowPlayingBridge::Command> command = bridgeCommand(script);
    if (!command)
        return;
    if (m_bridgeOwns && m_reportPid > 0) {
        // The player of the shown track, through the library.
        m_bridge->send(*command, m_reportPid);
    } else if (m_active && !m_bridgeOwns) {
        players().command(m_active->service, playerCommand(*command));
    } else {
        players().pressKey(MediaPlayers::Key(key));
    }
    refreshSoon();
}

void MediaState::refreshSoon()
{
    m_soon = m_delays->after(0.35, [this] {
        m_soon.reset();
        refresh();
    });
}

void MediaState::seek(double fraction)
{
    if (m_duration <= 0 || std::isnan(fraction))
        return;
    // Only the player of the shown track is moved, never another one.
    if (!m_bridgeOwns && !m_active)
        return;
    if (m_bridgeOwns && m_reportPid <= 0)
        return;
    const double f = fraction <= 0 ? 0 : std::min(fraction, 1.0);
    const double seconds = std::trunc(f * m_duration);
    m_elapsedAtSync = seconds;
    m_syncedAt = now();
    if (m_bridgeOwns)
        m_bridge->send(NowPlayingBridge::Command::seek, m_reportPid, m_title, seconds);
    else
        players().setPosition(m_active->service, m_active->trackId, seconds);
}

void MediaState::openSource()
{
    if (m_bridgeOwns && m_identity)
        players().raise(m_identity->service);
    else if (!m_bridgeOwns && m_active)
        players().raise(m_active->service);
}

void MediaState::loadDemo(const std::optional<QString>& title)
{
    setTitle(title.value_or(QStringLiteral("Weightless")));
    setArtist(QStringLiteral("Marconi Union"));
    setPlaying(true);
    setDuration(244);
    m_elapsedAtSync = 84;
    m_syncedAt = now();
    setSourceName(QStringLiteral("Rhythmbox"));
    setSourceBundleID(QStringLiteral("org.gnome.Rhythmbox3"));
    const QImage cover = demoArtwork();
    setArtwork(cover);
    setAccent(accentColor(cover).value_or(PanelColors::pink()));
}

QImage MediaState::demoArtwork()
{
    constexpr int side = 300;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // -50 degrees with y growing upwards: towards the lower right here.
    const double a = -50 * M_PI / 180;
    const QPointF d(std::cos(a), -std::sin(a));
    const double half = (std::abs(d.x()) + std::abs(d.y())) * side / 2;
    const QPointF c(side / 2.0, side / 2.0);
    QLinearGradient gradient(c - d * half, c + d * half);
    gradient.setColorAt(0, QColor::fromRgbF(0.3f, 0.16f, 0.7f));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.9f, 0.25f, 0.55f));
    gradient.setColorAt(1, QColor::fromRgbF(0.99f, 0.62f, 0.3f));
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::NoPen);
    // The circles' places are given with y growing upwards.
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.16f));
    p.drawEllipse(QRectF(140, side - 30 - 200, 200, 200));
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.14f));
    p.drawEllipse(QRectF(-70, side - 150 - 210, 210, 210));
    return image;
}

std::optional<QColor> MediaState::accentColor(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QImage sample(12, 12, QImage::Format_RGBA8888_Premultiplied);
    if (sample.isNull())
        return std::nullopt;
    sample.fill(Qt::transparent);
    {
        QPainter p(&sample);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, 12, 12), image);
    }
    double sw = 0, sr = 0, sg = 0, sb = 0;
    for (int y = 0; y < 12; ++y) {
        const uchar* row = sample.constScanLine(y);
        for (int x = 0; x < 12; ++x) {
            const double r = row[4 * x] / 255.0, g = row[4 * x + 1] / 255.0, b = row[4 * x + 2] / 255.0;
            const double w = std::max({r, g, b}) - std::min({r, g, b}) + 0.08;
            sw += w;
            sr += r * w;
            sg += g * w;
            sb += b * w;
        }
    }
    if (sw <= 0)
        return std::nullopt;
    const QColor mean = QColor::fromRgbF(float(sr / sw), float(sg / sw), float(sb / sw));
    const float hue = mean.hsvHueF();
    const float saturation = mean.hsvSaturationF();
    const float brightness = mean.valueF();
    if (saturation < 0.1f)
        return QColor::fromRgbF(0.88f, 0.88f, 0.88f);
    return QColor::fromHsvF(std::max(hue, 0.0f), std::clamp(saturation, 0.45f, 0.85f), std::max(brightness, 0.9f));
}

void MediaState::setTitle(const QString& title)
{
    if (assignIfChanged(m_title, MediaText::capped(title)))
        Q_EMIT titleChanged();
}

void MediaState::setArtist(const QString& artist)
{
    if (assignIfChanged(m_artist, MediaText::capped(artist)))
        Q_EMIT artistChanged();
}

void MediaState::setPlaying(bool playing)
{
    if (assignIfChanged(m_playing, playing))
        Q_EMIT isPlayingChanged();
}

void MediaState::setDuration(double duration)
{
    if (assignIfChanged(m_duration, std::isfinite(duration) ? duration : 0.0))
        Q_EMIT durationChanged();
}

void MediaState::setArtwork(const QImage& image)
{
    if (image.isNull() && m_artwork.isNull())
        return;
    if (!image.isNull() && image.cacheKey() == m_artwork.cacheKey())
        return;
    m_artwork = image;
    m_artworkID = contentID(image);
    Q_EMIT artworkChanged();
}

void MediaState::setSourceName(const QString& name)
{
    if (assignIfChanged(m_sourceName, name))
        Q_EMIT sourceNameChanged();
}

void MediaState::setSourceBundleID(const std::optional<QString>& id)
{
    if (assignIfChanged(m_sourceBundleID, id))
        Q_EMIT sourceBundleIDChanged();
}

void MediaState::setAccent(const QColor& accent)
{
    if (assignIfChanged(m_accent, accent))
        Q_EMIT accentChanged();
}
