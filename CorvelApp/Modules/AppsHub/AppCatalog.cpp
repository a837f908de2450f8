/*
 * Turns the desktop entries the reader lists into catalog apps sorted by name, publishes the list
 * read off the GUI thread, and finds each app's icon source on first request. Icon sources are
 * cached by entry path, and an empty result is cached as well, so a missing icon is looked up
 * once.
 */
#include "Modules/AppsHub/AppCatalog.h"

#include "Modules/Apps/AppIcons.h"

#include <QCollator>

#include <algorithm>

namespace CatalogRules {

QList<CatalogApp> catalog(std::vector<corvel::DesktopEntry> entries)
{
    QList<CatalogApp> apps;
    apps.reserve(qsizetype(entries.size()));
    for (corvel::DesktopEntry& entry : entries) {
        CatalogApp app;
        app.name = QString::fromStdString(entry.localizedName);
        app.path = QString::fromStdString(entry.path);
        // An entry without an id gets no bundle id, so it never matches a running application or a
        // badge, which are both found by bundle id.
        if (!entry.id.empty())
            app.bundleID = QString::fromStdString(entry.appID());
        // The entry is moved only after its name, path and id have been copied out. Reading them
        // after the move would find moved-from strings.
        app.entry = std::make_shared<const corvel::DesktopEntry>(std::move(entry));
        apps.push_back(std::move(app));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(), [&](const CatalogApp& a, const CatalogApp& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return apps;
}

} // namespace CatalogRules

void AppCatalog::load(const DesktopApps::Environment& environment)
{
    // The environment is captured by copy because the read runs after load has returned. The list
    // the read makes reaches the GUI through setApps.
    m_load.request([environment] { return CatalogRules::catalog(DesktopApps::listed(environment)); },
                   [this](const QList<CatalogApp>& apps) { setApps(apps); });
}

void AppCatalog::setApps(const QList<CatalogApp>& apps)
{
    // The icon cache is not cleared here. Icons found in earlier loads stay valid because the
    // cache is keyed by path.
    m_apps = apps;
    Q_EMIT appsChanged();
}

std::optional<CatalogApp> AppCatalog::app(const QString& path) const
{
    // This is a linear scan, and the first app with a matching path wins.
    for (const CatalogApp& app : m_apps) {
        if (app.path == path)
            return app;
    }
    return std::nullopt;
}

QString AppCatalog::icon(const CatalogApp& app)
{
    // A cached empty string also counts as a hit, so an icon that could not be found is not
    // searched for again.
    if (const auto it = m_icons.constFind(app.path); it != m_icons.constEnd())
        return *it;
    // An app without an entry gets an empty source, and that empty source is cached too.
    const QString found = app.entry ? AppIcons::source(QString::fromStdString(app.entry->icon)) : QString();
    m_icons.insert(app.path, found);
    return found;
}
