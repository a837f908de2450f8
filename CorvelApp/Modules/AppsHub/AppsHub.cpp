/*
 * Orders the catalog into the apps grid's tiles and drives the selected application's mini view.
 * AppsLibraryModel rebuilds its rows whenever the catalog or the running applications change; when
 * only badges change, it refreshes just the badge role. AppsHub owns the catalog, badges, live
 * data and library; the library is declared after the three objects it watches, so it is built
 * after them. Opening an app selects it and loads its live data. Launch, hide and quit act on the
 * selected app through the launcher or workspace, and do nothing while those are unset.
 */
#include "Modules/AppsHub/AppsHub.h"

#include "Platform/AppLauncher.h"
#include "Platform/Workspace.h"

#include <QTimer>

#include <algorithm>

namespace AppsLibrary {

QList<CatalogApp> ordered(const QList<CatalogApp>& apps, const QStringList& runningIDs,
                          const std::function<bool(const CatalogApp&)>& hasLiveView)
{
    const auto group = [&](const CatalogApp& app) {
        const bool runs = app.bundleID && runningIDs.contains(*app.bundleID);
        // An empty std::function counts as "no live view".
        const bool live = hasLiveView && hasLiveView(app);
        // Lower groups sort first. Running with a live view gives 0, running only gives 1, a live
        // view only gives 2, and neither gives 3. Every running app therefore comes before every
        // app that is not running.
        return (runs ? 0 : 2) + (live ? 0 : 1);
    };
    QList<CatalogApp> result = apps;
    // The sort is stable, so each group keeps the catalog's name order.
    std::stable_sort(result.begin(), result.end(),
                     [&](const CatalogApp& a, const CatalogApp& b) { return group(a) < group(b); });
    return result;
}

} // namespace AppsLibrary

AppsLibraryModel::AppsLibraryModel(AppCatalog& catalog, AppsState& apps, DockBadges& badges, QObject* parent)
    : QAbstractListModel(parent), m_catalog(catalog), m_apps(apps), m_badges(badges)
{
    connect(&catalog, &AppCatalog::appsChanged, this, &AppsLibraryModel::rebuild);
    connect(&apps, &AppsState::appsChanged, this, &AppsLibraryModel::rebuild);
    // Badges never change the order, so only the badge role of every row is reported, with no
    // reset. The empty check avoids the range from 0 to -1.
    connect(&badges, &DockBadges::badgesChanged, this, [this] {
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {BadgeRole});
    });
    rebuild();
}

