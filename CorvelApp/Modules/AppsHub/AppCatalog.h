#pragma once

#include "Modules/Apps/DesktopApps.h"
#include "Platform/SerialWork.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// One installed application: what the apps page passes around as "the app".
// Equal when all four fields are.
struct CatalogApp {
    QString name;                    // the entry's localized name
    QString path;                    // the desktop entry file; the identity
    std::optional<QString> bundleID; // the entry's id without ".desktop"
    // Desktop entries carry no application version, so this stays none.
    std::optional<QString> version;
    // The entry itself, for its icon and for starting it.
    std::shared_ptr<const corvel::DesktopEntry> entry;

    friend bool operator==(const CatalogApp& a, const CatalogApp& b)
    {
        return a.name == b.name && a.path == b.path && a.bundleID == b.bundleID && a.version == b.version;
    }
};

namespace CatalogRules {

// The catalog of the listed entries: one app per entry, sorted by name with
// the locale's case-insensitive collation, stably (equal names keep the
// reader's order).
QList<CatalogApp> catalog(std::vector<corvel::DesktopEntry> entries);

} // namespace CatalogRules

// The installed applications the apps page shows, read off the GUI thread
// and published sorted by name; each application's icon is found once per
// path. GUI thread only.
class AppCatalog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(int count READ count NOTIFY appsChanged FINAL)
public:
    explicit AppCatalog(QObject* parent = nullptr) : QObject(parent) {}

    // Reads the entries on a worker thread and publishes them; returns at
    // once. One read at a time: loads asked for while one runs make one more
    // read after it, of the last environment asked for.
    void load(const DesktopApps::Environment& environment = DesktopApps::Environment::current());
    // Publishes a list made elsewhere (the load's own last step).
    void setApps(const QList<CatalogApp>& apps);

    const QList<CatalogApp>& apps() const { return m_apps; }
    int count() const { return int(m_apps.size()); }
    // The application whose entry file is `path`; none when not listed.
    std::optional<CatalogApp> app(const QString& path) const;
    // The icon source of the application ("theme:<name>" or a file), empty
    // when its icon cannot be found; kept per path.
    QString icon(const CatalogApp& app);

Q_SIGNALS:
    void appsChanged();

private:
    QList<CatalogApp> m_apps;
    QHash<QString, QString> m_icons;
    SerialWork m_load{this};
};
