#include "Modules/Apps/AppIcons.h"

#include <QFileInfo>
#include <QIcon>

QString AppIcons::icon(const std::optional<QString>& appID)
{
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

QString AppIcons::source(const QString& iconValue)
{
    if (iconValue.isEmpty())
        return {};
    if (QFileInfo(iconValue).isAbsolute())
        return QFileInfo(iconValue).isFile() ? iconValue : QString();
    return QIcon::hasThemeIcon(iconValue) ? QStringLiteral("theme:") + iconValue : QString();
}

QImage AppIcons::image(const std::optional<QString>& appID)
{
    const QString found = icon(appID);
    if (found.isEmpty())
        return {};
    if (const auto it = m_images.constFind(found); it != m_images.constEnd())
        return *it;
    constexpr int side = 64;
    QImage drawn = found.startsWith(QLatin1String("theme:"))
                       ? QIcon::fromTheme(found.mid(6)).pixmap(side, side).toImage()
                       : QIcon(found).pixmap(side, side).toImage();
    m_images.insert(found, drawn);
    return drawn;
}