void AppsLibraryModel::rebuild()
{
    const qsizetype before = m_rows.size();
    // The running ids are snapshotted inside the reset, so the running role reported by data
    // always agrees with the order the rows were built from.
    beginResetModel();
    m_running = m_apps.runningIDs();
    m_rows = AppsLibrary::ordered(m_catalog.apps(), m_running, [](const CatalogApp& app) {
        // An app has a live view when its mini kind is anything other than General.
        return MiniKinds::of(app.bundleID).kind != MiniKind::General;
    });
    endResetModel();
    // countChanged fires only when the number of rows differs. A reorder alone does not fire it.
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
        // data is const, but icon may fill the catalog's cache. That works because m_catalog is a
        // reference member.
        return m_catalog.icon(app);
    case RunningRole:
        return app.bundleID.has_value() && m_running.contains(*app.bundleID);
    case BadgeRole:
        return m_badges.badge(app.bundleID).value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> AppsLibraryModel::roleNames() const
{
    return {{NameRole, "name"},
            {PathRole, "path"},
            {IconRole, "icon"},
            {RunningRole, "running"},
            {BadgeRole, "badge"}};
}

AppsHub::AppsHub(AppsState& apps, QObject* parent)
    : QObject(parent), m_apps(apps), m_library(m_catalog, apps, m_badges)
{
    // These forward the signals of owned objects. Badge changes move the selected badge, and
    // running-app changes move the selected running flag.
    connect(&m_live, &LiveData::browserModeChanged, this, &AppsHub::browserModeChanged);
    connect(&m_badges, &DockBadges::badgesChanged, this, &AppsHub::selectedBadgeChanged);
    connect(&apps, &AppsState::appsChanged, this, &AppsHub::selectedRunningChanged);
}

void AppsHub::open(const CatalogApp& app)
{
    setSelected(app);
    m_live.badge = m_badges.badge(app.bundleID);
    // The load runs on every call, even when setSelected found nothing changed. Opening the same
    // app again therefore reloads it.
    m_live.load(app, MiniKinds::of(app.bundleID));
}

void AppsHub::launch()
{
    if (!m_selected)
        return;
    // A running application is raised instead of being started a second time.
    if (const std::optional<RunningApp> running = runningApp(*m_selected)) {
        m_apps.activate(*running);
        return;
    }
    // With no launcher or no entry, nothing happens. The result of start is not looked at.
    if (m_launcher && m_selected->entry)
        DesktopApps::start(*m_launcher, *m_selected->entry, m_selected->entry->exec);
}

void AppsHub::launchAndReload()
{
    if (!m_selected)
        return;
    // The app is copied before launching, because the selection may change before the timer fires.
    const CatalogApp app = *m_selected;
    launch();
    // Loaded again whether or not the start worked: the card then says so.
    QTimer::singleShot(m_reloadDelay, this, [this, app] {
        // The reload is skipped if the user went back or opened another app in the meantime.
        if (m_selected && m_selected->path == app.path)
            open(app);
    });
}

void AppsHub::hide()
{
    const std::optional<RunningApp> running = m_selected ? runningApp(*m_selected) : std::nullopt;
    if (!running || !m_workspace)
        return;
    for (const Workspace::Window& window : m_workspace->windows()) {
        // A window matches by the app's first window id or by its process. A pid of 0 is treated
        // as unknown, so it is never used to match, otherwise every window with pid 0 would match.
        if (window.id == running->window || (running->id != 0 && window.pid == running->id))
            m_workspace->iconify(window.id);
    }
}

void AppsHub::quit()
{
    const std::optional<RunningApp> running = m_selected ? runningApp(*m_selected) : std::nullopt;
    if (!running || !m_workspace)
        return;
    // Closing asks the application, which may ask the user to save first.
    for (const Workspace::Window& window : m_workspace->windows()) {
        if (window.id == running->window || (running->id != 0 && window.pid == running->id))
            m_workspace->close(window.id);
    }
}

QString AppsHub::selectedIcon()
{
    // This is not const because a first request fills the catalog's icon cache.
    return m_selected ? m_catalog.icon(*m_selected) : QString();
}

QString AppsHub::selectedBadge() const
{
    return m_selected ? m_badges.badge(m_selected->bundleID).value_or(QString()) : QString();
}

MiniKind::Kind AppsHub::selectedKind() const
{
    return m_selected ? MiniKinds::of(m_selected->bundleID).kind : MiniKind::General;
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

QVariantList AppsHub::settingsPanes() const
{
    QVariantList panes;
    for (int row = 0; row < SettingsShortcuts::count(); ++row) {
        // Only rows for which this desktop has a command are listed. Each keeps its row index, so
        // openSettingsPane receives that same row.
        if (SettingsShortcuts::command(row, m_desktop))
            panes.push_back(QVariantMap{{QStringLiteral("row"), row},
                                        {QStringLiteral("title"), SettingsShortcuts::title(row)},
                                        {QStringLiteral("symbol"), SettingsShortcuts::symbol(row)}});
    }
    return panes;
}

void AppsHub::openSettingsPane(int row)
{
    // No command comes back for a row this desktop lacks. No command, or no launcher, means
    // nothing starts.
    if (const std::optional<QStringList> command = SettingsShortcuts::command(row, m_desktop);
        command && m_launcher)
        m_launcher->start(*command);
}
