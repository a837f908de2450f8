/*
 * Lists installed apps for the picker, filtered by the draft's query and flagged by the draft's
 * app list. load serves the process-wide cache at once, or starts one background scan whose result
 * fills the cache and then this model through setList. A draft change goes to refilter, which
 * resets the rows only when the query moved and otherwise refreshes only the selected flags.
 */
#include "UI/Shield/InstalledAppsModel.h"

#include "Modules/Apps/AppIcons.h"
#include "Platform/BackgroundWork.h"

#include <QCoreApplication>

InstalledAppsModel::InstalledAppsModel(QObject* parent) : QAbstractListModel(parent) {}

std::optional<QList<InstalledApp>>& InstalledAppsModel::cached()
{
    // One slot shared by every model in the process, so a later picker skips the scan.
    static std::optional<QList<InstalledApp>> apps;
    return apps;
}

void InstalledAppsModel::setDraft(RuleDraft* draft)
{
    if (m_draft == draft)
        return;
    if (m_draft)
        disconnect(m_draft, nullptr, this, nullptr);
    m_draft = draft;
    if (draft)
        connect(draft, &RuleDraft::changed, this, &InstalledAppsModel::refilter);
    Q_EMIT draftChanged();
    // Refiltering at once makes the rows follow the new draft's query and list.
    refilter();
}

void InstalledAppsModel::load()
{
    if (const std::optional<QList<InstalledApp>>& apps = cached()) {
        setList(*apps);
        return;
    }
    // A cache miss while this model's scan runs does not start a second scan.
    if (m_loading)
        return;
    m_loading = true;
    Q_EMIT loadingChanged();
    scan();
}

void InstalledAppsModel::scan()
{
    const DesktopApps::Environment environment = DesktopApps::Environment::current();
    QPointer<InstalledAppsModel> self(this);
    BackgroundWork& pool = BackgroundWork::shared();
    // The scan finishes, and lands in the cache, even when the picker has gone.
    const bool queued = pool.run(
        QCoreApplication::instance(), [environment] { return InstalledApps::scan(environment); },
        [self](const QList<InstalledApp>& apps) {
            cached() = apps;
            if (!self)
                return;
            self->setList(apps);
            self->m_loading = false;
            Q_EMIT self->loadingChanged();
        });
    // The app's workers are full: the picker keeps loading, and scans once there is room.
    if (!queued)
        pool.whenRoom(this, [this] { scan(); });
}

void InstalledAppsModel::setList(const QList<InstalledApp>& apps)
{
    m_list = apps;
    m_query.clear();
    beginResetModel();
    // The query and selection are read from the draft inside the reset, so refilter's next
    // comparisons start from what is shown.
    m_shown = InstalledApps::matching(m_list, m_draft ? m_draft->query() : QString());
    m_query = m_draft ? m_draft->query() : QString();
    m_selected = m_draft ? m_draft->apps() : QStringList();
    endResetModel();
    Q_EMIT countChanged();
}

void InstalledAppsModel::refilter()
{
    const QString query = m_draft ? m_draft->query() : QString();
    // A new query changes which rows exist, so the whole model resets.
    if (query != m_query) {
        beginResetModel();
        m_query = query;
        m_shown = InstalledApps::matching(m_list, query);
        m_selected = m_draft ? m_draft->apps() : QStringList();
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    const QStringList selected = m_draft ? m_draft->apps() : QStringList();
    if (selected == m_selected)
        return;
    m_selected = selected;
    // With no rows index(0) would be invalid, so nothing is signalled; only the selected role
    // changes here.
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1), {SelectedRole});
}

int InstalledAppsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant InstalledAppsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const InstalledApp& app = m_shown.at(index.row());
    switch (role) {
    case BundleRole:
        return app.bundle;
    case NameRole:
        return app.name;
    case IconRole: {
        // Found when a cell first shows, once per app.
        auto it = m_icons.constFind(app.bundle);
        // The icon cache is never cleared, so it outlives rescans and model resets.
        if (it == m_icons.constEnd())
            it = m_icons.insert(app.bundle, AppIcons::source(app.icon));
        return *it;
    }
    case SelectedRole:
        return m_selected.contains(app.bundle);
    default:
        return {};
    }
}

QHash<int, QByteArray> InstalledAppsModel::roleNames() const
{
    return {{BundleRole, "bundle"}, {NameRole, "name"}, {IconRole, "icon"}, {SelectedRole, "selected"}};
}
