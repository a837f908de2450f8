#pragma once

#include "Base/Published.h"
#include "Modules/Apps/AppsState.h"
#include "Modules/AppsHub/AppCatalog.h"
#include "Modules/AppsHub/DockBadges.h"
#include "Modules/AppsHub/LiveData.h"
#include "Modules/AppsHub/SettingsShortcuts.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppLauncher;
class Workspace;

namespace AppsLibrary {

// The grid's order: running applications first, then those with a live mini
// view of their own (`hasLiveView`), then the rest; within each group the
// catalog's order (by name), stably.
QList<CatalogApp> ordered(const QList<CatalogApp>& apps, const QStringList& runningIDs,
                          const std::function<bool(const CatalogApp&)>& hasLiveView = {});

} // namespace AppsLibrary

// The apps page's tiles: the catalog in the grid's order, each with its name,
// entry file, icon source, whether it runs and its launcher badge. Follows the
// catalog, the running applications and the badges.
class AppsLibraryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IconRole, RunningRole, BadgeRole };

    AppsLibraryModel(AppCatalog& catalog, AppsState& apps, DockBadges& badges, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    // The application of a tile; none outside the list.
    std::optional<CatalogApp> at(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    void rebuild();

    AppCatalog& m_catalog;
    AppsState& m_apps;
    DockBadges& m_badges;
    QList<CatalogApp> m_rows;
    QStringList m_running;
};

// The model of the apps page: the installed-application catalog, the tiles
// in their order, the launcher badges, which application is selected and the
// live content of its mini view.
class AppsHub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(AppCatalog* catalog READ catalogObject CONSTANT FINAL)
    Q_PROPERTY(AppsLibraryModel* library READ libraryObject CONSTANT FINAL)
    Q_PROPERTY(LiveData* live READ liveObject CONSTANT FINAL)
    Q_PROPERTY(DockBadges* badges READ badgesObject CONSTANT FINAL)
    Q_PROPERTY(QString selectedPath READ selectedPath NOTIFY selectedChanged FINAL)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectedChanged FINAL)
    Q_PROPERTY(QString selectedIcon READ selectedIcon NOTIFY selectedChanged FINAL)
    Q_PROPERTY(QString selectedVersion READ selectedVersion NOTIFY selectedChanged FINAL)
    Q_PROPERTY(QString selectedBadge READ selectedBadge NOTIFY selectedBadgeChanged FINAL)
    Q_PROPERTY(bool selectedRunning READ selectedRunning NOTIFY selectedRunningChanged FINAL)
    Q_PROPERTY(MiniKind::Kind selectedKind READ selectedKind NOTIFY selectedChanged FINAL)
    Q_PROPERTY(int browserMode READ browserMode WRITE setBrowserMode NOTIFY browserModeChanged FINAL)
    Q_PROPERTY(QVariantList settingsPanes READ settingsPanes NOTIFY settingsPanesChanged FINAL)
public:
    explicit AppsHub(AppsState& apps, QObject* parent = nullptr);

    AppCatalog& catalog() { return m_catalog; }
    AppsLibraryModel& library() { return m_library; }
    LiveData& live() { return m_live; }
    DockBadges& badges() { return m_badges; }
    // Starts programs; none: opening does nothing.
    void setLauncher(AppLauncher* launcher) { m_launcher = launcher; }
    // The windows the hide and quit buttons act on; none: they do nothing.
    void setWorkspace(Workspace* workspace) { m_workspace = workspace; }

    // Shows the application's mini view and loads its live content, with its
    // launcher badge; also when it is already shown.
    void open(const CatalogApp& app);
    // The same for the catalog application whose entry file is `path`.
    Q_INVOKABLE void open(const QString& path);
    // The same for the tile at `row` of the library.
    Q_INVOKABLE void openTile(int row);
    // The running application with the app's id; none without an id.
    std::optional<RunningApp> runningApp(const CatalogApp& app) const;

    // The mini view's buttons for the selected application: back to the
    // grid; bring it to the user (a running one is raised, another started
    // from its entry); iconify its windows; ask its windows to close.
    Q_INVOKABLE void back() { setSelected(std::nullopt); }
    Q_INVOKABLE void launch();
    Q_INVOKABLE void hide();
    Q_INVOKABLE void quit();
    // Starts the selected application, then loads its live content again
    // once `delay` has passed (the not-running card's button).
    Q_INVOKABLE void launchAndReload();
    void setReloadDelay(int milliseconds) { m_reloadDelay = milliseconds; }

    // The settings panes this desktop opens, each {row, title, symbol};
    // none on a desktop without a known settings app.
    QVariantList settingsPanes() const;
    // Opens the pane of a settings row; nothing for a row this desktop lacks.
    Q_INVOKABLE void openSettingsPane(int row);
    void setDesktop(SettingsShortcuts::Desktop desktop)
    {
        if (assignIfChanged(m_desktop, desktop))
            Q_EMIT settingsPanesChanged();
    }

    std::optional<CatalogApp> selected() const { return m_selected; }
    void setSelected(const std::optional<CatalogApp>& app)
    {
        if (assignIfChanged(m_selected, app)) {
            Q_EMIT selectedChanged();
            Q_EMIT selectedBadgeChanged();
            Q_EMIT selectedRunningChanged();
        }
    }
    QString selectedPath() const { return m_selected ? m_selected->path : QString(); }
    QString selectedName() const { return m_selected ? m_selected->name : QString(); }
    QString selectedIcon();
    QString selectedVersion() const { return m_selected ? m_selected->version.value_or(QString()) : QString(); }
    QString selectedBadge() const;
    bool selectedRunning() const { return m_selected && runningApp(*m_selected).has_value(); }
    MiniKind::Kind selectedKind() const;

    // Which view of the browser mini app shows: the live data's.
    int browserMode() const { return m_live.browserMode(); }
    void setBrowserMode(int mode) { m_live.setBrowserMode(mode); }

Q_SIGNALS:
    void selectedChanged();
    void selectedBadgeChanged();
    void selectedRunningChanged();
    void browserModeChanged();
    void settingsPanesChanged();

private:
    AppCatalog* catalogObject() { return &m_catalog; }
    AppsLibraryModel* libraryObject() { return &m_library; }
    LiveData* liveObject() { return &m_live; }
    DockBadges* badgesObject() { return &m_badges; }

    AppsState& m_apps;
    AppCatalog m_catalog;
    DockBadges m_badges;
    LiveData m_live;
    AppsLibraryModel m_library;
    AppLauncher* m_launcher = nullptr;
    QPointer<Workspace> m_workspace;
    std::optional<CatalogApp> m_selected;
    int m_reloadDelay = 2000;
    SettingsShortcuts::Desktop m_desktop =
        SettingsShortcuts::desktopOf(QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")));
};
