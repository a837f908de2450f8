/*
 * Turns application ids into icon sources and drawn images, each cached for the life of the
 * object. icon() finds the desktop entry and passes its Icon value to source(). source() tries an
 * absolute file, then the Qt icon theme, then a search by hand of the hicolor and pixmaps folders.
 * image() draws whatever icon() found.
 */
#include "Modules/Apps/AppIcons.h"

#include <CorvelCore/CorvelPaths.h>

#include <QFileInfo>
#include <QIcon>

QString AppIcons::icon(const std::optional<QString>& appID)
{
    // Only ids with an entry are cached, and an empty source is kept too, so an entry whose icon
    // is missing is not looked up again.
    if (!appID || appID->isEmpty())
        return {};
    if (const auto it = m_cache.constFind(*appID); it != m_cache.constEnd())
        return *it;
    const std::optional<corvel::DesktopEntry> entry = DesktopApps::find(*appID, m_environment);
    if (!entry)
        return {};
    const QString found = source(QString::fromStdString(entry->icon));
    m_cache.insert(*appID, found);
    return found;
}

namespace {

// The hicolor theme, which every icon theme falls back to, and the legacy
// pixmaps folder, looked up by hand where Qt knows no icon theme (no desktop
// platform theme, as on the offscreen platform).
QString fallbackIcon(const QString& name)
{
    // Worked out once per process: each application folder's parent, so …/share/applications gives
    // …/share.
    static const QStringList dataDirs = [] {
        QStringList dirs;
        for (const std::string& folder :
             corvel::DesktopEntries::currentApplicationFolders(corvel::CorvelPaths::homeDirectory().string()))
            dirs << QFileInfo(QString::fromStdString(folder)).path();
        return dirs;
    }();
    static const QStringList sizes{QStringLiteral("scalable"), QStringLiteral("256x256"),
                                   QStringLiteral("128x128"),  QStringLiteral("64x64"),
                                   QStringLiteral("48x48"),    QStringLiteral("32x32")};
    static const QStringList kinds{QStringLiteral(".svg"), QStringLiteral(".png"), QStringLiteral(".xpm")};
    // In each data folder in turn, larger sizes come before smaller, and svg before png before
    // xpm; the first file that exists wins.
    for (const QString& dir : dataDirs) {
        for (const QString& size : sizes) {
            for (const QString& kind : kinds) {
                const QString file =
                    dir + QStringLiteral("/icons/hicolor/") + size + QStringLiteral("/apps/") + name + kind;
                if (QFileInfo(file).isFile())
                    return file;
            }
        }
    }
    for (const QString& dir : dataDirs) {
        for (const QString& kind : kinds) {
            const QString file = dir + QStringLiteral("/pixmaps/") + name + kind;
            if (QFileInfo(file).isFile())
                return file;
        }
    }
    return {};
}

} // namespace

QString AppIcons::source(const QString& iconValue)
{
    if (iconValue.isEmpty())
        return {};
    // An absolute path is used only as it stands: a missing file gives empty, with no theme
    // lookup.
    if (QFileInfo(iconValue).isAbsolute())
        return QFileInfo(iconValue).isFile() ? iconValue : QString();
    if (QIcon::hasThemeIcon(iconValue))
        return QStringLiteral("theme:") + iconValue;
    return fallbackIcon(iconValue);
}

QImage AppIcons::image(const std::optional<QString>& appID)
{
    const QString found = icon(appID);
    if (found.isEmpty())
        return {};
    // Images are keyed by their source, so ids that share an icon share one drawing.
    if (const auto it = m_images.constFind(found); it != m_images.constEnd())
        return *it;
    constexpr int side = 64;
    // mid(6) drops the "theme:" prefix that source() adds.
    QImage drawn = found.startsWith(QLatin1String("theme:"))
                       ? QIcon::fromTheme(found.mid(6)).pixmap(side, side).toImage()
                       : QIcon(found).pixmap(side, side).toImage();
    m_images.insert(found, drawn);
    return drawn;
}
