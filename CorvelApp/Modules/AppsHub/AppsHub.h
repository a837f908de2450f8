#pragma once

#include "Base/Published.h"
#include "Modules/Apps/AppsState.h"
#include "Modules/AppsHub/AppCatalog.h"

#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppLauncher;

namespace AppsLibrary {

// The grid's order: running applications first, then those with a live mini
// view of their own (`hasLiveView`), then the rest; within each group the
// catalog's order (by name), stably.
QList<CatalogApp> ordered(const QList<CatalogApp>& apps, const QStringList& runningIDs,
                          const std::function<bool(const CatalogApp&)>& hasLiveView = {});

} // namespace AppsLibrary

// The apps page's tiles: the catalog in the grid's order, each with its name,
// entry file, icon source and whether it runs. Follows the catalog and the
// running applications.
class AppsLibraryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IconRole, RunningRole };

    AppsLibraryModel(AppCatalog& catalog, AppsState& apps, QObject* parent = nullptr);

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
    QList<CatalogApp> m_rows;
    QStringList m_running;
};

// The model of the apps page: the installed-application catalog, the tiles
// in their order, and which application is selected. Opening a tile brings
// the application itself to the user (its mini view is not built yet).
class AppsHub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(AppCatalog* catalog READ catalogObject CONSTANT FINAL)
    Q_PROPERTY(AppsLibraryModel* library READ libraryObject CONSTANT FINAL)
    Q_PROPERTY(QString selectedPath READ selectedPath NOTIFY selectedChanged FINAL)
    Q_PROPERTY(int browserMode READ browserMode WRITE setBrowserMode NOTIFY browserModeChanged FINAL)
public:
    explicit AppsHub(AppsState& apps, QObject* parent = nullptr);

    AppCatalog& catalog() { return m_catalog; }
    AppsLibraryModel& library() { return m_library; }
    // Starts programs; none: opening does nothing.
    void setLauncher(AppLauncher* launcher) { m_launcher = launcher; }

    // Selects the application and brings it to the user: a running one is
    // raised, another is started from its entry.
    void open(const CatalogApp& app);
    // The same for the catalog application whose entry file is `path`.
    Q_INVOKABLE void open(const QString& path);
    // The same for the tile at `row` of the library.
    Q_INVOKABLE void openTile(int row);
    // The running application with the app's id; none without an id.
    std::optional<RunningApp> runningApp(const CatalogApp& app) const;

    std::optional<CatalogApp> selected() const { return m_selected; }
    void setSelected(const std::optional<CatalogApp>& app)
    {
        if (assignIfChanged(m_selected, app))
            Q_EMIT selectedChanged();
    }
    QString selectedPath() const { return m_selected ? m_selected->path : QString(); }

    // The variant of the browser mini app's data.
    int browserMode() const { return m_browserMode; }
    void setBrowserMode(int mode)
    {
        if (assignIfChanged(m_browserMode, mode))
            Q_EMIT browserModeChanged();
    }

Q_SIGNALS:
    void selectedChanged();
    void browserModeChanged();

private:
    AppCatalog* catalogObject() { return &m_catalog; }
    AppsLibraryModel* libraryObject() { return &m_library; }

    AppsState& m_apps;
    AppCatalog m_catalog;
    AppsLibraryModel m_library;
    AppLauncher* m_launcher = nullptr;
    std::optional<CatalogApp> m_selected;
    int m_browserMode = 0;
};
