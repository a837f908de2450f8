/*
 * Helpers that QML calls for the media views. Source names and icons come from the application's
 * installed desktop file. The volume dial maps a point to a value in 0…1 on a 270° arc.
 * MediaArtwork puts a media state's artwork into the views' icon cache and republishes its
 * identifier whenever the artwork changes.
 */
#include "UI/PanelParts/Media/MediaParts.h"

#include "Modules/System/DeviceEvent.h"
#include "UI/Kit/Glyphs/IconBitmap.h"
#include "UI/Kit/KitServices.h"

#include <QFile>
#include <QIcon>
#include <QQmlEngine>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

// One key of the [Desktop Entry] group of an application's desktop file.
QString desktopKey(const QString& desktopEntry, const QString& key)
{
    // An entry containing '/' is refused, so only a bare id is looked up in the applications
    // folders. Files over 256 KiB are skipped.
    if (desktopEntry.isEmpty() || desktopEntry.contains(QLatin1Char('/')))
        return {};
    const QString path =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopEntry + QStringLiteral(".desktop"));
    QFile file(path);
    if (path.isEmpty() || file.size() > 256 * 1024 || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inEntry = false;
    const QString prefix = key + QLatin1Char('=');
    while (!file.atEnd()) {
        // The first `key=` line of the [Desktop Entry] group wins. Localised keys such as
        // "Name[fr]=" do not match the prefix, so the untranslated value is read.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

} // namespace

QString MediaParts::sourceName(const QString& desktopEntry, const QString& name)
{
    const QString known = desktopKey(desktopEntry, QStringLiteral("Name"));
    if (!known.isEmpty())
        return known;
    return name.isEmpty() ? QStringLiteral("your computer") : name;
}

QString MediaParts::appIcon(const QString& desktopEntry)
{
    // Without an Icon key, the desktop entry itself is tried as an icon name.
    QString icon = desktopKey(desktopEntry, QStringLiteral("Icon"));
    if (icon.isEmpty())
        icon = desktopEntry;
    if (icon.isEmpty())
        return {};
    // An absolute path is returned as-is when the file exists; any other name must be in the icon
    // theme and gets the "theme:" prefix.
    if (icon.startsWith(QLatin1Char('/')))
        return QFile::exists(icon) ? icon : QString();
    return QIcon::hasThemeIcon(icon) ? QStringLiteral("theme:") + icon : QString();
}

QString MediaParts::outputSymbol(const QString& outputName)
{
    const QString symbol = DeviceEvent{DeviceEvent::Kind::bluetooth, outputName, true}.symbol();
    // When the device event picks "wave.3.right" for the output's name, a speaker glyph is shown
    // instead.
    return symbol == QLatin1String("wave.3.right") ? QStringLiteral("speaker.wave.2.fill") : symbol;
}

double MediaParts::pageWidth(double notchWidth)
{
    // A notch of 200 gives max(392, 408) − 32 = 376, and a notch of 300 gives 492 − 32 = 460.
    // Narrow notches share one minimum width.
    return std::max(notchWidth + 192, 408.0) - 32;
}

double MediaParts::dialValue(double x, double y, double side, double current)
{
    // Degrees from the dial's centre with y pointing down, so angles grow clockwise: straight up
    // is 270.
    double a = std::atan2(y - side / 2, x - side / 2) * 180 / M_PI;
    if (a < 0)
        a += 360;
    // `t` measures the sweep clockwise from 135° (lower left), so the value 0 sits there and 1
    // sits at 45° (lower right). Straight up gives t = 135, which is 0.5.
    const double t = std::fmod(a - 135 + 360, 360);
    // Points in the 90° gap at the bottom snap to the nearer end: the first 45° past the end read
    // 1, the rest read 0.
    if (t > 270)
        return t - 270 < 45 ? 1 : 0;
    const double candidate = t / 270;
    // A drag that would jump more than 0.6 holds the end the value was near instead. With current
    // 0.9, crossing the gap to a candidate of 0.05 returns 1.
    if (std::abs(candidate - current) > 0.6)
        return current >= 0.5 ? 1 : 0;
    return candidate;
}

double MediaParts::dialTouch(double x, double y, double side)
{
    double a = std::atan2(y - side / 2, x - side / 2) * 180 / M_PI;
    if (a < 0)
        a += 360;
    const double t = std::fmod(a - 135 + 360, 360);
    if (t > 270)
        return t - 270 < 45 ? 1 : 0;
    return t / 270;
}

double MediaParts::dialNormalised(double proposed)
{
    // NaN and values at or below zero give 0. Otherwise the value is capped at 1 and rounded to
    // hundredths: 0.456 becomes 0.46.
    if (!(proposed > 0))
        return 0;
    return std::round(std::min(proposed, 1.0) * 100) / 100;
}

int MediaParts::dialStep(double value)
{
    // Truncates to twentieths, so 0.46 is step 9 and 1 is step 20.
    return int(value * 20);
}

void MediaArtwork::setMedia(MediaState* media)
{
    if (m_media == media)
        return;
    // The old state's connection is dropped first, so a replaced state's artwork changes no longer
    // reach this object.
    disconnect(m_connection);
    m_media = media;
    if (media)
        m_connection = connect(media, &MediaState::artworkChanged, this, &MediaArtwork::update);
    Q_EMIT mediaChanged();
    update();
}

void MediaArtwork::update()
{
    QString source;
    QQmlEngine* engine = qmlEngine(this);
    // Outside a QML engine there is no icon cache, and the source stays empty.
    if (m_media && !m_media->artworkID().isEmpty() && engine) {
        IconBitmap& icons = KitServices::of(engine).icons();
        source = m_media->artworkID();
        // The artwork is stored only when its id is not cached yet, so a repeated update does not
        // copy the image again.
        if (icons.source(source).isNull())
            icons.setSource(source, m_media->artwork());
    }
    if (source != m_source) {
        m_source = source;
        Q_EMIT sourceChanged();
    }
}
