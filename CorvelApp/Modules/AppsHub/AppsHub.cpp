#include "Modules/AppsHub/AppsHub.h"

#include "Platform/AppLauncher.h"

#include <algorithm>

namespace AppsLibrary {

QList<CatalogApp> ordered(const QList<CatalogApp>& apps, const QStringList& runningIDs,
                          const std::function<bool(const CatalogApp&)>& hasLiveView)
{
    const auto group = [&](const CatalogApp& app) {
        const bool runs = app.bundleID && runningIDs.contains(*app.bundleID);
        const bool live = hasLiveView && hasLiveView(app);
        return (runs ? 0 : 2) + (live ? 0 : 1);
    };
    QList<CatalogApp> result = apps;
    std::stable_sort(result.begin(), result.end(),
                     [&](const CatalogApp& a, const CatalogApp& b) { return group(a) < group(b); });
    return result;
}

} // namespace AppsLibrary

AppsLibraryModel::AppsLibraryModel(AppCatalog& catalog, AppsState& apps, QObject* parent)
    : QAbstractListModel(parent), m_catalog(catalog), m_apps(apps)
{
    connect(&catalog, &AppCatalog::appsChanged, this, &AppsLibraryModel::rebuild);
    connect(&apps, &AppsState::appsChanged, this, &AppsLibraryModel::rebuild);
    rebuild();
}

void AppsLibraryModel::rebuild()
{
    const qsizetype before = m_rows.size();
    beginResetModel();
    m_running = m_apps.runningIDs();
    m_rows = AppsLibrary::ordered(m_catalog.apps(), m_running);
    endResetModel();
    if (before != m_rows.size())
        Q_EMIT countChanged();
}

std::optional<CatalogApp> AppsLibraryModel::at(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows.at(row);
}

int AppsLibraryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AppsLibraryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const CatalogApp& app = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return app.name;
    case PathRole:
        return app.path;
    case IconRole:
        return m_catalog.icon(app);
    case RunningRole:
        return app.bundleID.has_value() && m_running.contains(*app.bundleID);
    default:
        return {};
    }
}

QHash<int, QByteArray> AppsLibraryModel::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"}, {IconRole, "icon"}, {RunningRole, "running"}};
}

AppsHub::AppsHub(AppsState& apps, QObject* parent) : QObject(parent), m_apps(apps), m_library(m_catalog, apps)
{}

void AppsHub::open(const CatalogApp& app)
{
    // Until the mini view exists, the tile opens the application itself and
    // nothing is selected.
    if (const std::optional<RunningApp> running = runningApp(app)) {
        m_apps.activate(*running);
        return;
    }
    if (m_launcher && app.entry)
        DesktopApps::start(*m_launcher, *app.entry, app.entry->exec);
}

void AppsHub::open(const QString& path)
{
    if (const std::optional<CatalogApp> app = m_catalog.app(path))
        open(*app);
}

void AppsHub::openTile(int row)
{
    if (const std::optional<CatalogApp> app = m_library.at(row))
        open(*app);
}

std::optional<RunningApp> AppsHub::runningApp(const CatalogApp& app) const
{
    return m_apps.runningApp(app.bundleID);
}
